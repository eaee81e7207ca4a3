"""Errors of the IDL front end, always tied to a file and line."""


class IdlError(Exception):
    def __init__(self, loc, message):
        self.loc = loc
        self.message = message
        super().__init__(f"{loc}: error: {message}" if loc else f"error: {message}")


class Loc:
    __slots__ = ("path", "line")

    def __init__(self, path, line):
        self.path = path
        self.line = line

    def __str__(self):
        return f"{self.path}:{self.line}"
