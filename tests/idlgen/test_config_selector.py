"""Records of a configuration module whose members are alternatives chosen by a selector."""

import os
import tempfile
import unittest

from velmidl import manifest
from velmidl.emit_cpp import CppEmitter
from velmidl.errors import IdlError
from velmidl.model import Model

HERE = os.path.dirname(os.path.abspath(__file__))
IDL = os.environ.get("VELM_IDL_DIR", os.path.join(HERE, "..", "..", "idl"))

HEAD = ('import "IPC_ChangeFlags.idl";\nimport "IPC_Transaction.idl";\nimport "IPC_KDBClient.idl";\n'
        '@module(0x70) @hash(0x12345678)\n')


def load_text(body):
    d = tempfile.mkdtemp()
    path = os.path.join(d, "T.idl")
    with open(path, "w") as fh:
        fh.write(HEAD + "config Demo {\n" + body + "\n};\n")
    m = Model()
    return m, m.load(path, [IDL])


GOOD = """
  enum TKind { xkNone = 0, xkNumber = 1, xkId = 2, xkPair = 3, xkNamed = 4 };
  struct TPair { TKind kind; int a; };
  struct TNamed { string name; };
  union TTarget switch (TKind type) {
    case xkNumber: int number;
    case xkId: DB_ID id;
    case xkPair: TPair pair;
    case xkNamed: TNamed named;
    default: void;
  };
  struct THop { TTarget target; bool on; };
  var THop hop;
"""


class SelectorRecordTest(unittest.TestCase):
    def test_members_are_change_flagged_and_the_selector_plain(self):
        m, u = load_text(GOOD)
        man = manifest.build(u)
        types = {t["name"]: t for t in man["types"]}
        t = types["Demo_TTarget"]
        self.assertEqual(t["kind"], "union")
        self.assertEqual(t["discriminant"], ["type", "Demo_TKind"])
        self.assertEqual(t["cases"], [[1, "number"], [2, "id"], [3, "pair"], [4, "named"]])
        self.assertEqual(t["default"], "void")  # other selectors carry nothing, no error
        arms = {f.name: f.type.decl.qname for f in m.symbols["Demo_TTarget"].arms()}
        self.assertEqual(arms, {"number": "X_intUnion", "id": "X_DB_IDUnion",
                                "pair": "X_Demo_TPair", "named": "X_Demo_TNamed"})
        # The selector is 4 bytes, then the largest member (X_Demo_TPair: flag, enum wrapper, int).
        self.assertEqual(t["size32"], 4 + 4 + 8 + 8)
        self.assertEqual(types["X_Demo_TTarget"]["size32"], 4 + t["size32"])
        # A field holding it is wrapped like any record of the module.
        self.assertEqual(types["Demo_THop"]["fields"][0][1], "X_Demo_TTarget")

    def test_exports_and_construction(self):
        m, u = load_text(GOOD)
        exports = set(manifest.build(u)["exports"])
        for name in ("Demo_TTarget", "X_Demo_TTarget"):
            for op in ("Construct", "Free", "Free_Clone"):
                self.assertIn(f"{name}_{op}", exports)
        src = CppEmitter(m, u).source()
        # The record's constructor zeroes the member storage and leaves the selector.
        self.assertTrue(m.symbols["Demo_TTarget"].zero_arms)
        self.assertIn("Demo_TTarget_Construct", src)

    def test_refused_forms(self):
        cases = [
            ("enum TKind { xa = 0 }; union TU switch (int type) { case 0: int a; default: void; };",
             "is an enumeration of module Demo"),
            ("enum TKind { xa = 0 }; union TU switch (TKind type) { case xa: int a<4>; };",
             "not an array"),
            ("enum TKind { xa = 0, xb = 1 }; union TU switch (TKind type) { case xa: int a; "
             "default: int b; };", "is void or absent"),
            ("enum TKind { xa = 0 }; union TU switch (TKind type) { case xa: int a; case 0: int b; };",
             "listed twice"),
            ("enum TKind { xa = 0 }; @zero union TU switch (TKind type) { case xa: int a; };",
             "takes no annotations but @subclassed"),
        ]
        for body, fragment in cases:
            with self.subTest(fragment=fragment):
                with self.assertRaises(IdlError) as e:
                    load_text(body + " struct TS { int x; }; var TS s;")
                self.assertIn(fragment, str(e.exception))

    def test_without_default_an_unlisted_selector_is_the_union_error(self):
        _, u = load_text("enum TKind { xa = 0, xb = 1 }; union TU switch (TKind type) { case xa: int a; };"
                         " struct TS { TU u; }; var TS s;")
        types = {t["name"]: t for t in manifest.build(u)["types"]}
        self.assertIsNone(types["Demo_TU"]["default"])


