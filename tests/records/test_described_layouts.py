"""The IDL against the layouts, enumerations and text bounds as the system describes them
(described_layouts.txt): sizes with 32-bit pointers, field order and offsets, field types,
enumerator values, and which enumerations have text routines."""

import glob
import os
import re
import unittest

from velmidl import catalogue
from velmidl.emit_cpp import type_order
from velmidl.mirror_emit import MirrorEmitter
from velmidl.model import Model, UNLIMITED, field_offsets, owns, size_of, Type

HERE = os.path.dirname(os.path.abspath(__file__))
IDL = os.environ.get("VELM_IDL_DIR", os.path.join(HERE, "..", "..", "idl"))
TABLE = os.path.join(HERE, "described_layouts.txt")

PRIMS = {"int8": {"char"}, "uint8": {"u_char"}, "int16": {"short"}, "uint16": {"u_short"},
         "int32": {"int", "long"}, "uint32": {"u_int", "u_long"}, "int64": {"hyper"},
         "uint64": {"u_hyper"}, "bool": {"bool"}, "char": {"char"}, "float": {"float"},
         "double": {"double"}}


def declarations():
    """Every declaration by qualified name and by plain name: a name declared in several
    namespaces (records that two interfaces define alike) stands for each of them."""
    by_name = {}
    for path in sorted(glob.glob(os.path.join(IDL, "*.idl"))):
        for d in Model().load(path, [IDL]).types():
            for key in {d.qname, d.name}:
                if d not in by_name.setdefault(key, []):
                    by_name[key].append(d)
    return by_name


def unit_positions():
    """Where each type's routines stand in its generated unit: (unit, position) by qualified name."""
    at = {}
    for path in sorted(glob.glob(os.path.join(IDL, "*.idl"))):
        unit = Model().load(path, [IDL])
        for i, d in enumerate(type_order(unit)):
            at.setdefault(d.qname, (unit.name, i))
    return at


def resolved(d):
    while d.kind == "alias" and d.type.kind == "named":
        d = d.type.decl
    return d


def bound(t):
    return None if t.bound in (None, UNLIMITED) else t.bound


def type_matches(text, t):
    """Whether the resolved IDL type t is the described type `text`."""
    m = re.fullmatch(r"(u?int\d+|bool|char|float|double)", text)
    if m:
        return t.kind == "prim" and t.prim in PRIMS[text]
    m = re.fullmatch(r"(u?int\d+|bool|char)\[(\d+)\]", text)
    if m:
        if m.group(1) == "char":
            return t.kind == "fixedstring" and t.bound == int(m.group(2))
        return t.kind == "vector" and t.bound == int(m.group(2)) and type_matches(m.group(1), t.elem)
    m = re.fullmatch(r"string(?:, at most (\d+))?", text)
    if m:
        return t.kind == "string" and bound(t) == (int(m.group(1)) if m.group(1) else None)
    m = re.fullmatch(r"`?opaque\[(\d*)\]`?(?:, at most (\d+))?(?: \(.*\))?", text)
    if m:
        if m.group(1):
            return t.kind == "opaque" and t.bound == int(m.group(1))
        return t.kind == "bytes" and bound(t) == (int(m.group(2)) if m.group(2) else None)
    m = re.fullmatch(r"`([A-Za-z_:0-9]+)`", text)
    if m:
        return t.kind == "named" and t.decl.name == m.group(1).split("::")[-1]
    m = re.fullmatch(r"(?:`([A-Za-z_:0-9]+)`|(u?int\d+))\[\](?:, at most (\d+))?", text)
    if m:
        elem = f"`{m.group(1)}`" if m.group(1) else m.group(2)
        return (t.kind == "array" and bound(t) == (int(m.group(3)) if m.group(3) else None)
                and type_matches(elem, t.elem))
    m = re.fullmatch(r"`([A-Za-z_:0-9]+)`\[(\d+)\]", text)
    if m:
        return t.kind == "vector" and t.bound == int(m.group(2)) and type_matches(f"`{m.group(1)}`", t.elem)
    raise ValueError(f"type not understood: {text}")


