"""Recursive-descent parser of one IDL file into the syntax tree of ast.py."""

import os
from . import ast
from .errors import IdlError
from .lexer import tokenize

_PRIMS = {
    "char": "char", "short": "short", "int": "int", "long": "long", "hyper": "hyper",
    "bool": "bool", "float": "float", "double": "double",
    "u_char": "u_char", "u_short": "u_short", "u_int": "u_int", "u_long": "u_long",
    "u_hyper": "u_hyper",
}
_UNSIGNED = {"char": "u_char", "short": "u_short", "int": "u_int", "long": "u_long",
             "hyper": "u_hyper"}
_RESERVED = {"struct", "union", "enum", "typedef", "const", "switch", "case", "default", "void",
             "namespace", "import", "option", "interface", "server", "config", "var", "set",
             "oneway", "string", "opaque", "unsigned"}
# Declaration words that are also ordinary names in C++ and may name fields.
_FIELD_NAMES = frozenset({"import", "option", "interface", "server", "config", "var", "set",
                          "oneway"})


class Parser:
    def __init__(self, text, path):
        self.path = path
        self.toks = tokenize(text, path)
        self.i = 0

    # ---- token helpers ----
    @property
    def tok(self):
        return self.toks[self.i]

    def next(self):
        t = self.toks[self.i]
        self.i += 1
        return t

    def error(self, message, tok=None):
        raise IdlError((tok or self.tok).loc, message)

    def describe(self, tok):
        return "end of file" if tok.kind == "eof" else repr(str(tok.value))

    def accept(self, value):
        if self.tok.kind in ("punct", "ident") and self.tok.value == value:
            return self.next()
        return None

    def expect(self, value, what=None):
        t = self.accept(value)
        if t is None:
            self.error(f"expected {what or repr(value)}, found {self.describe(self.tok)}")
        return t

    def ident(self, what="a name", allow_qualified=False, keywords=frozenset()):
        t = self.tok
        if t.kind != "ident" or (t.value in _RESERVED and t.value not in keywords):
            self.error(f"expected {what}, found {self.describe(t)}")
        if "::" in t.value and not allow_qualified:
            self.error(f"expected {what} without a namespace, found {t.value!r}")
        return self.next()

    def expr(self):
        t = self.tok
        if t.kind == "num":
            return self.next().value
        if t.kind == "ident" and t.value not in _RESERVED:
            return ("ref", self.next().value, t.loc)
        self.error(f"expected a number or a constant name, found {self.describe(t)}")

    # ---- file ----
    def parse_file(self):
        f = ast.FileAst(self.path)
        self.parse_block(f.decls, None, f, top=True)
        return f

    def parse_block(self, out, namespace, f, top):
        while True:
            t = self.tok
            if t.kind == "eof":
                if not top:
                    self.error("missing '}' at end of namespace")
                return
            if not top and self.accept("}"):
                self.accept(";")
                return
            if top and t.value == "import":
                self.next()
                s = self.tok
                if s.kind != "str":
                    self.error("expected a quoted file name after 'import'")
                self.next()
                self.expect(";")
                f.imports.append((s.value, s.loc))
                continue
            if top and t.value == "option":
                self.next()
                name = self.ident("an option name")
                self.expect("=")
                v = self.tok
                if v.kind not in ("ident", "num", "str"):
                    self.error("expected an option value")
                self.next()
                self.expect(";")
                f.options[name.value] = (v.value, name.loc)
                continue
            if t.value == "namespace":
                if namespace is not None:
                    self.error("namespaces do not nest")
                self.next()
                ns = self.ident("a namespace name")
                self.expect("{")
                self.parse_block(out, ns.value, f, top=False)
                continue
            out.append(self.parse_decl(namespace))

    def parse_annotations(self):
        anns = []
        while self.tok.kind == "punct" and self.tok.value == "@":
            at = self.next()
            name = self.ident("an annotation name")
            args = []
            if self.accept("("):
                if not self.accept(")"):
                    while True:
                        if self.tok.kind == "ident" and self.toks[self.i + 1].value in ("=", ".", "["):
                            path = [self.init_step()]
                            while self.accept("."):
                                path.append(self.init_step())
                            self.expect("=")
                            args.append((".".join(path), self.expr()))
                        else:
                            args.append((None, self.expr()))
                        if self.accept(")"):
                            break
                        self.expect(",", "',' or ')'")
            anns.append(ast.Annotation(name.value, args, at.loc))
        return anns

    def init_step(self):
        """One step of an @init path: a field name, optionally indexed `[N]` or `[*]`."""
        name = self.ident("a field name", keywords=_FIELD_NAMES).value
        if not self.accept("["):
            return name
        if self.accept("*"):
            index = "*"
        elif self.tok.kind == "num":
            index = str(self.next().value)
        else:
            self.error("expected an element number or '*'")
        self.expect("]")
        return f"{name}[{index}]"

    def parse_decl(self, namespace):
        anns = self.parse_annotations()
        t = self.tok
        kw = t.value if t.kind == "ident" else None
        if kw == "enum":
            return self.parse_enum(anns, namespace)
        if kw == "struct":
            self.next()
            name = self.ident("a struct name")
            fields = self.parse_fields()
            self.expect(";")
            return ast.StructDecl(name.value, name.loc, anns, namespace, fields)
        if kw == "union":
            return self.parse_union(anns, namespace)
        if kw == "set":
            self.next()
            e = self.ident("an enumeration name", allow_qualified=True)
            self.expect(";")
            base = e.value.split("::")[-1]
            return ast.SetDecl(base + "_set", e.loc, anns, namespace, e.value)
        if kw == "typedef":
            self.next()
            ty = self.parse_type()
            name = self.ident("a type name")
            ty = self.parse_declarator_suffix(ty)
            self.expect(";")
            return ast.TypedefDecl(name.value, name.loc, anns, namespace, ty)
        if kw == "const":
            self.next()
            name = self.ident("a constant name")
            self.expect("=")
            v = self.expr()
            self.expect(";")
            return ast.ConstDecl(name.value, name.loc, anns, namespace, v)
        if kw == "interface":
            return self.parse_interface(anns, namespace)
        if kw == "server":
            self.next()
            name = self.ident("a module name")
            self.expect("{")
            ifs = []
            while not self.accept("}"):
                n = self.ident("an interface name", allow_qualified=True)
                self.expect(";")
                ifs.append((n.value, n.loc))
            self.expect(";")
            return ast.ServerDecl(name.value, name.loc, anns, namespace, ifs)
        if kw == "config":
            return self.parse_config(anns, namespace)
        self.error(f"expected a declaration, found {self.describe(t)}")

    def parse_enum(self, anns, namespace):
        self.next()
        name = self.ident("an enumeration name")
        self.expect("{")
        values = []
        while not self.accept("}"):
            n = self.ident("an enumerator name")
            v = None
            if self.accept("="):
                v = self.expr()
            values.append((n.value, v, n.loc))
            if not self.accept(","):
                self.expect("}", "',' or '}'")
                break
        self.expect(";")
        if not values:
            self.error("an enumeration needs at least one enumerator", name)
        return ast.EnumDecl(name.value, name.loc, anns, namespace, values)

    def parse_fields(self):
        self.expect("{")
        fields = []
        while not self.accept("}"):
            fields.append(self.parse_field())
        return fields

    def parse_field(self):
        anns = self.parse_annotations()
        ty = self.parse_type()
        # A field may bear the name of an IDL word that only starts a declaration.
        name = self.ident("a field name", keywords=_FIELD_NAMES)
        ty = self.parse_declarator_suffix(ty)
        self.expect(";")
        return ast.Field(name.value, ty, name.loc, anns)

    def parse_type(self):
        t = self.tok
        if t.kind != "ident":
            self.error(f"expected a type, found {self.describe(t)}")
        v = t.value
        if v == "unsigned":
            self.next()
            if self.tok.kind == "ident" and self.tok.value in _UNSIGNED:
                return ast.TypeExpr("prim", t.loc, name=_UNSIGNED[self.next().value])
            return ast.TypeExpr("prim", t.loc, name="u_int")
        if v in _PRIMS:
            self.next()
            return ast.TypeExpr("prim", t.loc, name=_PRIMS[v])
        if v == "string":
            self.next()
            return ast.TypeExpr("string", t.loc)
        if v == "opaque":
            self.next()
            return ast.TypeExpr("opaque", t.loc)
        if v in _RESERVED:
            self.error(f"expected a type, found {v!r}")
        self.next()
        return ast.TypeExpr("named", t.loc, name=v)

    def parse_declarator_suffix(self, ty):
        if self.accept("["):
            n = self.expr()
            self.expect("]")
            if ty.kind == "string":
                self.error("a string takes a maximum in <>, not a size in []")
            if ty.kind == "opaque":
                return ast.TypeExpr("opaque", ty.loc, bound=n)
            if ty.kind == "prim" and ty.name == "char":
                return ast.TypeExpr("fixedstring", ty.loc, bound=n)
            return ast.TypeExpr("vector", ty.loc, elem=ty, bound=n)
        if self.accept("<"):
            n = None
            if not self.accept(">"):
                n = self.expr()
                self.expect(">")
            if ty.kind == "string":
                return ast.TypeExpr("string", ty.loc, bound=n)
            if ty.kind == "opaque":
                return ast.TypeExpr("bytes", ty.loc, bound=n)
            return ast.TypeExpr("array", ty.loc, elem=ty, bound=n)
        if ty.kind == "opaque":
            self.error("opaque needs a size [N] or a maximum <M>")
        return ty

    def parse_union(self, anns, namespace):
        self.next()
        name = self.ident("a union name")
        self.expect("switch")
        self.expect("(")
        dty = self.parse_type()
        dname = self.ident("a discriminant name")
        self.expect(")")
        disc = ast.Field(dname.value, dty, dname.loc)
        self.expect("{")
        cases, default = [], None
        while not self.accept("}"):
            if self.tok.value == "default":
                dl = self.next()
                self.expect(":")
                if default is not None:
                    self.error("a union has one default", dl)
                if self.accept("void"):
                    self.expect(";")
                    default = ("void",)
                else:
                    default = ("arm", self.parse_field())
                continue
            ct = self.expect("case", "'case', 'default' or '}'")
            labels = [self.expr()]
            self.expect(":")
            while self.accept("case"):
                labels.append(self.expr())
                self.expect(":")
            if self.accept("void"):
                self.expect(";")
                arm = None
            else:
                arm = self.parse_field()
            cases.append((labels, arm, ct.loc))
        self.expect(";")
        return ast.UnionDecl(name.value, name.loc, anns, namespace, disc, cases, default)

    def parse_member_type(self):
        if self.accept("void"):
            return None
        ty = self.parse_type()
        if self.accept("<"):
            if ty.kind != "string":
                self.error("only string takes a maximum in a member signature")
            n = None
            if not self.accept(">"):
                n = self.expr()
                self.expect(">")
            ty = ast.TypeExpr("string", ty.loc, bound=n)
        return ty

    def parse_interface(self, anns, namespace):
        self.next()
        name = self.ident("an interface name")
        self.expect("{")
        members = []
        while not self.accept("}"):
            oneway = bool(self.accept("oneway"))
            start = self.tok
            result = self.parse_member_type()
            mname = self.ident("a member name")
            self.expect("(")
            arg = None
            if not self.accept(")"):
                arg = self.parse_member_type()
                self.expect(")")
            self.expect("=")
            num = self.expr()
            self.expect(";")
            members.append(ast.Member(mname.value, num, oneway, result, arg, start.loc))
        self.expect(";")
        return ast.InterfaceDecl(name.value, name.loc, anns, namespace, members)

    def parse_config(self, anns, namespace):
        self.next()
        name = self.ident("a module name")
        self.expect("{")
        decls, variables = [], []
        while not self.accept("}"):
            if self.accept("var"):
                ty = self.parse_type()
                vname = self.ident("a variable name")
                self.expect(";")
                variables.append((vname.value, ty, vname.loc))
                continue
            d = self.parse_decl(namespace)
            if d.kind not in ("enum", "struct", "union"):
                self.error("a configuration module declares enumerations, structs, unions and vars",
                           ast_tok(d))
            decls.append(d)
        self.expect(";")
        return ast.ConfigDecl(name.value, name.loc, anns, namespace, decls, variables)


def ast_tok(decl):
    class _T:
        loc = decl.loc
    return _T()


def parse_text(text, path):
    return Parser(text, path).parse_file()


_parsed = {}


def parse_file(path):
    """The syntax tree of a file, parsed once per process (the tree is read-only once built)."""
    path = os.path.abspath(path)
    tree = _parsed.get(path)
    if tree is None:
        with open(path, encoding="utf-8") as fh:
            tree = parse_text(fh.read(), path)
        _parsed[path] = tree
    return tree
