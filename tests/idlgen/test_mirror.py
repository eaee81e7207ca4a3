"""VelmAdmin's mirror of the configuration modules as the generator writes it."""

import os
import re
import unittest

from velmidl import mirror_emit
from velmidl.model import Model

HERE = os.path.dirname(os.path.abspath(__file__))
IDL = os.environ.get("VELM_IDL_DIR", os.path.join(HERE, "..", "..", "idl"))


def mirror_source(module):
    m = Model()
    u = m.load(os.path.join(IDL, f"KDB_{module}.idl"), [IDL])
    return mirror_emit.emit(m, u)[1]


def compared_fields(source, cls):
    """The members an Equals compares, in the order it compares them."""
    body = re.search(r"^bool %s::Equals\(const TKDBObject& other\) const \{\n(.*?)^\}" % re.escape(cls),
                     source, re.S | re.M).group(1)
    return re.findall(r"if \(!\(([A-Za-z_0-9]+)", body)


class EqualsOrderTest(unittest.TestCase):
    def test_records_compare_their_fields_in_wire_order(self):
        src = mirror_source("CallRouting")
        self.assertEqual(compared_fields(src, "TAccounting"),
                         ["assign_restr", "bind_restr", "acc_codes", "auth_promtp_type",
                          "code_promtp_type"])
        self.assertEqual(compared_fields(src, "TLocationCodecs_Base"),
                         ["inter_codec_pr", "intra_codec_pr", "inter_video_quality",
                          "intra_video_quality", "Base_exceptions"])
        # A list in the middle of the record is compared at its place, not last.
        itsp = compared_fields(src, "TITSP_Base")
        self.assertEqual(itsp[13:17], ["video_bandwidth", "servers", "registration", "from_source"])

    def test_slave_nodes_compare_the_id_then_the_four_configurations(self):
        src = mirror_source("Circuits")
        self.assertEqual(compared_fields(src, "TSlavePSTN_Base"),
                         ["slave_id", "Base_pcm", "Base_fxs", "Base_fxo", "Base_bri"])


if __name__ == "__main__":
    unittest.main()
