"""Syntax tree of one IDL file, as the parser produces it (names not yet resolved)."""


class TypeExpr:
    """A field or member type.

    kind: 'prim' (name = char, u_char, short, u_short, int, u_int, hyper, u_hyper, bool, float,
    double), 'named' (name = type name as written), 'string' (bound), 'fixedstring' (bound),
    'opaque' (bound), 'bytes' (bound), 'vector' (elem, bound), 'array' (elem, bound).
    A bound is an expression (int, identifier) or None for "no maximum".
    """

    __slots__ = ("kind", "name", "elem", "bound", "loc")

    def __init__(self, kind, loc, name=None, elem=None, bound=None):
        self.kind = kind
        self.name = name
        self.elem = elem
        self.bound = bound
        self.loc = loc


class Annotation:
    __slots__ = ("name", "args", "loc")

    def __init__(self, name, args, loc):
        self.name = name
        self.args = args  # list of (key or None, value expr)
        self.loc = loc


class Field:
    __slots__ = ("name", "type", "loc", "annotations")

    def __init__(self, name, type_, loc, annotations=()):
        self.name = name
        self.type = type_
        self.loc = loc
        self.annotations = list(annotations)


class Decl:
    kind = "decl"

    def __init__(self, name, loc, annotations, namespace):
        self.name = name
        self.loc = loc
        self.annotations = annotations
        self.namespace = namespace


class EnumDecl(Decl):
    kind = "enum"

    def __init__(self, name, loc, annotations, namespace, values):
        super().__init__(name, loc, annotations, namespace)
        self.values = values  # list of (name, expr or None, loc)


class StructDecl(Decl):
    kind = "struct"

    def __init__(self, name, loc, annotations, namespace, fields):
        super().__init__(name, loc, annotations, namespace)
        self.fields = fields


class UnionDecl(Decl):
    kind = "union"

    def __init__(self, name, loc, annotations, namespace, disc, cases, default):
        super().__init__(name, loc, annotations, namespace)
        self.disc = disc          # Field
        self.cases = cases        # list of ([exprs], Field or None, loc)
        self.default = default    # None (no default: union error), ('void',), ('arm', Field)


class SetDecl(Decl):
    kind = "set"

    def __init__(self, name, loc, annotations, namespace, enum_name):
        super().__init__(name, loc, annotations, namespace)
        self.enum_name = enum_name


class TypedefDecl(Decl):
    kind = "typedef"

    def __init__(self, name, loc, annotations, namespace, type_):
        super().__init__(name, loc, annotations, namespace)
        self.type = type_


class ConstDecl(Decl):
    kind = "const"

    def __init__(self, name, loc, annotations, namespace, value):
        super().__init__(name, loc, annotations, namespace)
        self.value = value


class Member:
    __slots__ = ("name", "number", "oneway", "result", "arg", "loc")

    def __init__(self, name, number, oneway, result, arg, loc):
        self.name = name
        self.number = number
        self.oneway = oneway
        self.result = result  # TypeExpr or None (void)
        self.arg = arg        # TypeExpr or None (void)
        self.loc = loc


class InterfaceDecl(Decl):
    kind = "interface"

    def __init__(self, name, loc, annotations, namespace, members):
        super().__init__(name, loc, annotations, namespace)
        self.members = members


class ServerDecl(Decl):
    kind = "server"

    def __init__(self, name, loc, annotations, namespace, interfaces):
        super().__init__(name, loc, annotations, namespace)
        self.interfaces = interfaces  # list of (name, loc)


class ConfigDecl(Decl):
    kind = "config"

    def __init__(self, name, loc, annotations, namespace, decls, variables):
        super().__init__(name, loc, annotations, namespace)
        self.decls = decls            # enums and structs of the module
        self.variables = variables    # list of (name, TypeExpr, loc)


class FileAst:
    def __init__(self, path):
        self.path = path
        self.imports = []   # list of (path string, loc)
        self.options = {}   # name -> (value, loc)
        self.decls = []
