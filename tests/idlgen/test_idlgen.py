"""Parser, model, manifest and emitter tests of tools/idlgen."""

import json
import os
import tempfile
import unittest

from velmidl import manifest
from velmidl.emit_cpp import CppEmitter
from velmidl.errors import IdlError
from velmidl.model import Model, Type, size_of

HERE = os.path.dirname(os.path.abspath(__file__))
IDL = os.environ.get("VELM_IDL_DIR", os.path.join(HERE, "..", "..", "idl"))


def load_text(text, name="T.idl"):
    d = tempfile.mkdtemp()
    path = os.path.join(d, name)
    with open(path, "w") as fh:
        fh.write(text)
    m = Model()
    return m, m.load(path, [IDL])


def sizes(unit):
    return {t["name"]: (t["size32"], t["size64"]) for t in manifest.build(unit)["types"]}


class ErrorsTest(unittest.TestCase):
    CASES = [
        ("struct A { int x; };\nstruct A { int y; };", 2, "already declared"),
        ("struct A {\n  Missing m;\n};", 2, "unknown type 'Missing'"),
        ("struct A { int x;\n int x; };", 2, "duplicate field 'x'"),
        ("union U switch (string s) { case 0: void; };", 1, "discriminant"),
        ("enum E { a = 1, b = 1x };", 1, "expected"),
        ("enum E { a, b };\nunion U switch (E d) {\n case a: void;\n case 0: void; };", 4,
         "listed twice"),
        ("@module(1) @id(1) @hash(2) interface I {\n oneway int F() = 1; };", 2, "one-way"),
        ("@module(1) @id(1) @hash(2) interface I { void F() = 1;\n void G() = 1; };", 2,
         "used twice"),
        ("@module(1) @id(1) interface I { void F() = 1; };", 1, "@hash"),
        ("@init(y = 1) struct A { int x; };", 1, "no field 'y'"),
        ("struct A { int x; };\n@bogus struct B { int y; };", 2, "@bogus"),
        ("struct A { opaque o; };", 1, "opaque needs"),
        ("struct A { int new; };", 1, "C++ keyword"),
        ("struct A { A a; };", 1, "contains itself"),
        ("import \"Nope.idl\";", 1, "cannot find"),
        ("struct A { int x; }", 1, "expected ';'"),
        ("/* open", 1, "unterminated"),
    ]

    def test_bad_idl_reports_file_and_line(self):
        for text, line, fragment in self.CASES:
            with self.subTest(text=text):
                with self.assertRaises(IdlError) as cm:
                    load_text(text)
                msg = str(cm.exception)
                self.assertIn(f"T.idl:{line}: error:", msg)
                self.assertIn(fragment, msg)


class LayoutTest(unittest.TestCase):
    def test_foundation_sizes_for_4_and_8_byte_pointers(self):
        m = Model()
        got = {}
        for f in sorted(os.listdir(IDL)):
            if f.endswith(".idl"):
                got.update(sizes(m.load(os.path.join(IDL, f), [IDL])))
        want32 = {
            "TransactionDescription": 10, "X_intUnion": 8, "XStringUnion": 8,
            "X_DB_IDUnion": 12, "X_boolUnion": 5, "XString256Union": 260, "DB_IDList": 8,
            "t_ip_address": 20, "t_ip_endpoint": 22, "IPC_SC::t_app_status_list": 292,
            "IPC_SC::t_rt_sys_status_short": 17, "SmartList": 1, "TGCallID": 8,
            "KDB_ClientID": 26, "KDB_ClientTicket": 8,
        }
        for name, size in want32.items():
            with self.subTest(type=name):
                self.assertEqual(got[name][0], size)
        self.assertEqual(got["DB_IDList"][1], 12)
        self.assertEqual(got["XStringUnion"][1], 12)

    def test_configuration_module_derivation(self):
        m = Model()
        u = m.load(os.path.join(HERE, "fixtures", "StubFixture.idl"), [IDL])
        s = sizes(u)
        self.assertEqual(s["Demo_Update_ArgList"], (18, 22))
        self.assertEqual(s["X_Demo_TKind"], (8, 8))
        self.assertEqual(s["X_Demo_TMember_links"], (12, 16))
        self.assertEqual(s["Demo_Update_Arg"][0], 4 + s["X_Demo_TMember"][0])
        man = manifest.build(u)
        exports = set(man["exports"])
        self.assertIn("X_Demo_TLink_Construct", exports)
        self.assertNotIn("Demo_TLink_Construct", exports)  # owns nothing
        self.assertIn("Demo_TMember_Construct", exports)
        enums = {e["name"]: e for e in man["enums"]}
        self.assertEqual(enums["Demo_Instances"]["values"], [["inst_Demo_local", 0], ["inst_Demo_link", 1]])
        upd = next(i for i in man["interfaces"] if i["name"] == "IPC__Demo_Update::Update")
        self.assertEqual(upd["members"][0]["call_id"], 0x14010101)


