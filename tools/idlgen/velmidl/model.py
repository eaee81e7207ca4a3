"""The one model every emitter works from: resolved types, layouts, exports, interfaces.

Loading a unit parses it and, recursively, the units it imports; names are resolved across all
of them, but only the unit's own declarations are emitted.
"""

import os

from . import ast
from .errors import IdlError
from .parser import parse_file

PRIM_SIZE = {"char": 1, "u_char": 1, "short": 2, "u_short": 2, "int": 4, "u_int": 4,
             "long": 4, "u_long": 4, "hyper": 8, "u_hyper": 8, "bool": 1, "float": 4,
             "double": 8}
EXPORT_KINDS = ("Construct", "Free", "Free_Clone")
UNLIMITED = 0xFFFFFFFF
CPP_KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "break", "case", "catch", "char", "class",
    "const", "constexpr", "continue", "default", "delete", "do", "double", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline",
    "int", "long", "mutable", "namespace", "new", "noexcept", "not", "nullptr", "operator", "or",
    "private", "protected", "public", "register", "return", "short", "signed", "sizeof",
    "static", "struct", "switch", "template", "this", "throw", "true", "try", "typedef",
    "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
    "while", "xor", "bool", "int8_t"}


def element_type(t):
    """The element of a fixed array, a fixed text (char) or fixed bytes (unsigned char)."""
    if t.kind == "vector":
        return t.elem.target()
    return Type("prim", prim="char" if t.kind == "fixedstring" else "u_char")


def init_step(step):
    """Splits one step of an @init path into its field name and element: None (the field),
    an index, or "*" (every element)."""
    name, sep, rest = step.partition("[")
    if not sep:
        return step, None
    index = rest[:-1]
    return name, (index if index == "*" else int(index))


class Type:
    """A resolved type. kind as in ast.TypeExpr; `decl` for named types; `bound` an int or None."""

    __slots__ = ("kind", "prim", "decl", "elem", "bound")

    def __init__(self, kind, prim=None, decl=None, elem=None, bound=None):
        self.kind = kind
        self.prim = prim
        self.decl = decl
        self.elem = elem
        self.bound = bound

    def target(self):
        """Follow aliases to the underlying type."""
        t = self
        while t.kind == "named" and t.decl.kind == "alias":
            t = t.decl.type
        return t

    def describe(self):
        t = self
        if t.kind == "prim":
            return t.prim
        if t.kind == "named":
            return t.decl.qname
        b = "" if t.bound is None else str(t.bound)
        if t.kind == "string":
            return f"string<{b}>"
        if t.kind == "fixedstring":
            return f"char[{b}]"
        if t.kind == "opaque":
            return f"opaque[{b}]"
        if t.kind == "bytes":
            return f"opaque<{b}>"
        if t.kind == "vector":
            return f"{t.elem.describe()}[{b}]"
        return f"{t.elem.describe()}<{b}>"


class Field:
    __slots__ = ("name", "type", "loc", "secret")

    def __init__(self, name, type_, loc, secret=False):
        self.name = name
        self.type = type_
        self.loc = loc
        self.secret = secret


class Decl:
    kind = "decl"

    def __init__(self, name, namespace, unit, loc):
        self.name = name
        self.namespace = namespace
        self.unit = unit
        self.loc = loc
        self.exports = []
        self.inits = []      # list of (path list, value, loc); value: int, 'null', 'zero', bool
        self.zero = False
        self.members = False  # hand-written operations from <name>.members.inc
        self.e2s = False
        self.s2e = False

    @property
    def qname(self):
        return f"{self.namespace}::{self.name}" if self.namespace else self.name


class Enum(Decl):
    kind = "enum"

    def __init__(self, name, namespace, unit, loc):
        super().__init__(name, namespace, unit, loc)
        self.values = []  # list of (name, int)


class Struct(Decl):
    kind = "struct"

    def __init__(self, name, namespace, unit, loc):
        super().__init__(name, namespace, unit, loc)
        self.fields = []
        self.set_of = None


