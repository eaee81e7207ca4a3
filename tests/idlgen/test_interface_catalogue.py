"""The interface definitions against the catalogue of the server interfaces the library calls
(idl/interfaces.catalogue): identity, member numbers, names, one-way marks and types, and the
catalogue's own consistency (its member-shape counts)."""

import collections
import glob
import os
import unittest

from velmidl.model import Model

IDL_DIR = os.environ.get("VELM_IDL_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "idl")

# Interfaces whose record types have not landed yet: the definition is absent or still partial.
PENDING = set()

Member = collections.namedtuple("Member", "number name oneway arg result")
Iface = collections.namedtuple("Iface", "name module iface_id hash connection members")


def load_catalogue(path=None):
    path = path or os.path.join(IDL_DIR, "interfaces.catalogue")
    out, cur = [], None
    with open(path, encoding="utf-8") as fh:
        for raw in fh:
            line = raw.split("#", 1)[0].rstrip()
            if not line.strip():
                continue
            f = line.split()
            if f[0] == "interface":
                cur = Iface(f[1], int(f[2], 16), int(f[3], 16), int(f[4], 16), f[5:], [])
                out.append(cur)
            else:
                cur.members.append(Member(int(f[0]), f[1], f[2] == "oneway", f[3], f[4]))
    return out


def shape(m):
    """(result, argument) of a member: none, scalar or record (records and texts) for the result;
    none, record, or value (scalars and texts) for the argument."""
    r = "none" if m.result == "-" else "record" if m.result == "string" or m.result.startswith("record:") else "scalar"
    a = "none" if m.arg == "-" else "record" if m.arg.startswith("record:") else "value"
    return r, a


def load_interfaces():
    found = {}
    for p in sorted(glob.glob(os.path.join(IDL_DIR, "*.idl"))):
        model = Model()
        unit = model.load(p, [IDL_DIR])
        for u in model.all_units():
            for i in u.interfaces():
                found[i.qname] = i
    return found


def kind_of(t):
    """The catalogue's kind text of a member type."""
    if t is None:
        return "-"
    tt = t.target()
    if tt.kind == "prim":
        return {"u_int": "unsigned_int", "u_long": "unsigned_int", "long": "int", "u_short": "short",
                "u_hyper": "hyper", "u_char": "int", "char": "int"}.get(
            tt.prim, tt.prim)
    if tt.kind == "string":
        return "string"
    if tt.decl.kind == "enum":
        return "enum:" + t.decl.qname
    return "record:" + t.decl.qname


def same_kind(cat, idl):
    if cat == idl:
        return True
    # An open enumeration is a plain word in the definitions.
    if cat == "enum:int":
        return idl in ("int", "unsigned_int")
    # The catalogue names some types without the namespace the definitions give them.
    ck, _, cn = cat.partition(":")
    ik, _, iname = idl.partition(":")
    return ck == ik and ck in ("enum", "record") and cn.split("::")[-1] == iname.split("::")[-1]


class CatalogueTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cat = load_catalogue()
        cls.idl = load_interfaces()

    def test_catalogue_totals_and_shapes(self):
        self.assertEqual(len(self.cat), 85)
        self.assertEqual(sum(len(i.members) for i in self.cat), 833)
        shapes = collections.Counter(shape(m) for i in self.cat for m in i.members)
        self.assertEqual(shapes, {
            ("record", "record"): 249, ("scalar", "record"): 228, ("record", "none"): 111,
            ("scalar", "none"): 62, ("none", "record"): 52, ("record", "value"): 38,
            ("none", "none"): 34, ("none", "value"): 30, ("scalar", "value"): 29})

    def test_catalogue_is_consistent(self):
        names = set()
        for i in self.cat:
            self.assertNotIn(i.name, names)
            names.add(i.name)
            nums = [m.number for m in i.members]
            self.assertEqual(len(nums), len(set(nums)), i.name)
            for m in i.members:
                self.assertTrue(1 <= m.number <= 255, (i.name, m.number))
                if m.oneway:
                    self.assertEqual(m.result, "-", (i.name, m.name))
        # The same call ids reach different applications only.
        seen = {}
        for i in self.cat:
            for c in i.connection:
                for m in i.members:
                    key = (c, i.module, i.iface_id, m.number)
                    self.assertNotIn(key, seen, (i.name, seen.get(key)))
                    seen[key] = i.name

    def test_definitions_match_the_catalogue(self):
        problems = []
        for ci in self.cat:
            d = self.idl.get(ci.name)
            if d is None:
                if ci.name not in PENDING:
                    problems.append(f"{ci.name}: no definition")
                continue
            if (d.module, d.iface_id, d.hash) != (ci.module, ci.iface_id, ci.hash):
                problems.append(f"{ci.name}: identity {d.module:#x}/{d.iface_id:#x}/{d.hash:#x}")
            by_num = {m.number: m for m in d.members}
            if ci.name not in PENDING and len(d.members) != len(ci.members):
                problems.append(f"{ci.name}: {len(d.members)} members, catalogue {len(ci.members)}")
            order = [m.number for m in d.members]
            want = [m.number for m in ci.members if m.number in by_num]
            if order != want:
                problems.append(f"{ci.name}: declaration order {order}")
            for cm in ci.members:
                m = by_num.get(cm.number)
                if m is None:
                    continue
                if m.name != cm.name or m.oneway != cm.oneway:
                    problems.append(f"{ci.name} {cm.number}: {m.name} oneway={m.oneway}")
                for side, c, t in (("arg", cm.arg, m.arg), ("result", cm.result, m.result)):
                    if not same_kind(c, kind_of(t)):
                        problems.append(f"{ci.name} {cm.number} {side}: {kind_of(t)}, catalogue {c}")
        self.assertEqual(problems, [])

    def test_pending_interfaces_are_really_pending(self):
        # An interface that has become complete leaves the pending list.
        for name in sorted(PENDING):
            d = self.idl.get(name)
            ci = next(i for i in self.cat if i.name == name)
            if d is not None:
                self.assertLess(len(d.members), len(ci.members), name)

    def test_no_interface_outside_the_catalogue_reuses_a_catalogue_identity(self):
        cat = {(i.module, i.iface_id, i.hash): i.name for i in self.cat}
        for name, d in self.idl.items():
            other = cat.get((d.module, d.iface_id, d.hash))
            if other is not None:
                self.assertEqual(other, name)


if __name__ == "__main__":
    unittest.main()