class EmptyTextTest(unittest.TestCase):
    def test_empty_clears_only_the_first_byte_and_zero_the_whole_buffer(self):
        m, u = load_text("@init(a = empty, b = zero) struct R { char a[32]; char b[12]; };\n")
        src = CppEmitter(m, u).source()
        ctor = src[src.index("void R_ctor(R* p) {"):]
        ctor = ctor[:ctor.index("}\n")]
        self.assertIn("velm_gen::store<char>(b + offsetof(::R, a), 0);", ctor)
        self.assertIn("std::memset(b + offsetof(::R, b), 0, sizeof(p->b));", ctor)
        self.assertNotIn("offsetof(::R, a), 0, sizeof", ctor)

    def test_empty_applies_to_fixed_strings_only(self):
        for decl in ("struct R { int a; };", "struct R { string a<4>; };"):
            with self.subTest(decl=decl):
                with self.assertRaises(IdlError) as cm:
                    load_text("@init(a = empty) " + decl + "\n")
                self.assertIn("empty applies to fixed strings", str(cm.exception))


class InitElementsTest(unittest.TestCase):
    SRC = ("enum K { ka = 0, kb = 7 };\n"
           "struct C { K k; int n; };\n"
           "@init(id = 0, cs[*].k = kb, cs[2].n = -1)\n"
           "struct D { int id; C cs[3]; };\n"
           "@init(ds[0].id = 0, ds[1].id = 1, ds[*].cs[*].n = 5)\n"
           "struct M { D ds[2]; };\n")

    def ctor(self, src, name):
        start = src.index(f"void {name}_ctor({name}* p) {{")
        return src[start:src.index("\n}\n", start)]

    def test_every_element_gets_a_loop_and_one_element_its_offset(self):
        m, u = load_text(self.SRC)
        src = CppEmitter(m, u).source()
        d = self.ctor(src, "D")
        self.assertIn("for (unsigned i0 = 0; i0 < 3u; ++i0) {", d)
        self.assertIn("(b + offsetof(::D, cs) + i0 * sizeof(::C)) + offsetof(::C, k), 7);", d)
        self.assertIn("(b + offsetof(::D, cs) + 2 * sizeof(::C)) + offsetof(::C, n), "
                      "static_cast<xrpc_int32_t>(-1));", d)
        # The element stores come after the plain ones, in the written order.
        self.assertLess(d.index("offsetof(::D, id)"), d.index("i0 < 3u"))
        self.assertLess(d.index("i0 < 3u"), d.index("2 * sizeof(::C)"))

    def test_nested_constructors_run_before_element_values_and_loops_nest(self):
        m, u = load_text(self.SRC)
        src = CppEmitter(m, u).source()
        mm = self.ctor(src, "M")
        self.assertLess(mm.index("::D_ctor("), mm.index("0 * sizeof(::D)) + offsetof(::D, id)"))
        self.assertIn("1 * sizeof(::D)) + offsetof(::D, id), static_cast<xrpc_int32_t>(1));", mm)
        outer = mm.index("for (unsigned i0 = 0; i0 < 2u; ++i0) {")
        inner = mm.index("for (unsigned i1 = 0; i1 < 3u; ++i1) {")
        self.assertLess(outer, inner)
        self.assertIn("i0 * sizeof(::D)) + offsetof(::D, cs) + i1 * sizeof(::C)) + "
                      "offsetof(::C, n)", mm)

    def test_zero_of_every_element_names_the_element(self):
        m, u = load_text("struct E { int a; int b; };\n@init(es[*].b = zero) struct R { E es[4]; };\n")
        src = CppEmitter(m, u).source()
        self.assertIn("sizeof(p->es[i0].b)", self.ctor(src, "R"))

    def test_one_character_of_a_fixed_text(self):
        m, u = load_text("@init(s[0] = 0, k[*] = 9) struct R { char s[8]; opaque k[3]; };\n")
        r = self.ctor(CppEmitter(m, u).source(), "R")
        self.assertIn("velm_gen::store<char>((b + offsetof(::R, s) + 0 * sizeof(char)), "
                      "static_cast<char>(0));", r)
        self.assertIn("for (unsigned i0 = 0; i0 < 3u; ++i0) {", r)
        self.assertNotIn("memset", r)

    def test_bad_element_paths_report_their_line(self):
        cases = [
            ("@init(x[0] = 1) struct A { int x; };", "not a fixed array"),
            ("@init(x[2] = 1) struct A { int x[2]; };", "outside 0..1"),
            ("@init(x[-1] = 1) struct A { int x[2]; };", "outside 0..1"),
            ("@init(x[y] = 1) struct A { int x[2]; };", "element number"),
            ("@init(x<1> = 1) struct A { int x<2>; };", "expected"),
            ("@init(x[0] = 1) struct A { int x<2>; };", "not a fixed array"),
            ("@init(x[0] = 1) struct A { string x<2>; };", "not a fixed array"),
            ("struct B { int y; };\n@init(x[*].z = 1) struct A { B x[2]; };", "no field 'z'"),
            ("@init(x[*].z = 1) struct A { int x[2]; };", "has no fields"),
        ]
        for text, fragment in cases:
            with self.subTest(text=text):
                with self.assertRaises(IdlError) as cm:
                    load_text(text)
                self.assertIn(fragment, str(cm.exception))


