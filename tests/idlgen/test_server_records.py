"""Layout figures of the server-interface record units with 4-byte pointers (the manifest's
32-bit column), and what each unit exports."""

import os
import unittest

from velmidl import manifest
from velmidl.model import Model, field_offsets

IDL = os.environ.get("VELM_IDL_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "idl"))


def load(unit):
    m = Model()
    return m, m.load(os.path.join(IDL, unit + ".idl"), [IDL])


def man(unit):
    return manifest.build(load(unit)[1])


def offsets32(unit, record):
    m, _ = load(unit)
    return {f.name: off for f, off in field_offsets(m.symbols[record], 4)}


class PackedLayoutTest(unittest.TestCase):
    def test_odd_offsets_with_4_byte_pointers(self):
        self.assertEqual(offsets32("IPC_BackupDaemon", "IPC_BackupDaemon::XFTPAccount")["acc_name_"], 2)
        self.assertEqual(
            offsets32("IPC_BackupDaemon", "IPC_BackupDaemon::XBackupSchedule")["ftpDirectory_"], 22)

    def test_sizes32(self):
        want = {
            ("IPC_Presence_Types", "PresenceEventBody"): 16,
            ("IPC_Presence_Types", "PresenceEvent"): 28,
            ("IPC_Presence_Types", "ClientType_set"): 4,
            ("IPC_Call_Rec_Types", "CallRecProfile"): 4 + 8 + 3 * 4 + 8 + 8,
            ("IPC_BackupDaemon", "IPC_BackupDaemon::DbReplicationMasterResponse"): 136,
            ("IPC_AdminUI", "TAdminUINotification"): 29 * 8,
            ("IPC_CC_Types", "TOwnerID"): 16,
            ("IPC_ADS_Types", "t_ads_value"): 12,
            ("IPC_VM_SimpleServer", "vm_simple_server_message_info"): 21,
        }
        for (unit, name), size in want.items():
            with self.subTest(type=name):
                sizes = {t["name"]: t["size32"] for t in man(unit)["types"]}
                self.assertEqual(sizes[name], size)


class ExportsTest(unittest.TestCase):
    def test_array_element_records_export_nothing(self):
        exports = set(man("IPC_BackupDaemon")["exports"])
        for element in ("XNameValue", "XItem", "XTaskStatus", "XFTPAccount", "XFTPDirItem",
                        "XBackupSchedule"):
            self.assertFalse(any(e.startswith(f"IPC_BackupDaemon::{element}_") for e in exports))
        self.assertIn("IPC_BackupDaemon::XItemList_Construct", exports)
        self.assertNotIn("IPC_BackupDaemon::DbReplicationMasterResponse_Construct", exports)
        self.assertFalse(any("__E2S_" in e for e in exports))

    def test_call_center_types_export_only_texts(self):
        m = man("IPC_ACD_data")
        self.assertEqual(sorted(m["exports"]), ["__E2S_Acd_call_reason", "__E2S_Acd_cgi_flags",
                                                "__E2S_Acd_reason", "__E2S_Acd_result"])
        self.assertEqual(len(m["types"]), 7)

    def test_presence_records_have_no_constructor(self):
        m = man("IPC_Presence_Types")
        self.assertEqual(len(m["types"]), 10)
        self.assertEqual(len(m["enums"]), 6)
        self.assertFalse(any(e.endswith("_Construct") for e in m["exports"]))
        self.assertEqual(len(m["exports"]), 20 + 6)

    def test_file_area_enumerations(self):
        m = man("IPC_FileArea_Types")
        enums = {e["name"]: e["values"] for e in m["enums"]}
        self.assertEqual(len(enums["t_io_type"]), 52)
        self.assertEqual(enums["t_io_type"][51], ["IO_UNDEFINED", 51])
        self.assertEqual(len(enums["t_language"]), 114)
        self.assertEqual(enums["t_language"][-1], ["VELMLANG_SYSTEM_DEFAULT", 1000])


class CallControlEnumsTest(unittest.TestCase):
    def test_forty_eight_enumerations_each_with_its_text_export(self):
        m = man("IPC_CC_Types")
        self.assertEqual(len(m["enums"]), 48)
        texts = [e for e in m["exports"] if e.startswith("__E2S_")]
        self.assertEqual(len(texts), 48)
        msg = next(e for e in m["enums"] if e["name"] == "TCC_MsgType")["values"]
        self.assertEqual(msg[-1], ["SS_CUI_RESTORE_MEDIA", 109])
        self.assertEqual([v for _, v in msg], list(range(110)))



class MediaTypesTest(unittest.TestCase):
    def test_counts_sizes_and_exports(self):
        m = man("IPC_Media_Types")
        self.assertEqual((len(m["types"]), len(m["enums"]), len(m["exports"])), (22, 7, 60))
        sizes = {t["name"]: (t["size32"], t["size64"]) for t in m["types"]}
        want = {"t_media_addr": (6, 6), "t_media_addr_descr": (26, 26), "t_sip_half_key": (68, 68),
                "t_sip_media_descr": (32, 32), "t_sip_media": (64, 64), "srtp_media": (90, 90),
                "t_media": (124, 124), "t_media_ext": (99, 99), "t_media_create_req": (24, 24),
                "t_wav_descr": (4, 8), "t_wav_list": (12, 16)}
        for name, size in want.items():
            with self.subTest(type=name):
                self.assertEqual(sizes[name], size)
        constructed = sorted(e[:-len("_Construct")] for e in m["exports"] if e.endswith("_Construct"))
        self.assertEqual(constructed, sorted([
            "TVRRecordingType_set", "t_sip_half_key", "t_sip_key_descr", "t_sip_media_descr",
            "t_sip_media", "t_media_ext", "t_recording_info", "t_wav_descr", "t_wav_list"]))


if __name__ == "__main__":
    unittest.main()