class Union(Decl):
    kind = "union"

    def __init__(self, name, namespace, unit, loc):
        super().__init__(name, namespace, unit, loc)
        self.disc = None
        self.cases = []        # list of (value, Field or None)
        self.default = None    # None: union error; "void": nothing; Field: that arm
        self.zero_arms = False

    def arms(self):
        seen, out = set(), []
        for _, f in self.cases:
            if f is not None and f.name not in seen:
                seen.add(f.name)
                out.append(f)
        if isinstance(self.default, Field) and self.default.name not in seen:
            out.append(self.default)
        return out


class Alias(Decl):
    kind = "alias"

    def __init__(self, name, namespace, unit, loc, type_):
        super().__init__(name, namespace, unit, loc)
        self.type = type_


class Const(Decl):
    kind = "const"

    def __init__(self, name, namespace, unit, loc, value):
        super().__init__(name, namespace, unit, loc)
        self.value = value


class Member:
    def __init__(self, name, number, oneway, result, arg, loc):
        self.name = name
        self.number = number
        self.oneway = oneway
        self.result = result
        self.arg = arg
        self.loc = loc


class Interface(Decl):
    kind = "interface"

    def __init__(self, name, namespace, unit, loc):
        super().__init__(name, namespace, unit, loc)
        self.module = None
        self.iface_id = None
        self.hash = None
        self.members = []

    def call_id(self, m):
        return (self.module << 24) | (self.iface_id << 16) | ((1 if m.oneway else 0) << 8) | m.number


class Server(Decl):
    kind = "server"

    def __init__(self, name, namespace, unit, loc):
        super().__init__(name, namespace, unit, loc)
        self.module = None
        self.interfaces = []


class Unit:
    def __init__(self, name, path):
        self.name = name
        self.path = path
        self.imports = []     # Unit objects
        self.decls = []       # own declarations in order (types, interfaces, servers)
        self.printers = True
        self.typedesc = True

    def types(self):
        return [d for d in self.decls if d.kind in ("enum", "struct", "union", "alias")]

    def interfaces(self):
        return [d for d in self.decls if d.kind == "interface"]

    def servers(self):
        return [d for d in self.decls if d.kind == "server"]


# ---------------------------------------------------------------- layout and properties

def size_of(t, ptr):
    t = t.target()
    k = t.kind
    if k == "prim":
        return PRIM_SIZE[t.prim]
    if k == "named":
        d = t.decl
        if d.kind == "enum":
            return 4
        if d.kind == "struct":
            return sum(size_of(f.type, ptr) for f in d.fields)
        if d.kind == "union":
            arms = [size_of(f.type, ptr) for f in d.arms()]
            return 4 + (max(arms) if arms else 0)
    if k == "string":
        return ptr
    if k in ("fixedstring", "opaque"):
        return t.bound
    if k in ("bytes", "array"):
        return 4 + ptr
    if k == "vector":
        return t.bound * size_of(t.elem, ptr)
    raise AssertionError(k)


def owns(t):
    """Whether a value of this type can own memory (a text, a byte block or an array)."""
    t = t.target()
    if t.kind in ("string", "bytes", "array"):
        return True
    if t.kind == "vector":
        return owns(t.elem)
    if t.kind == "named":
        d = t.decl
        if d.kind == "struct":
            return any(owns(f.type) for f in d.fields)
        if d.kind == "union":
            return any(owns(f.type) for f in d.arms())
    return False


def has_ctor(t):
    """Whether the type's default constructor writes anything."""
    t = t.target()
    if t.kind in ("string", "bytes", "array"):
        return True
    if t.kind == "vector":
        return has_ctor(t.elem)
    if t.kind == "named":
        d = t.decl
        if d.kind == "struct":
            return d.zero or bool(d.inits) or any(has_ctor(f.type) for f in d.fields)
        if d.kind == "union":
            return d.zero or bool(d.inits) or d.zero_arms
    return False


def field_offsets(decl, ptr):
    off, out = 0, []
    for f in decl.fields:
        out.append((f, off))
        off += size_of(f.type, ptr)
    return out


# ---------------------------------------------------------------- loading and resolution

