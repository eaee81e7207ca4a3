"""Figures of the data-archive, notification-service, operator, e-mail, messaging-gateway,
IP-switch, outbound-campaign, calibration, PSTN-board, script and session-control units: counts
of records, unions, enumerations and exports, sizes with 4-byte pointers, secrets and text
functions."""

import unittest

from unit_figures import check_counts, load, man


class PeripheryUnitsTest(unittest.TestCase):
    FIGURES = {
        # unit: (records, unions, enumerations, exports)
        "IPC_DA_Types": (5, 0, 3, 18),
        "IPC_DA_External": (9, 0, 3, 23),
        "IPC_Countries": (0, 0, 1, 1),
        "IPC_NTS_Types": (6, 0, 2, 13),
        "IPC_OCC_Types": (2, 0, 1, 6),
        "IPC_Operator_Types": (6, 0, 2, 20),
        "IPC_EmailServer": (10, 0, 1, 28),
        "IPC_EMPS_Types": (6, 0, 3, 20),
        "IPC_EMPSAdmin": (2, 0, 0, 5),
        "IPC_EMPSAdminListener": (4, 0, 0, 9),
        "IPC_IPSwitch": (7, 0, 1, 18),
        "IPC_OutbCampaignNotify": (24, 2, 10, 71),
        "IPC_OutbCampaign": (41, 0, 5, 103),
        "IPC_PSTN_resource": (3, 0, 2, 10),
        "IPC_Phone": (6, 0, 2, 14),
        "IPC_Script_Types": (6, 0, 0, 18),
        "IPC_SesCtrlTypes": (12, 2, 2, 35),
    }

    def test_counts(self):
        check_counts(self, self.FIGURES)

    def test_sizes32(self):
        want = {
            ("IPC_SesCtrlTypes", "TSESC_Message"): 8 + 4 + 16 + 4 + 4,
            ("IPC_OutbCampaignNotify", "outb_campaign_notify_progress"): 16 + 8 + 4 + 256,
            ("IPC_OutbCampaignNotify", "oc_notify_progress_body"): 4 + 53,
            ("IPC_IPSwitch", "t_dhcp_cfg"): 1 + 2 * (4 + 4 + 8 + 30),
            ("IPC_PSTN_resource", "t_pstn_system"): 12 + 16 * 4,
            ("IPC_PSTN_resource", "t_module_info_list"): 16 * (8 + 6 * 4),
            ("IPC_DA_External", "IPC_DA_External::t_da_get_rsp"): 16 + 8 + 13,
            ("IPC_Script_Types", "ScriptInfo"): 8 + 8 + 2 + 4 + 256 + 4,
            ("IPC_Phone", "IPC_Phone::TCalibrTask"): 4 + 8 + 4 + 4 + 4,
            ("IPC_Phone", "IPC_Phone::TGAResult"): 8 + 3 * 4 + 3 * 4 + 4,
        }
        for (unit, name), size in want.items():
            with self.subTest(type=name):
                sizes = {t["name"]: t["size32"] for t in man(unit)["types"]}
                self.assertEqual(sizes[name], size)

    def test_secret_fields(self):
        for unit, record, field in (("IPC_DA_External", "IPC_DA_External::t_da_login", "passwd"),
                                    ("IPC_EMPSAdmin", "IPC_EMPSAdmin::TUserLoginInfo", "Password"),
                                    ("IPC_EmailServer", "email_test_request", "password")):
            with self.subTest(record=record):
                m, _ = load(unit)
                f = next(f for f in m.symbols[record].fields if f.name == field)
                self.assertTrue(f.secret)

    def test_units_without_texts_or_printers(self):
        for unit in ("IPC_NTS_Types", "IPC_OCC_Types", "IPC_EmailServer", "IPC_IPSwitch",
                     "IPC_OutbCampaignNotify", "IPC_OutbCampaign", "IPC_Script_Types",
                     "IPC_SesCtrlTypes"):
            with self.subTest(unit=unit):
                self.assertFalse(any("__E2S_" in e for e in man(unit)["exports"]))
        for unit in ("IPC_NTS_Types", "IPC_OCC_Types", "IPC_EmailServer", "IPC_IPSwitch"):
            with self.subTest(unit=unit):
                self.assertFalse(load(unit)[1].printers)
        self.assertTrue(load("IPC_Operator_Types")[1].printers)

    def test_listener_module_and_logger_interfaces(self):
        (server,) = man("IPC_EMPSAdminListener")["servers"]
        self.assertEqual((server["name"], server["module"]), ("IPC_EMPSAdminListener", 0x6C))
        (listener,) = man("IPC_EMPSAdminListener")["interfaces"]
        self.assertEqual((listener["id"], listener["hash"]), (1, 0x2FD6DDA3))
        self.assertEqual([(m["name"], m["number"], m["oneway"]) for m in listener["members"]],
                         [("Services", 1, True), ("UserRegistrationDone", 2, True),
                          ("UserLoginDone", 3, True)])
        loggers = man("IPC_SIP2UI_DbgLog_Interfaces")["interfaces"]
        self.assertEqual([(i["module"], i["id"], i["hash"]) for i in loggers],
                         [(0xB4, 1, 0x96B12DF4), (0xB4, 2, 0x96B12DF4)])
        for i in loggers:
            self.assertEqual([(m["number"], m["oneway"], m["result"]) for m in i["members"]],
                             [(1, False, "bool"), (2, False, "bool"),
                              (3, False, "IPC_SIP2UI_DbgLog::t_sip_dbg_data")])


if __name__ == "__main__":
    unittest.main()