class FieldNameTest(unittest.TestCase):
    def test_declaration_words_may_name_fields(self):
        _, u = load_text("@init(config = 1) struct R { int config; int set; bool oneway; };\n")
        fields = manifest.build(u)["types"][0]["fields"]
        self.assertEqual([f[0] for f in fields], ["config", "set", "oneway"])

    def test_type_words_still_cannot_name_fields(self):
        with self.assertRaises(IdlError):
            load_text("struct R { int string; };\n")


class ManifestTest(unittest.TestCase):
    def test_interfaces_call_ids_counts_and_namespaced_exports(self):
        with open(os.path.join(HERE, "fixtures", "StubFixture.idl")) as fh:
            _, u = load_text(fh.read(), "StubFixture.idl")
        man = manifest.build(u)
        i = next(x for x in man["interfaces"] if x["name"] == "Fix::Daemon")
        self.assertEqual(i["member_count"], 5)
        ids = {x["name"]: x["call_id"] for x in i["members"]}
        self.assertEqual(ids["Notify"], 0x6F01011F)
        self.assertEqual(ids["Ping"], 0x6F010002)
        self.assertIn("Fix::Named_Free_Clone", man["exports"])
        json.dumps(man)

    def test_enum_texts_and_duplicate_values(self):
        m = Model()
        u = m.load(os.path.join(IDL, "IPC_Global.idl"), [IDL])
        src = CppEmitter(m, u).source()
        self.assertIn('case 4: return "AT_DSP_UNUSED";', src)
        self.assertNotIn('return "AT_SYSTEM_LAST"', src)
        self.assertIn('std::strcmp(text, "AT_SYSTEM_LAST")', src)
        self.assertIn('"<Unknown:t_app_type>"', src)
        vals = dict((n, v) for n, v in m.symbols["t_app_type"].values)
        self.assertEqual(len(vals), 73)
        self.assertNotIn(55, vals.values())


class SnapshotTest(unittest.TestCase):
    def test_small_fixture_matches_snapshot(self):
        m = Model()
        u = m.load(os.path.join(HERE, "fixtures", "Small.idl"), [IDL])
        em = CppEmitter(m, u)
        for ext, text in ((".h", em.header()), (".cpp", em.source()),
                          (".json", manifest.dumps(u))):
            snap = os.path.join(HERE, "snapshots", "Small" + ext)
            if os.environ.get("VELM_UPDATE_SNAPSHOTS") == "1":
                with open(snap, "w") as fh:
                    fh.write(text)
            with open(snap) as fh:
                self.assertEqual(text, fh.read(), f"{snap} differs; rerun with "
                                                  f"VELM_UPDATE_SNAPSHOTS=1 after checking")


class TypeTableTest(unittest.TestCase):
    def test_table_lists_records_and_unions_with_their_routines(self):
        m, u = load_text("enum E { a = 0 };\n"
                         "namespace N { @init(x = 1) struct R { int x; string s; }; }\n"
                         "union V switch (E k) { case a: int x; };\n"
                         "option printers = false;\n", "Tab.idl")
        em = CppEmitter(m, u)
        self.assertIn("extern const velm_gen::Type_Entry Tab_type_table[];", em.header())
        src = em.source()
        table = src[src.index("const velm_gen::Type_Entry Tab_type_table[] = {"):]
        self.assertIn('{"N::R", sizeof(::N::R), 8u, ::N::xdr_R, &::N::xtd_R, '
                      '[](void* p) { ::N::R_ctor(static_cast<::N::R*>(p)); }, nullptr},', table)
        self.assertIn('{"V", sizeof(::V), 8u, ::xdr_V, &::xtd_V, nullptr, nullptr},', table)
        self.assertNotIn('"E"', table)
        self.assertIn("const std::size_t Tab_type_count = 2;", table)

    def test_unit_without_records_has_an_empty_table(self):
        m, u = load_text("enum E { a = 0 };\n", "Empty.idl")
        src = CppEmitter(m, u).source()
        self.assertIn("const std::size_t Empty_type_count = 0;", src)