class Model:
    def __init__(self):
        self.units = {}      # path -> Unit
        self.symbols = {}    # qname -> Decl
        self.enumerators = {}  # qualified enumerator -> (Enum, value)

    # ---- loading ----
    def load(self, path, search=()):
        path = os.path.abspath(path)
        unit = self._load(path, list(search), [])
        return unit

    def _load(self, path, search, stack):
        if path in self.units:
            return self.units[path]
        if path in stack:
            raise IdlError(None, f"import cycle: {' -> '.join(stack + [path])}")
        fa = parse_file(path)
        unit = Unit(os.path.splitext(os.path.basename(path))[0], path)
        for imp, loc in fa.imports:
            cand = [os.path.join(os.path.dirname(path), imp)] + [os.path.join(s, imp) for s in search]
            found = next((c for c in cand if os.path.isfile(c)), None)
            if found is None:
                raise IdlError(loc, f"cannot find imported file {imp!r}")
            unit.imports.append(self._load(os.path.abspath(found), search, stack + [path]))
        for name, (value, loc) in fa.options.items():
            if name not in ("printers", "typedesc"):
                raise IdlError(loc, f"unknown option {name!r} (known: printers, typedesc)")
            if value not in ("true", "false"):
                raise IdlError(loc, f"option {name!r} takes true or false")
            setattr(unit, name, value == "true")
        self.units[path] = unit
        Builder(self, unit).build(fa)
        return unit

    def all_units(self):
        return list(self.units.values())

    def import_closure(self, unit):
        out, todo = [], [unit]
        while todo:
            u = todo.pop()
            if u in out:
                continue
            out.append(u)
            todo.extend(u.imports)
        return out


