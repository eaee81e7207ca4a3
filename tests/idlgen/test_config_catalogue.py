"""The configuration catalogue and what the generator derives from it for every module."""

import glob
import os
import tempfile
import unittest

from velmidl import catalogue, config_emit, manifest
from velmidl.emit_cpp import CppEmitter
from velmidl.errors import IdlError
from velmidl.model import Model

HERE = os.path.dirname(os.path.abspath(__file__))
IDL = os.environ.get("VELM_IDL_DIR", os.path.join(HERE, "..", "..", "idl"))

TABLE_COUNTS = {
    "Acd": 1, "CallRouting": 12, "Cas": 18, "Circuits": 5, "ConfServerSettings": 3, "Isdn": 8,
    "MfR2": 6, "VelmGroups": 4, "VelmSlaves": 2, "Network": 1, "Occ": 3, "Settings": 25,
    "SipProfiles": 2, "SPMDb": 26, "Webchat": 1,
}


def load(path):
    m = Model()
    return m.load(path, [IDL])


def load_text(text):
    d = tempfile.mkdtemp()
    path = os.path.join(d, "T.idl")
    with open(path, "w") as fh:
        fh.write(text)
    return load(path)


class CatalogueTest(unittest.TestCase):
    def test_modules_numbers_hashes_and_table_counts(self):
        self.assertEqual([m.name for m in catalogue.MODULES], list(TABLE_COUNTS))
        self.assertEqual({m.name: len(m.tables) for m in catalogue.MODULES}, TABLE_COUNTS)
        self.assertEqual(sum(TABLE_COUNTS.values()), 117)
        cases = [  # module, number, publisher hash, change hash, served
            ("Acd", 0x18, 0x3267EC72, 0x0284C18C, True),
            ("CallRouting", 0x15, 0x2AD4C1EC, 0xDF55F3E5, True),
            ("Occ", 0x44, 0xA571110E, 0xB297ADC3, False),
            ("Settings", 0x16, 0xF479C0CA, 0x6A2F2252, True),
            ("SPMDb", 0x38, 0x9BCB21A4, 0x67B50A5A, True),
            ("Webchat", 0x45, 0x8F1ABE92, 0x743047E0, False),
        ]
        for name, number, ph, ch, served in cases:
            m = catalogue.module(name)
            self.assertEqual((m.number, m.publisher_hash, m.change_hash, m.served),
                             (number, ph, ch, served), name)
        self.assertEqual(sum(m.served for m in catalogue.MODULES), 13)
        for m in catalogue.MODULES:
            self.assertEqual(m.member_count, len(m.tables) + 3, m.name)

    def test_call_ids_and_member_numbers(self):
        settings = catalogue.module("Settings")
        self.assertEqual(settings.tables[24].name, "cluster")
        self.assertEqual(settings.call_id(25), 0x16020019)
        self.assertEqual(settings.call_id(settings.update_member), 0x1602001A)
        spm = catalogue.module("SPMDb")
        self.assertEqual(spm.call_id(8), 0x38020008)
        self.assertEqual(spm.update_member, 27)
        self.assertEqual(catalogue.module("Acd").update_member, 2)
        cr = catalogue.module("CallRouting")
        self.assertEqual([(n, t.name) for n, t in cr.read_members if t.record == "TDialPlan"],
                         [(4, "dial_plan"), (11, "special_dial_plan")])

    def test_change_tables_of_spmdb(self):
        spm = catalogue.module("SPMDb")
        changes = [i for i, t in enumerate(spm.tables) if t.change_list]
        self.assertEqual(changes, list(range(7, 24)) + [25])
        t7 = spm.tables[7]
        self.assertEqual(t7.enumerator("SPMDb"), "inst_SPMDb_TStatistics_changes_")
        self.assertEqual(t7.arm("SPMDb"), "SPMDb_TStatistics_changes__val")
        self.assertEqual(t7.value_type("SPMDb"), "SPMDb_TStatistics_changes_")
        self.assertEqual(spm.tables[24].value_type("SPMDb"), "X_SPMDb_TIDSConfig")

    def test_catalogue_header_lists_every_module(self):
        text = config_emit.catalogue_header({"Acd"})
        self.assertIn('{"Settings", 0x16, 0xf479c0cau, 0x6a2f2252u, true, false, 25,', text)
        self.assertIn('{"Acd", 0x18, 0x3267ec72u, 0x0284c18cu, true, true, 1,', text)
        self.assertIn("#define VELM_CONFIG_RECORD_MODULES(X) X(Acd)", text)


