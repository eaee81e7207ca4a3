"""Layout figures of the server-interface record units with 4-byte pointers (the manifest's
32-bit column), and what each unit exports."""

import unittest

from velmidl.model import field_offsets

from unit_figures import check_counts, load, man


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


class PrintersTest(unittest.TestCase):
    # The units whose records have field visitors, and those whose records have none.
    WITH = ("IPC_ACD_data", "IPC_AdminUI", "IPC_ADS_Types", "IPC_AUI2CG", "IPC_CAD_Types",
            "IPC_Call_Rec_Types", "IPC_CC_Types", "IPC_Presence_Types", "IPC_CdrSessionView",
            "IPC_SystemService", "IPC_Transaction", "IPC_ChangeFlags", "IPC_KDBClient",
            "IPC_SC_Applications", "IPC_URM_Types", "IPC_UserRights", "IPC_DBIdentity",
            "IPC_DBMgrBase", "IPC_DA_External", "IPC_DA_Types", "IPC_DBMgrResponse",
            "IPC_DBMgrGlobalTypes", "IPC_DeviceProfileLookup", "IPC_EMPSAdminListener",
            "IPC_File_List_io", "IPC_Operator_Types", "IPC_PwdChange", "IPC_RPM_Extract_Manager",
            "IPC_SIP2UI_DbgLog")
    WITHOUT = ("IPC_AdminConsole", "IPC_BackupDaemon", "IPC_Client_Types", "IPC_TTS_Mgr",
               "IPC_UI_DeviceStatus", "IPC_Update", "IPC_CompactFlash", "IPC_InterfaceVersion",
               "IPC_UpdateAgent", "IPC_UpdateInfo", "IPC_URM_Client", "IPC_URM_IMS",
               "IPC_LoginUser_server", "IPC_VM_Types", "IPC_CMGR_Types", "SWR", "IPC_EmailServer",
               "IPC_File_Info", "IPC_IPSwitch", "IPC_LED", "IPC_LogServer", "IPC_LogServer_SIP",
               "IPC_VelmGroups_Types", "IPC_NTS_Types", "IPC_OCC_Types")

    def test_which_units_print_their_records(self):
        for unit in self.WITH + self.WITHOUT:
            with self.subTest(unit=unit):
                self.assertEqual(load(unit)[1].printers, unit in self.WITH)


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

    def test_the_whole_type_set_and_its_exports(self):
        m = man("IPC_CC_Types")
        self.assertEqual(len(m["types"]), 158)
        self.assertEqual(len(m["exports"]), 158 * 2 + 126 + 48)
        names = {t["name"] for t in m["types"]}
        constructed = {e[:-len("_Construct")] for e in m["exports"] if e.endswith("_Construct")}
        without = {"TCC_RecordingPartyInfo", "TDLHandle", "TPI_WebchatRoomCall", "TFXSAddr",
                   "TCallInfo", "TFxoTestCallAddr", "TACDQServerAddr", "TVoiceServiceAddr",
                   "TOutbCampaignAddrCall", "TCallToMerge", "TVMEscalationAddrCall",
                   "TWebchatAddrCall", "TWebchatIntAddrCall", "TWebchatFwd2User", "TWebchatFwd2ACD",
                   "TWebchatFwd2Agent", "TPairedAddr", "TUserAddr", "TFullAddr", "TCC_ReconnectInd",
                   "TCC_CUI_SwitchMedia", "TCC_CUI_MediaAck", "TCC_LinkedNotify",
                   "TCC_TransferIndBodyVoiceMail", "TCC_TransferIndBody", "TCC_MergeInd",
                   "TCC_MergeAck", "TCC_3rdPartyCCAddr", "TCC_3rdCmdSel", "TCC_3rdPartyInfoBody",
                   "TCC_CommandBack", "TCC_MsgBody"}
        self.assertEqual(names - constructed, without)
        self.assertFalse(any(t["owns"] for t in m["types"]))