class Builder:
    """Turns one file's syntax tree into model declarations in its unit."""

    def __init__(self, model, unit):
        self.m = model
        self.unit = unit
        self.pending = []

    # ---- names ----
    def declare(self, decl):
        q = decl.qname
        if q in self.m.symbols:
            prev = self.m.symbols[q]
            raise IdlError(decl.loc, f"{q!r} is already declared at {prev.loc}")
        if decl.name in CPP_KEYWORDS:
            raise IdlError(decl.loc, f"{decl.name!r} is a C++ keyword and cannot name a type")
        self.m.symbols[q] = decl
        self.unit.decls.append(decl)
        return decl

    def lookup(self, name, namespace, loc, what="type"):
        cands = [name] if "::" in name else ([f"{namespace}::{name}"] if namespace else []) + [name]
        for c in cands:
            d = self.m.symbols.get(c)
            if d is not None:
                return d
        raise IdlError(loc, f"unknown {what} {name!r}")

    def value(self, expr, namespace, loc, enum=None):
        if isinstance(expr, int):
            return expr
        _, name, eloc = expr
        if enum is not None:
            for n, v in enum.values:
                if n == name:
                    return v
        key = f"{namespace}::{name}" if namespace and "::" not in name else None
        for k in ([key] if key else []) + [name]:
            if k in self.m.enumerators:
                return self.m.enumerators[k][1]
            d = self.m.symbols.get(k)
            if d is not None and d.kind == "const":
                return d.value
        raise IdlError(eloc, f"unknown constant {name!r}")

    def bound(self, expr, namespace, loc, what, allow_none=True):
        if expr is None:
            if not allow_none:
                raise IdlError(loc, f"{what} needs a size")
            return None
        v = self.value(expr, namespace, loc)
        if v == -1:
            return None
        if v <= 0:
            raise IdlError(loc, f"{what} must be positive, not {v}")
        return v

    def rtype(self, te, namespace):
        k = te.kind
        if k == "prim":
            return Type("prim", prim=te.name)
        if k == "named":
            d = self.lookup(te.name, namespace, te.loc)
            if d.kind not in ("enum", "struct", "union", "alias"):
                raise IdlError(te.loc, f"{te.name!r} is a {d.kind}, not a type")
            return Type("named", decl=d)
        if k == "string":
            return Type("string", bound=self.bound(te.bound, namespace, te.loc, "a string maximum"))
        if k == "bytes":
            return Type("bytes", bound=self.bound(te.bound, namespace, te.loc, "a byte-block maximum"))
        if k in ("fixedstring", "opaque"):
            return Type(k, bound=self.bound(te.bound, namespace, te.loc, "a fixed size", False))
        elem = self.rtype(te.elem, namespace)
        et = elem.target()
        if et.kind not in ("prim", "named", "string"):
            raise IdlError(te.loc, f"elements of {'vectors' if k == 'vector' else 'arrays'} "
                                   f"must be scalars, strings, enumerations or records, "
                                   f"not {elem.describe()}")
        if k == "vector":
            return Type("vector", elem=elem,
                        bound=self.bound(te.bound, namespace, te.loc, "a vector size", False))
        return Type("array", elem=elem, bound=self.bound(te.bound, namespace, te.loc,
                                                           "an array maximum"))

    def field(self, f, namespace, seen):
        if f.name in seen:
            raise IdlError(f.loc, f"duplicate field {f.name!r}")
        if f.name in CPP_KEYWORDS:
            raise IdlError(f.loc, f"{f.name!r} is a C++ keyword and cannot name a field")
        seen.add(f.name)
        secret = False
        for a in f.annotations:
            if a.name != "secret":
                raise IdlError(a.loc, f"unknown field annotation @{a.name} (known: @secret)")
            secret = True
        return Field(f.name, self.rtype(f.type, namespace), f.loc, secret)

    # ---- annotations ----
    def apply_annotations(self, decl, anns, allowed):
        for a in anns:
            if a.name not in allowed:
                raise IdlError(a.loc, f"@{a.name} does not apply to a {decl.kind} "
                                      f"(allowed: {', '.join('@' + x for x in sorted(allowed))})")
            if a.name == "export":
                for key, v in a.args:
                    if key is not None or not isinstance(v, tuple) or v[1] not in EXPORT_KINDS:
                        raise IdlError(a.loc, "@export takes Construct, Free and Free_Clone")
                    if v[1] in decl.exports:
                        raise IdlError(a.loc, f"{v[1]} exported twice")
                    decl.exports.append(v[1])
            elif a.name == "init":
                for key, v in a.args:
                    if key is None:
                        raise IdlError(a.loc, "@init takes field = value pairs")
                    decl.inits.append((key.split("."), v, a.loc))
            elif a.name in ("zero", "e2s", "s2e", "members", "zero_arms", "plain_update"):
                if a.args:
                    raise IdlError(a.loc, f"@{a.name} takes no arguments")
                setattr(decl, a.name, True)
            elif a.name in ("module", "id", "hash"):
                if len(a.args) != 1 or a.args[0][0] is not None:
                    raise IdlError(a.loc, f"@{a.name} takes one number")
                v = self.value(a.args[0][1], decl.namespace, a.loc)
                limit = 0xFFFFFFFF if a.name == "hash" else 0xFF
                if not 0 <= v <= limit:
                    raise IdlError(a.loc, f"@{a.name} value {v} out of range 0..{limit}")
                setattr(decl, "iface_id" if a.name == "id" else a.name, v)

    # ---- declarations ----
    def build(self, fa):
        for d in fa.decls:
            self.decl(d)
        for fn in self.pending:
            fn()

    def decl(self, d, prefix=""):
        ns = d.namespace
        if d.kind == "enum":
            e = self.declare(Enum(prefix + d.name, ns, self.unit, d.loc))
            self.apply_annotations(e, d.annotations, {"e2s", "s2e"})
            nxt = 0
            names = set()
            for n, v, loc in d.values:
                if n in names:
                    raise IdlError(loc, f"duplicate enumerator {n!r}")
                names.add(n)
                val = self.value(v, ns, loc, enum=e) if v is not None else nxt
                if not -2**31 <= val < 2**31:
                    raise IdlError(loc, f"enumerator {n!r} value {val} does not fit 32 bits")
                e.values.append((n, val))
                key = f"{ns}::{n}" if ns else n
                if key in self.m.enumerators:
                    other = self.m.enumerators[key][0]
                    raise IdlError(loc, f"enumerator {n!r} is already declared by {other.qname}")
                self.m.enumerators[key] = (e, val)
                nxt = val + 1
            return e
        if d.kind == "const":
            c = self.declare(Const(d.name, ns, self.unit, d.loc, self.value(d.value, ns, d.loc)))
            return c
        if d.kind == "typedef":
            a = self.declare(Alias(prefix + d.name, ns, self.unit, d.loc, self.rtype(d.type, ns)))
            self.apply_annotations(a, d.annotations, set())
            return a
        if d.kind == "struct":
            s = self.declare(Struct(prefix + d.name, ns, self.unit, d.loc))
            self.apply_annotations(s, d.annotations, {"export", "init", "zero", "members"})
            seen = set()
            s.fields = [self.field(f, ns, seen) for f in d.fields]
            self.check_no_recursion(s, d.loc)
            self.check_inits(s)
            return s
        if d.kind == "set":
            e = self.lookup(d.enum_name, ns, d.loc, "enumeration")
            if e.kind != "enum":
                raise IdlError(d.loc, f"{d.enum_name!r} is not an enumeration")
            s = self.declare(Struct(d.name, ns, self.unit, d.loc))
            s.set_of = e
            self.apply_annotations(s, d.annotations, {"export", "init"})
            s.fields = [Field("__bits", Type("prim", prim="u_int"), d.loc)]
            self.check_inits(s)
            return s
        if d.kind == "union":
            return self.union(d, prefix)
        if d.kind == "interface":
            return self.interface(d)
        if d.kind == "server":
            sv = self.declare(Server(d.name, ns, self.unit, d.loc))
            self.apply_annotations(sv, d.annotations, {"module"})
            if sv.module is None:
                raise IdlError(d.loc, f"server {d.name!r} needs @module(id)")

            def resolve(sv=sv, d=d):
                for name, loc in d.interfaces:
                    i = self.lookup(name, ns, loc, "interface")
                    if i.kind != "interface":
                        raise IdlError(loc, f"{name!r} is not an interface")
                    if i.module != sv.module:
                        raise IdlError(loc, f"interface {i.qname} has module {i.module:#x}, "
                                            f"server {sv.name} has {sv.module:#x}")
                    if any(x.iface_id == i.iface_id for x in sv.interfaces):
                        raise IdlError(loc, f"interface id {i.iface_id} served twice")
                    sv.interfaces.append(i)
            self.pending.append(resolve)
            return sv
        if d.kind == "config":
            from .config import build_config
            return build_config(self, d)
        raise AssertionError(d.kind)

    def union(self, d, prefix=""):
        ns = d.namespace
        u = self.declare(Union(prefix + d.name, ns, self.unit, d.loc))
        self.apply_annotations(u, d.annotations, {"export", "init", "zero", "members", "zero_arms"})
        dt = self.rtype(d.disc.type, ns)
        t = dt.target()
        if not ((t.kind == "prim" and t.prim in ("int", "u_int", "long", "u_long"))
                or (t.kind == "named" and t.decl.kind == "enum")):
            raise IdlError(d.disc.loc, "a union discriminant is an int, an unsigned int or an "
                                       "enumeration")
        u.disc = Field(d.disc.name, dt, d.disc.loc)
        denum = t.decl if t.kind == "named" else None
        seen_vals, seen_names = {}, {d.disc.name}
        arm_types = {}
        for labels, arm, loc in d.cases:
            f = None
            if arm is not None:
                if arm.name in arm_types:
                    raise IdlError(arm.loc, f"duplicate arm name {arm.name!r}")
                f = self.field(arm, ns, seen_names)
                arm_types[arm.name] = f
            for lab in labels:
                v = self.value(lab, ns, loc, enum=denum)
                if v in seen_vals:
                    raise IdlError(loc, f"case value {v} is listed twice")
                seen_vals[v] = True
                u.cases.append((v, f))
        if d.default is not None:
            if d.default[0] == "void":
                u.default = "void"
            else:
                u.default = self.field(d.default[1], ns, seen_names)
        self.check_no_recursion(u, d.loc)
        self.check_inits(u)
        return u

    def interface(self, d):
        ns = d.namespace
        i = self.declare(Interface(d.name, ns, self.unit, d.loc))
        self.apply_annotations(i, d.annotations, {"module", "id", "hash"})
        for k in ("module", "iface_id", "hash"):
            if getattr(i, k) is None:
                n = {"iface_id": "id"}.get(k, k)
                raise IdlError(d.loc, f"interface {d.name!r} needs @{n}(...)")
        names, numbers = set(), set()
        for m in d.members:
            if m.name in names:
                raise IdlError(m.loc, f"duplicate member {m.name!r}")
            names.add(m.name)
            num = self.value(m.number, ns, m.loc)
            if not 1 <= num <= 255:
                raise IdlError(m.loc, f"member number {num} out of range 1..255")
            if num in numbers:
                raise IdlError(m.loc, f"member number {num} is used twice")
            numbers.add(num)
            res = self.rtype(m.result, ns) if m.result is not None else None
            arg = self.rtype(m.arg, ns) if m.arg is not None else None
            for t, what in ((res, "result"), (arg, "argument")):
                if t is None:
                    continue
                tt = t.target()
                if tt.kind not in ("prim", "named", "string"):
                    raise IdlError(m.loc, f"a member {what} is a scalar, a string, an enumeration "
                                          f"or a record, not {t.describe()}")
            if m.oneway and res is not None:
                raise IdlError(m.loc, f"one-way member {m.name!r} cannot have a result")
            i.members.append(Member(m.name, num, m.oneway, res, arg, m.loc))
        return i

    # ---- checks ----
    def check_no_recursion(self, decl, loc):
        def walk(t, stack):
            t = t.target()
            if t.kind == "vector":
                return walk(t.elem, stack)
            if t.kind == "named" and t.decl.kind in ("struct", "union"):
                if t.decl is decl:
                    raise IdlError(loc, f"{decl.qname} contains itself inline")
                fields = t.decl.fields if t.decl.kind == "struct" else t.decl.arms()
                for f in fields:
                    walk(f.type, stack)
        fields = decl.fields if decl.kind == "struct" else decl.arms()
        for f in fields:
            walk(f.type, [])

    def check_inits(self, decl):
        resolved = []
        for path, v, loc in decl.inits:
            cur = decl
            t = None
            for i, step in enumerate(path):
                if cur is None:
                    raise IdlError(loc, f"{'.'.join(path[:i])} has no fields")
                name, index = init_step(step)
                fields = (cur.fields if cur.kind == "struct"
                          else [cur.disc] + cur.arms())
                f = next((x for x in fields if x.name == name), None)
                if f is None:
                    raise IdlError(loc, f"{cur.qname} has no field {name!r}")
                t = f.type.target()
                if index is not None:
                    if t.kind not in ("vector", "fixedstring", "opaque") or t.bound is None:
                        raise IdlError(loc, f"{name!r} is not a fixed array and takes no element")
                    if index != "*" and not 0 <= index < t.bound:
                        raise IdlError(loc, f"element {index} of {name!r} is outside 0..{t.bound - 1}")
                    t = element_type(t)
                cur = t.decl if t.kind == "named" and t.decl.kind in ("struct", "union") else None
            resolved.append((path, self.init_value(t, v, decl.namespace, loc), loc))
        decl.inits = resolved

    def init_value(self, t, v, ns, loc):
        if isinstance(v, tuple):
            name = v[1]
            if name == "zero":
                return "zero"
            if name == "empty":
                if t.kind != "fixedstring":
                    raise IdlError(loc, "empty applies to fixed strings")
                return "empty"
            if name == "null":
                if t.kind not in ("string", "bytes", "array"):
                    raise IdlError(loc, "null applies to strings, byte blocks and arrays")
                return "null"
            if name in ("true", "false"):
                if not (t.kind == "prim" and t.prim == "bool"):
                    raise IdlError(loc, f"{name} applies to bool fields")
                return name == "true"
            enum = t.decl if t.kind == "named" and t.decl.kind == "enum" else None
            return self.value(v, ns, loc, enum=enum)
        if t.kind == "prim" or (t.kind == "named" and t.decl.kind == "enum"):
            return v
        raise IdlError(loc, f"cannot set a {t.describe()} field to a number")