class GeneratedModulesTest(unittest.TestCase):
    """Every record unit in idl/ agrees with the catalogue."""

    def units(self):
        paths = sorted(glob.glob(os.path.join(IDL, "KDB_*.idl")))
        self.assertTrue(paths)
        return paths

    def test_manifest_matches_the_catalogue(self):
        for path in self.units():
            with self.subTest(unit=os.path.basename(path)):
                u = load(path)
                man = manifest.build(u)
                cfg = man["config"]
                cat = catalogue.module(cfg["module"])
                M = cat.name
                self.assertEqual(os.path.basename(path), f"KDB_{M}.idl")
                self.assertEqual((cfg["number"], cfg["publisher_hash"], cfg["change_hash"]),
                                 (cat.number, cat.publisher_hash, cat.change_hash))
                self.assertEqual([t["name"] for t in cfg["tables"]], [t.name for t in cat.tables])
                ifaces = {i["name"]: i for i in man["interfaces"]}
                pub = ifaces[f"IPC__{M}_Publisher::{M}_Write"]
                self.assertEqual((pub["module"], pub["id"], pub["hash"], pub["member_count"]),
                                 (cat.number, 2, cat.publisher_hash, len(cat.tables) + 3))
                for k, t in enumerate(cat.tables):
                    mem = pub["members"][k]
                    self.assertEqual(mem["call_id"], (cat.number << 24) | 0x20000 | (k + 1))
                    self.assertEqual(mem["arg"], "KDB_ClientTicket")
                    self.assertEqual(mem["result"], t.value_type(M))
                for k in range(3):
                    mem = pub["members"][len(cat.tables) + k]
                    self.assertEqual(mem["number"], len(cat.tables) + 1 + k)
                    self.assertEqual(mem["arg"], f"{M}_Update_ArgList")
                    self.assertFalse(mem["oneway"])
                upd = ifaces[f"IPC__{M}_Update::Update"]
                self.assertEqual((upd["hash"], upd["members"][0]["call_id"]),
                                 (cat.change_hash, (cat.number << 24) | 0x010101))
                enums = {e["name"]: e for e in man["enums"]}
                self.assertEqual(enums[f"{M}_Instances"]["values"],
                                 [[t.enumerator(M), i] for i, t in enumerate(cat.tables)])
                types = {t["name"]: t for t in man["types"]}
                arg = types[f"{M}_Update_Arg"]
                self.assertEqual([c[1] for c in arg["cases"]], [t.arm(M) for t in cat.tables])
                self.assertIsNone(arg["default"])  # any other variable is the union error
                # Webchat's update argument is built like a plain record: no constructor export.
                self.assertEqual(f"{M}_Update_Arg_Construct" in man["exports"], M != "Webchat")
                self.assertIn(f"{M}_Update_Arg_Free", man["exports"])
                self.assertEqual(types[f"{M}_Update_ArgList"]["size32"], 18)
                biggest = max(types[t.value_type(M)]["size32"] for t in cat.tables)
                self.assertEqual(arg["size32"], 4 + biggest)
                self.assertEqual(man["library_exports"],
                                 [f"KDB_{M}Get_{t.name}" for t in cat.tables] + [f"KDB_{M}Update"])

    def test_change_stub_and_null_construct_report_by_module(self):
        """Each unit's change notice is served by `<M>_RunUpdate_stub`; the units of the first
        five modules report a null record to `_Construct` against the base library's source, the
        others against XRPC.h."""
        first = {"Acd", "CallRouting", "Cas", "Circuits", "ConfServerSettings"}
        long_file = '"..\\\\..\\\\..\\\\_COMMON\\\\lib\\\\XRPC\\\\Src\\\\XRPC"'
        for path in self.units():
            u = load(path)
            M = manifest.build(u)["config"]["module"]
            with self.subTest(module=M):
                src = CppEmitter(Model(), u).source()
                self.assertIn(f"static void {M}_RunUpdate_stub(XRPC_Server_Context* ctx, "
                              "XRPC_Interface* servant) {", src)
                self.assertIn(f'{{{M}_RunUpdate_stub, XRPC_MEMBER_ONEWAY, "RunUpdate"}}', src)
                want = long_file if M in first else '"XRPC.h"'
                checks = [l.strip() for l in src.splitlines() if "ESL_assert_failed(" in l]
                self.assertTrue(checks)
                self.assertEqual(set(checks), {f'if (ESL_assert_failed({want}, 91, "p")) ESL_debug_break();'})

    def test_printers_and_texts_by_module(self):
        """Settings has neither field printers nor enumeration texts; SPMDb has both."""
        settings, spm = load(os.path.join(IDL, "KDB_Settings.idl")), load(os.path.join(IDL, "KDB_SPMDb.idl"))
        self.assertFalse(settings.printers)
        self.assertNotIn("void xprint_", CppEmitter(Model(), settings).source())
        self.assertFalse(any(e["e2s"] for e in manifest.build(settings)["enums"]))
        self.assertTrue(spm.printers)
        self.assertTrue(all(e["e2s"] for e in manifest.build(spm)["enums"]))

    def test_thirty_two_bit_sizes(self):
        cases = [  # type, 32-bit size
            ("VelmGroups_Update_Arg", 104), ("X_VelmGroups_TVelmGroupLocalData", 100),
            ("Network_Update_Arg", 49), ("X_Network_RTP_SBC_Config", 45),
            ("SipProfiles_Update_Arg", 20), ("Webchat_Update_Arg", 37),
            ("Isdn_Update_Arg", 20), ("X_Isdn_TIsdnProfile", 128), ("MfR2_Update_Arg", 20),
            ("X_Acd_TCommonActionType", 8), ("X_Acd_TACDConfig_groups", 12),
            ("Settings_Update_Arg", 261), ("X_Settings_TSIPSettings", 257),
            ("Settings_TVelmWrenSIPSettings", 53), ("X_Settings_TRTPSettings", 75),
            ("Settings_TSyslogGUISettings", 165), ("X_Settings_TSyslogGUISettings_ForegroundColors", 68),
            ("Settings_TArchiveSettings_objects", 175), ("X_Settings_TArchiveSettings", 191),
            ("X_Settings_TEMailSettings", 73), ("X_Settings_TEMPSSettings", 83),
            ("Settings_TLDAPClientSyncContract", 98), ("X_Settings_TLDAPClientSettings", 134),
            ("X_Settings_TTimeouts", 85), ("X_Settings_TProxyConfig", 125),
            ("X_Settings_TMiscellany", 138), ("X_Settings_TWebSettings", 100),
            ("Settings_TClusterWhiteList_members", 40), ("X_Settings_TClusterWhiteList", 48),
            ("SPMDb_Update_Arg", 108), ("SPMDb_Update_ArgList", 18), ("X_SPMDb_TSPMConfig", 27),
            ("SPMDb_TStatistics", 264), ("X_SPMDb_TSPMStat_Counters", 228),
            ("SPMDb_TFwRuleKey", 101), ("SPMDb_TFwService", 73), ("SPMDb_TFwIP", 379),
            ("X_SPMDb_TProtocolIP", 299), ("X_SPMDb_TFwAct", 89), ("SPMDb_TFwRule", 717),
            ("SPMDb_TFwChain", 200), ("SPMDb_TFwIfaceConfig", 124), ("SPMDb_TNode", 108),
            ("SPMDb_TProtocol", 331), ("SPMDb_THost", 58), ("SPMDb_TXBound", 174),
            ("X_SPMDb_TIDSConfig_IntrusionMode", 64), ("X_SPMDb_TIDSConfig", 104),
            ("SPMDb_TIntrusion", 108), ("SPMDb_TIntrusion_changes_", 8),
        ]
        sizes = {}
        for path in self.units():
            for t in manifest.build(load(path))["types"]:
                sizes[t["name"]] = t["size32"]
        for name, size in cases:
            if name in sizes:
                self.assertEqual(sizes[name], size, name)


