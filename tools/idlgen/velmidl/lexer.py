"""Tokeniser of the IDL: identifiers (with ::), integers, strings, punctuation, comments."""

import re

from .errors import IdlError, Loc

_TOKEN = re.compile(
    r"""
    (?P<ws>[ \t\r\f\v]+)
  | (?P<nl>\n)
  | (?P<lcomment>//[^\n]*)
  | (?P<bcomment>/\*.*?\*/)
  | (?P<num>-?(?:0[xX][0-9A-Fa-f]+|[0-9]+))
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)*)
  | (?P<str>"[^"\n]*")
  | (?P<punct>[{}()\[\]<>;:,=@.*])
    """,
    re.VERBOSE | re.DOTALL,
)


class Token:
    __slots__ = ("kind", "value", "loc")

    def __init__(self, kind, value, loc):
        self.kind = kind
        self.value = value
        self.loc = loc

    def __repr__(self):
        return f"Token({self.kind}, {self.value!r}, {self.loc})"


def tokenize(text, path):
    tokens = []
    line = 1
    pos = 0
    while pos < len(text):
        m = _TOKEN.match(text, pos)
        if not m:
            if text.startswith("/*", pos):
                raise IdlError(Loc(path, line), "unterminated comment")
            snippet = text[pos:pos + 10].split("\n")[0]
            raise IdlError(Loc(path, line), f"unexpected character {snippet[:1]!r}")
        kind = m.lastgroup
        value = m.group(kind)
        if kind == "nl":
            line += 1
        elif kind == "bcomment":
            if value.startswith("/*") and not value.endswith("*/"):
                raise IdlError(Loc(path, line), "unterminated comment")
            line += value.count("\n")
        elif kind in ("ws", "lcomment"):
            pass
        elif kind == "num":
            tokens.append(Token("num", int(value, 0), Loc(path, line)))
        elif kind == "str":
            tokens.append(Token("str", value[1:-1], Loc(path, line)))
        else:
            tokens.append(Token(kind, value, Loc(path, line)))
        pos = m.end()
    if "/*" in text[pos:]:
        raise IdlError(Loc(path, line), "unterminated comment")
    tokens.append(Token("eof", None, Loc(path, line)))
    return tokens