class DescribedLayouts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.decls = declarations()
        cls.rows = []
        with open(TABLE, encoding="utf-8") as fh:
            for n, line in enumerate(fh, 1):
                line = line.rstrip("\n")
                if line and not line.startswith("#"):
                    kind, _, rest = line.partition(" ")
                    cls.rows.append((n, kind, rest))

    def each(self, kind, check):
        """Runs check(rest, declaration) on every row of `kind`; a row holds when one of the
        declarations of its name passes (check returns None), else the problems are reported."""
        rows = [(n, rest) for n, k, rest in self.rows if k == kind]
        self.assertTrue(rows, kind)
        for n, rest in rows:
            with self.subTest(line=n, row=f"{kind} {rest}"):
                decls = [resolved(d) for d in self.decls.get(rest.split()[0], [])]
                self.assertTrue(decls, "not declared")
                problems = [check(rest, d) for d in decls]
                self.assertIn(None, problems, "; ".join(str(p) for p in problems))

    def test_sizes(self):
        def check(rest, d):
            size = int(rest.split()[1])
            got = 4 if d.kind == "enum" else size_of(Type("named", decl=d), 4)
            return None if got == size else f"{d.qname}: {got} bytes"

        self.each("size", check)

    def test_field_order(self):
        def check(rest, d):
            want = rest.split()[1:]
            got = [f.name for f in d.fields] if d.kind == "struct" else d.kind
            return None if got == want else f"{d.qname}: {got}"

        self.each("fields", check)

    def test_last_fields(self):
        def check(rest, d):
            want = rest.split()[1:]
            got = [f.name for f in d.fields][-len(want):] if d.kind == "struct" else d.kind
            return None if got == want else f"{d.qname}: {got}"

        self.each("last-fields", check)

    def test_offsets(self):
        def check(rest, d):
            _, field, offset = rest.split()
            got = {f.name: o for f, o in field_offsets(d, 4)}.get(field) if d.kind == "struct" else d.kind
            return None if got == int(offset) else f"{d.qname}: {got}"

        self.each("offset", check)

    def test_field_types(self):
        def check(rest, d):
            _, field, text = rest.split(" ", 2)
            fields = {f.name: f for f in d.fields} if d.kind == "struct" else {}
            if field not in fields:
                return f"{d.qname}: no field {field}"
            t = fields[field].type
            return None if type_matches(text, t) else f"{d.qname}: {t.describe()}"

        self.each("type", check)

    def test_array_bounds(self):
        def inner(t):
            """The array a field holds, itself or inside its change-flag wrapper."""
            t = t.target()
            if t.kind in ("array", "vector"):
                return t
            if t.kind == "named" and t.decl.kind in ("struct", "union"):
                members = t.decl.fields if t.decl.kind == "struct" else t.decl.arms()
                for m in members:
                    found = inner(m.type)
                    if found is not None:
                        return found
            return None

        for kind in ("array", "vector"):
            def check(rest, d, kind=kind):
                _, field, n = rest.split()
                fields = {f.name: f for f in d.fields} if d.kind == "struct" else {}
                a = inner(fields[field].type) if field in fields else None
                if a is None:
                    return f"{d.qname}: no array {field}"
                got = None if a.bound in (None, UNLIMITED) else a.bound
                want = None if n == "none" else int(n)
                return None if (a.kind, got) == (kind, want) else f"{d.qname}: {a.describe()}"

            self.each(kind, check)

    def test_exports(self):
        def check(rest, d):
            c, f, fc = rest.split()[1:]
            if d.kind not in ("struct", "union"):
                return f"{d.qname}: a {d.kind}"
            got = ("yes" if "Construct" in d.exports else "no",
                   ("yes" if owns(Type("named", decl=d)) else "empty") if "Free" in d.exports else "no",
                   "yes" if "Free_Clone" in d.exports else "no")
            return None if got == (c, f, fc) else f"{d.qname}: {' '.join(got)}"

        self.each("exports", check)

    def test_change_notification_modules(self):
        rows = [(n, rest) for n, k, rest in self.rows if k == "change-module"]
        self.assertTrue(rows)
        for n, rest in rows:
            with self.subTest(line=n, row=rest):
                name, number, change_hash = rest.split()
                m = catalogue.module(name)
                self.assertIsNotNone(m)
                self.assertEqual((m.number, m.change_hash), (int(number, 16), int(change_hash, 16)))

    def test_unit_order(self):
        at = unit_positions()
        rows = [(n, rest) for n, k, rest in self.rows if k == "unit-order"]
        self.assertTrue(rows)
        for n, rest in rows:
            with self.subTest(line=n, row=rest):
                names = rest.split()
                missing = [t for t in names if t not in at]
                self.assertEqual(missing, [])
                self.assertEqual(len({at[t][0] for t in names}), 1, "types of several units")
                self.assertEqual(sorted(names, key=lambda t: at[t][1]), names)

    def test_mirror_text_maxima(self):
        maxima = {}
        for path in sorted(glob.glob(os.path.join(IDL, "KDB_*.idl"))):
            model = Model()
            mirror = MirrorEmitter(model, model.load(path, [IDL]))
            for (record, field), n in mirror.maxima.items():
                maxima[(mirror.M, record, field)] = n
        rows = [(n, rest) for n, k, rest in self.rows if k == "mirror-text"]
        self.assertTrue(rows)
        for n, rest in rows:
            with self.subTest(line=n, row=rest):
                module, record, field, bytes_ = rest.split()
                self.assertEqual(maxima.get((module, record, field)), int(bytes_))

    def test_enumerators(self):
        def check(rest, d):
            want = [(p.split("=")[0], int(p.split("=")[1])) for p in rest.split()[1:]]
            got = [(n, int(v)) for n, v in d.values] if d.kind == "enum" else d.kind
            return None if got == want else f"{d.qname}: {got}"

        self.each("enum", check)

    def test_text_routines(self):
        for kind in ("s2e", "e2s"):
            def check(rest, d, kind=kind):
                want = rest.split()[1] == "yes"
                return None if d.kind == "enum" and bool(getattr(d, kind)) == want else f"{d.qname}: {kind} differs"

            self.each(kind, check)

    def test_type_reader_refuses_what_it_cannot_read(self):
        with self.assertRaises(ValueError):
            type_matches("int32 or so", None)
        t = Type("prim", prim="u_long")
        self.assertTrue(type_matches("uint32", t))
        self.assertFalse(type_matches("int32", t))


if __name__ == "__main__":
    unittest.main()