class UnionDescriptionTest(unittest.TestCase):
    def test_cases_without_value_and_silent_default_copy_the_discriminant_only(self):
        m, u = load_text("union U switch (int k) { case 1: int x; case 2: void; default: void; };\n"
                         "union W switch (int k) { case 0: void; };\n")
        src = CppEmitter(m, u).source()
        self.assertIn('{2, {&velm_gen::xtd_void, 4, 0, "", 0}},', src)
        self.assertIn('xtd_U_arms, {&velm_gen::xtd_void, 4, 0, "", 0}};', src)
        self.assertIn('{0, {&velm_gen::xtd_void, 4, 0, "", 0}},', src)
        self.assertIn("xtd_W_arms, {nullptr, 0, 0, nullptr, 0}};", src)


class ForeignPrinterTest(unittest.TestCase):
    def test_types_of_units_without_printers_are_reported_as_text_or_bytes(self):
        d = tempfile.mkdtemp()
        with open(os.path.join(d, "NoPrint.idl"), "w") as fh:
            fh.write("option printers = false;\nenum K { k0 = 0 };\nstruct N { int a; };\n")
        with open(os.path.join(d, "User.idl"), "w") as fh:
            fh.write('import "NoPrint.idl";\nstruct R { K k; N n; N v[2]; N a<>; };\n')
        m = Model()
        u = m.load(os.path.join(d, "User.idl"), [IDL])
        src = CppEmitter(m, u).source()
        body = src[src.index("void xprint_R("):]
        self.assertNotIn("xprint_N", body)
        self.assertNotIn("xprint_K", body)
        self.assertIn('printer->print_enum("k", ::E2S_K(', body)
        self.assertIn('printer->print_bytes("n", b + offsetof(R, n), sizeof(::N));', body)
        self.assertIn("2u * sizeof(::N)", body)


class ZeroArmsTest(unittest.TestCase):
    def test_zero_arms_clears_the_arm_storage_and_leaves_the_discriminant(self):
        m, u = load_text("@zero_arms union U switch (int k) { case 1: int x; case 2: hyper y; };\n")
        src = CppEmitter(m, u).source()
        ctor = src[src.index("void U_ctor(U* p) {"):]
        ctor = ctor[:ctor.index("}\n")]
        self.assertIn("std::memset(b + 4, 0, sizeof(U) - 4);", ctor)
        self.assertNotIn("store", ctor)

    def test_zero_arms_applies_to_unions_only(self):
        with self.assertRaises(IdlError):
            load_text("@zero_arms struct R { int a; };\n")
class FieldNameTest(unittest.TestCase):
    def test_declaration_words_may_name_fields(self):
        _, u = load_text("@init(config = 1) struct R { int config; int set; bool oneway; };\n")
        fields = manifest.build(u)["types"][0]["fields"]
        self.assertEqual([f[0] for f in fields], ["config", "set", "oneway"])

    def test_type_words_still_cannot_name_fields(self):
        with self.assertRaises(IdlError):
            load_text("struct R { int string; };\n")


class ManifestTest(unittest.TestCase):
    def test_manifest_says_whether_copy_descriptors_exist(self):
        _, with_td = load_text("struct R { int a; };\n")
        _, without = load_text("option typedesc = false;\nstruct R { int a; };\n")
        self.assertTrue(manifest.build(with_td)["typedesc"])
        self.assertFalse(manifest.build(without)["typedesc"])


class MembersTest(unittest.TestCase):
    def test_members_annotation_includes_hand_written_operations_inside_the_record(self):
        m, u = load_text("@members struct R { int a; };\n"
                         "union V switch (int k) { case 1: int x; };\n")
        header = CppEmitter(m, u).header()
        r = header[header.index("struct R {"):]
        self.assertLess(r.index('#include "R.members.inc"'), r.index("};"))
        self.assertNotIn("V.members.inc", header)

    def test_members_takes_no_arguments(self):
        with self.assertRaises(IdlError):
            load_text("@members(x) struct R { int a; };\n")


if __name__ == "__main__":
    unittest.main()