class ModuleFormsTest(unittest.TestCase):
    """What Settings and SPMDb need beyond the common frame."""

    def manifest(self, name):
        return manifest.build(load(os.path.join(IDL, f"KDB_{name}.idl")))

    def test_rows_carry_their_operation_without_flag(self):
        man = self.manifest("SPMDb")
        types = {t["name"]: t for t in man["types"]}
        self.assertEqual(types["SPMDb_TStatistics"]["fields"][-1], ["_ctrl_", "KDBRecordCtrl"])
        self.assertEqual(types["SPMDb_TFwService_changes_"]["fields"][0][0], "chlist")
        self.assertNotIn("SPMDb_TStatistics_Construct", man["exports"])
        self.assertIn("SPMDb_TFwRule_Construct", man["exports"])

    def test_enumerator_texts_of_a_module(self):
        spm = self.manifest("SPMDb")
        texts = [e for e in spm["exports"] if e.startswith("__E2S_")]
        self.assertEqual(len(texts), 36)
        self.assertIn("__E2S_SPMDb_Instances", texts)
        self.assertEqual([e for e in self.manifest("Webchat")["exports"] if e.startswith("__E2S_")],
                         ["__E2S_Webchat_Instances"])
        self.assertFalse([e for e in self.manifest("Settings")["exports"] if e.startswith("__E2S_")])

    def test_fixed_vector_named_members(self):
        # The vector's record `<T>_members` has the descriptor name the member table would have.
        d = tempfile.mkdtemp()
        path = os.path.join(d, "T.idl")
        with open(path, "w") as fh:
            fh.write(DerivationErrorsTest.HEAD + "config Webchat { struct TSys { int members[2]; }; };")
        m = Model()
        u = m.load(path, [IDL])
        src = CppEmitter(m, u).source()
        self.assertIn("const XRPC_Type_Desc xtd_Webchat_TSys_members = ", src)
        self.assertIn("static const XRPC_Member_Desc xtm_Webchat_TSys[] = {", src)
        self.assertIn("static const XRPC_Member_Desc xtd_Webchat_TSys_members_members[] = {", src)