class ClientAndRegistrationUnitsTest(unittest.TestCase):
    FIGURES = {
        # unit: (records, unions, enumerations, exports)
        "IPC_Client_Types": (76, 6, 27, 204),
        "IPC_URM_Types": (15, 0, 6, 47),
        "IPC_URM_Client": (15, 1, 2, 32),
        "IPC_UserRights": (11, 0, 1, 33),
        "IPC_URM_IMS": (9, 0, 1, 17),
    }

    def test_counts(self):
        check_counts(self, self.FIGURES)

    def test_units_without_texts_export_none(self):
        for unit in ("IPC_Client_Types", "IPC_URM_Client", "IPC_URM_IMS"):
            with self.subTest(unit=unit):
                self.assertFalse(any("__E2S_" in e for e in man(unit)["exports"]))

    def test_records_without_exports_and_namespaced_exports(self):
        exports = set(man("IPC_URM_Client")["exports"])
        for name in ("BindDeviceStringID", "BindDeviceID", "TUserPresenceList", "T_MV_VelmG_CallHeader"):
            self.assertFalse(any(e.startswith(name + "_") for e in exports), name)
        self.assertIn("IPC_URM_Client::BindToContact_Construct", exports)
        self.assertIn("IPC_URM::UpdDeviceReject_Free_Clone", set(man("IPC_URM_Types")["exports"]))

    def test_sizes32(self):
        want = {
            ("IPC_URM_Client", "BindDeviceID"): 36,
            ("IPC_Client_Types", "t_logged_in_services"): 5 + 16 * 24,
            ("IPC_Client_Types", "t_bind_info"): 4 + 288,
            ("IPC_URM_Types", "Authentication_Info"): 4 + 4 + 48,
            ("IPC_UserRights", "UserRight"): 8,
        }
        for (unit, name), size in want.items():
            with self.subTest(type=name):
                sizes = {t["name"]: t["size32"] for t in man(unit)["types"]}
                self.assertEqual(sizes[name], size)

    def test_secret_fields(self):
        for unit, record, field in (("IPC_UserRights", "UserProfileInfo", "VM_Default_Password"),
                                    ("IPC_UserRights", "DBN_UserProfile", "Default_Password"),
                                    ("IPC_URM_Types", "Authentication_Info", "Password"),
                                    ("IPC_Client_Types", "TLoginServerReq", "Password")):
            with self.subTest(record=record):
                m, _ = load(unit)
                f = next(f for f in m.symbols[record].fields if f.name == field)
                self.assertTrue(f.secret)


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


class ConferenceTypesTest(unittest.TestCase):
    def test_counts_sizes_and_no_texts(self):
        m = man("IPC_CMGR_Types")
        self.assertEqual((len(m["types"]), len(m["enums"]), len(m["exports"])), (31, 6, 84))
        self.assertFalse(any("E2S" in e for e in m["exports"]))
        sizes = {t["name"]: (t["size32"], t["size64"]) for t in m["types"]}
        want = {"TConferenceID": (14, 14), "TConferenceInfo": (54, 66),
                "TCallParticipantInfo": (116, 116), "TConferenceReturnDestination": (12, 12),
                "TConferenceMutingID": (12, 12), "TCMGRuserAddrID": (25, 25),
                "TConferencePortion": (16, 20), "TAddChatGroupParticipants": (44, 52)}
        for name, size in want.items():
            with self.subTest(type=name):
                self.assertEqual(sizes[name], size)
        free_only = {e[:-len("_Free")] for e in m["exports"] if e.endswith("_Free")} - \
            {e[:-len("_Construct")] for e in m["exports"] if e.endswith("_Construct")}
        self.assertEqual(free_only, {
            "TConferenceID", "TCallParticipantInfo", "TGetConferenceInfoAsync",
            "TConferenceStatus", "TParticipantRequestAsync", "TCMGRcallID", "TCleanConference",
            "TConferenceMutingID", "TCMGRuserAddrID"})


class LogServerTypesTest(unittest.TestCase):
    def test_counts_sizes_and_namespaces(self):
        log, sip = man("IPC_LogServer"), man("IPC_LogServer_SIP")
        self.assertEqual((len(log["types"]), len(log["enums"]), len(log["exports"])), (9, 0, 19))
        self.assertEqual((len(sip["types"]), len(sip["enums"]), len(sip["exports"])), (5, 2, 14))
        self.assertTrue(all(e.startswith("IPC_LogServer::") for e in log["exports"]))
        self.assertFalse(any("::" in e for e in sip["exports"]))
        self.assertNotIn("IPC_LogServer::LogEventTypeRecord_Free", log["exports"])
        self.assertNotIn("IPC_LogServer::IntegerSettingRecord_Free", log["exports"])
        sizes = {t["name"]: (t["size32"], t["size64"]) for t in log["types"] + sip["types"]}
        want = {"IPC_LogServer::LogEventRecord": (20, 24),
                "IPC_LogServer::HardwareMonitorsRecord": (152, 152),
                "IPC_LogServer::HardwareMonitorsArrayRecord": (16, 24),
                "SIPStatisticsRecord": (56, 56), "TServerInfo": (17, 21),
                "ITSP_StatisticsRecord": (48, 68)}
        for name, size in want.items():
            with self.subTest(type=name):
                self.assertEqual(sizes[name], size)

    def test_interface_declares_48_before_45(self):
        m, u = load("IPC_LogServer")
        iface = m.symbols["IPC_LogServer::LogServer"]
        numbers = [op.number for op in iface.members]
        self.assertEqual(len(numbers), 23)
        self.assertEqual(numbers[14:18], [43, 48, 45, 46])
        self.assertEqual(sorted(op.number for op in iface.members if op.oneway),
                         [1, 41, 42, 43, 45, 47, 48, 50, 52])

if __name__ == "__main__":
    unittest.main()