class RoutingAndCampaignUnitsTest(unittest.TestCase):
    """The 32-bit layout of the CallRouting and Occ units is the administration program's."""

    def build(self, unit):
        m = Model()
        return manifest.build(m.load(os.path.join(IDL, unit), [IDL]))

    def test_call_routing(self):
        man = self.build("KDB_CallRouting.idl")
        types = {t["name"]: t for t in man["types"]}
        route = types["CallRouting_TRoute"]
        self.assertEqual(route["cases"], [[2, "pcm_grp"], [3, "sip_server_id"], [7, "fxo_grp"],
                                          [8, "bri_grp"], [10, "velm_id"], [11, "sys_service_id"],
                                          [13, "grp"], [14, "location_id"], [22, "by_name"]])
        self.assertEqual(route["size32"], 4 + types["X_CallRouting_TSlaveGroup"]["size32"])
        exports = set(man["exports"])
        for owns_nothing in ("CallRouting_TSlaveGroup", "CallRouting_TVelmWrenFXSReference",
                             "CallRouting_TVelmWrenResidentDevRef", "CallRouting_TIPRange",
                             "CallRouting_TSpecialCodec"):
            self.assertNotIn(owns_nothing + "_Construct", exports)
            self.assertIn(owns_nothing + "_Free_Clone", exports)
            self.assertIn("X_" + owns_nothing + "_Construct", exports)
        self.assertIn("X_CallRouting_TSpecialSink_Free", exports)

    def test_occ(self):
        man = self.build("KDB_Occ.idl")
        types = {t["name"]: t for t in man["types"]}
        sizes = {"Occ_TCallResult": 16, "Occ_TCallResultVector": 12, "Occ_TCustomField": 32,
                 "Occ_TCallList": 24, "Occ_TImportColumnMatchRule": 21,
                 "Occ_TContactNumberImportMatchRule": 33, "Occ_TImportConversion": 68,
                 "Occ_TExportCustomFieldCond": 16, "Occ_TExportCondition": 32,
                 "Occ_TExportOutputColumn": 32, "Occ_TExportConversion": 56,
                 "Occ_TRecAutoRemoveOlderThan": 13, "Occ_TRecAutoRemoveCountExceeds": 21,
                 "Occ_TOnAnswered": 24, "Occ_TOnCallResult": 32, "Occ_TOnNotAnswered": 20,
                 "Occ_TCallProcessingRules": 52, "Occ_TSilentTime": 21, "Occ_TAutoImport": 90,
                 "Occ_TAutoExportOnProcessingFinish": 37, "Occ_TCampaign": 370,
                 "Occ_TCampaignVector": 12, "Occ_Update_Arg": 20}
        for name, size in sizes.items():
            self.assertEqual(types[name]["size32"], size, name)
        self.assertEqual(len(man["exports"]), 230)
        self.assertEqual(len(types), 78)
        for plain in ("Occ_TRecAutoRemoveOlderThan", "Occ_TRecAutoRemoveCountExceeds",
                      "Occ_TOnCallResult", "Occ_TSilentTime"):
            self.assertNotIn(plain + "_Construct", man["exports"])


if __name__ == "__main__":
    unittest.main()