class DerivationErrorsTest(unittest.TestCase):
    HEAD = 'import "IPC_ChangeFlags.idl";\nimport "IPC_Transaction.idl";\nimport "IPC_KDBClient.idl";\n'

    def test_catalogue_module_needs_its_records(self):
        with self.assertRaises(IdlError) as e:
            load_text(self.HEAD + "config Webchat { struct TOther { int a; }; };")
        self.assertIn("unknown type 'TSys'", str(e.exception))

    def test_written_variables_and_numbers_must_agree(self):
        with self.assertRaises(IdlError) as e:
            load_text(self.HEAD + "config Webchat { struct TSys { int a; }; var TSys other; };")
        self.assertIn("differ from the catalogue", str(e.exception))
        with self.assertRaises(IdlError) as e:
            load_text(self.HEAD + "@module(0x46) config Webchat { struct TSys { int a; }; };")
        self.assertIn("the catalogue says 0x45", str(e.exception))

    def test_derived_module_without_annotations(self):
        u = load_text(self.HEAD + "config Webchat { struct TSys { bool enabled; int n; }; };")
        man = manifest.build(u)
        self.assertEqual(man["config"]["tables"][0]["call_id"], 0x45020001)
        self.assertIn("X_Webchat_TSys_Free", man["exports"])
        self.assertNotIn("Webchat_TSys_Construct", man["exports"])
        self.assertIn("Webchat_Update_Arg_Construct", man["exports"])  # the frame's rule

    def test_plain_update_argument_has_no_construct(self):
        u = load_text(self.HEAD + "@plain_update config Webchat { struct TSys { bool enabled; int n; }; };")
        exports = manifest.build(u)["exports"]
        for name in ("Webchat_Update_Arg_Free", "Webchat_Update_Arg_Free_Clone", "Webchat_Update_ArgList_Construct"):
            self.assertIn(name, exports)
        self.assertNotIn("Webchat_Update_Arg_Construct", exports)
        # A variable that owns memory needs the constructor.
        with self.assertRaises(IdlError) as e:
            load_text(self.HEAD + "@plain_update config Webchat { struct TSys { string name; }; };")
        self.assertIn("owns memory", str(e.exception))


if __name__ == "__main__":
    unittest.main()
