"""The configuration modules of the system's configuration database: each module's number, its
tables in order (table name, the module type of the table's record, whether the table travels as
a list of record changes) and the hashes of its publisher and change interfaces.

This list is the one source for the records' variables, the read and update clients, the
publisher server tables, the change listeners and the tests that check them. It is plain data so
that other emitters can walk it as well.
"""

import dataclasses
from dataclasses import dataclass, field


@dataclass(frozen=True)
class Table:
    name: str
    record: str               # module type without the module prefix, e.g. "TACDConfig"
    change_list: bool = False  # the value is `<M>_<record>_changes_` {chlist<>} of records

    def enumerator(self, module):
        return f"inst_{module}_{self.record}_changes_" if self.change_list else f"inst_{module}_{self.name}"

    def arm(self, module):
        return f"{module}_{self.record}_changes__val" if self.change_list else f"{self.name}_val"

    def value_type(self, module):
        """The type a read fills and the update arm holds."""
        return f"{module}_{self.record}_changes_" if self.change_list else f"X_{module}_{self.record}"


@dataclass(frozen=True)
class Module:
    name: str
    number: int
    publisher_hash: int
    change_hash: int
    served: bool              # the library registers the change listener
    tables: list = field(default_factory=list)
    # VelmAdmin's mirror: the generated module class is `T<M>ModuleBase` under a hand-written one.
    mirror_module_base: bool = False
    # The file that a `_Construct` given a null record names in its assertion report (line 91).
    construct_check_file: str = "XRPC.h"

    PUBLISHER_INTERFACE = 2   # interface number of `<M>_Write` in `IPC__<M>_Publisher`
    CHANGE_INTERFACE = 1      # interface number of `Update` in `IPC__<M>_Update`

    @property
    def read_members(self):
        """(member number, table) of every read, members 1..N."""
        return [(i + 1, t) for i, t in enumerate(self.tables)]

    @property
    def update_member(self):
        return len(self.tables) + 1

    @property
    def member_count(self):
        return len(self.tables) + 3

    def call_id(self, member):
        return (self.number << 24) | (self.PUBLISHER_INTERFACE << 16) | member


MODULES = [
    Module('Acd', 0x18, publisher_hash=0x3267EC72, change_hash=0x0284C18C, served=True, tables=[
        Table('acd_groups', 'TACDConfig'),
    ]),
    Module('CallRouting', 0x15, publisher_hash=0x2AD4C1EC, change_hash=0xDF55F3E5, served=True, mirror_module_base=True, tables=[
        Table('itsp', 'TITSPConfig'),
        Table('codec_profiles', 'TCodecProfilesConfig'),
        Table('ip_pipes', 'TIPPipeConfig'),
        Table('dial_plan', 'TDialPlan'),
        Table('outside', 'TOutsideDialPlan'),
        Table('locations', 'TLocations'),
        Table('loc_codecs', 'TLocationCodecs'),
        Table('accounting', 'TAccounting'),
        Table('velmwren_dp', 'TVelmWrenDialPlan'),
        Table('slave_cr', 'TSlavesCallRouting'),
        Table('special_dial_plan', 'TDialPlan'),
        Table('dial_misc', 'TMiscSettings'),
    ]),
    Module('Cas', 0x1B, publisher_hash=0x0FFBF732, change_hash=0x85430EA1, served=True, tables=[
        Table('CasDefProtList', 'TCasDefProtList'),
        Table('CasUsrProtList', 'TCasUsrProtList'),
        Table('CasDefFsmList', 'TCasDefFsmList'),
        Table('CasUsrFsmList', 'TCasUsrFsmList'),
        Table('CasDefPrfList', 'TCasDefPrfList'),
        Table('CasUsrPrfList', 'TCasUsrPrfList'),
        Table('FxsDefProtList', 'TFxsDefProtList'),
        Table('FxsUsrProtList', 'TFxsUsrProtList'),
        Table('FxsDefFsmList', 'TFxsDefFsmList'),
        Table('FxsUsrFsmList', 'TFxsUsrFsmList'),
        Table('FxsDefPrfList', 'TFxsDefPrfList'),
        Table('FxsUsrPrfList', 'TFxsUsrPrfList'),
        Table('FxoDefProtList', 'TFxoDefProtList'),
        Table('FxoUsrProtList', 'TFxoUsrProtList'),
        Table('FxoDefFsmList', 'TFxoDefFsmList'),
        Table('FxoUsrFsmList', 'TFxoUsrFsmList'),
        Table('FxoDefPrfList', 'TFxoDefPrfList'),
        Table('FxoUsrPrfList', 'TFxoUsrPrfList'),
    ]),
    Module('Circuits', 0x13, publisher_hash=0x9AC2CB7A, change_hash=0xAE1BB161, served=True, mirror_module_base=True, tables=[
        Table('PCM', 'PCMConfRec'),
        Table('fxs', 't_fxs_config'),
        Table('fxo', 't_fxo_config'),
        Table('bri', 't_bri_st_config'),
        Table('slave_pstn', 'TSlavesPSTNConfig'),
    ]),
    Module('ConfServerSettings', 0x24, publisher_hash=0x8818D4EE, change_hash=0xE1781C76, served=True, tables=[
        Table('def_conf_server_param', 'TDefConfServerParams'),
        Table('conf_servers', 'ConfServers'),
        Table('conf_constants', 'ConfServerConstants'),
    ]),
    Module('Isdn', 0x1C, publisher_hash=0x0B1233B6, change_hash=0xA54FFA2A, served=True, tables=[
        Table('PriDefProtList', 'TPriDefProtList'),
        Table('PriUsrProtList', 'TPriUsrProtList'),
        Table('PriDefPrfList', 'TPriDefPrfList'),
        Table('PriUsrPrfList', 'TPriUsrPrfList'),
        Table('BriDefProtList', 'TBriDefProtList'),
        Table('BriUsrProtList', 'TBriUsrProtList'),
        Table('BriDefPrfList', 'TBriDefPrfList'),
        Table('BriUsrPrfList', 'TBriUsrPrfList'),
    ]),
    Module('MfR2', 0x1E, publisher_hash=0xBED89104, change_hash=0xA346E251, served=True, tables=[
        Table('MFR2DefProtList', 'TMFR2DefProtList'),
        Table('MFR2UsrProtList', 'TMFR2UsrProtList'),
        Table('R2DefDialerList', 'TR2DefDialerList'),
        Table('R2UsrDialerList', 'TR2UsrDialerList'),
        Table('R2DefPrfList', 'TR2DefPrfList'),
        Table('R2UsrPrfList', 'TR2UsrPrfList'),
    ]),
    Module('VelmGroups', 0x14, publisher_hash=0xD8D26F20, change_hash=0x312EB05B, served=True, mirror_module_base=True, tables=[
        Table('local', 'TVelmGroupLocalData'),
        Table('local_global', 'TVelmGroupLocalGlobalData'),
        Table('group', 'TVelmGroup'),
        Table('config', 'TVelmGroupConfig'),
    ]),
    Module('VelmSlaves', 0x1A, publisher_hash=0x3E8A0A58, change_hash=0xB914E1BC, served=True, mirror_module_base=True, tables=[
        Table('master', 'TVelmMaster'),
        Table('slave', 'TSlaveConfig'),
    ]),
    Module('Network', 0x19, publisher_hash=0xD6C7FAB2, change_hash=0x8641FD86, served=True, tables=[
        Table('sbc', 'RTP_SBC_Config'),
    ]),
    Module('Occ', 0x44, publisher_hash=0xA571110E, change_hash=0xB297ADC3, served=False, tables=[
        Table('CallResults', 'TCallResultVector'),
        Table('CallLists', 'TCallListVector'),
        Table('Campaigns', 'TCampaignVector'),
    ]),
    Module('Settings', 0x16, publisher_hash=0xF479C0CA, change_hash=0x6A2F2252, served=True, tables=[
        Table('sip', 'TSIPSettings'),
        Table('syslog', 'TSyslogSettings'),
        Table('syslog_gui', 'TSyslogGUISettings'),
        Table('company_addr', 'TCompanyAddress'),
        Table('local_settings', 'TLocalSettings'),
        Table('tftp', 'TTFTPSetup'),
        Table('rtp', 'TRTPSettings'),
        Table('old_outside', 'TOldOutsideDialPlan'),
        Table('timeouts', 'TTimeouts'),
        Table('misc', 'TMiscellany'),
        Table('archive', 'TArchiveSettings'),
        Table('vmnotification', 'TVMNotificationSettings'),
        Table('fax', 'TFaxSettings'),
        Table('exchange', 'TMSExchangeSettings'),
        Table('emps', 'TEMPSSettings'),
        Table('group_pickup', 'TGroupPickupSettings'),
        Table('proxy', 'TProxyConfig'),
        Table('fax_cover', 'TFaxCoverSettings'),
        Table('cdr', 'TCDRSettings'),
        Table('csta_accounts', 'TCSTServerAccounts'),
        Table('vmescalation', 'TVMEscalationSettings'),
        Table('ldap_client', 'TLDAPClientSettings'),
        Table('web', 'TWebSettings'),
        Table('apcupsd', 'TAPCUPSSettings'),
        Table('cluster', 'TClusterWhiteList'),
    ]),
    Module('SipProfiles', 0x1D, publisher_hash=0x2932514C, change_hash=0xE7103403, served=True, tables=[
        Table('def_profiles', 'TDefaultSIPProfiles'),
        Table('user_profiles', 'TUserSIPProfiles'),
    ]),
    Module('SPMDb', 0x38, publisher_hash=0x9BCB21A4, change_hash=0x67B50A5A, served=True, tables=[
        Table('FwServicesFileInfo', 'TFwServicesFileInfo'),
        Table('IPTablesFileInfo', 'TIPTablesFileInfo'),
        Table('SPMTreeFileInfo', 'TSPMTreeFileInfo'),
        Table('IDSFileInfo', 'TIDSFileInfo'),
        Table('SPMStatFileInfo', 'TSPMStatFileInfo'),
        Table('SPMDbInfoEx', 'TSPMDbInfoEx'),
        Table('SPMConfig', 'TSPMConfig'),
        Table('TStatistics', 'TStatistics', change_list=True),
        Table('TFwService', 'TFwService', change_list=True),
        Table('TFwRule', 'TFwRule', change_list=True),
        Table('TFwChain', 'TFwChain', change_list=True),
        Table('TFwIfaceConfig', 'TFwIfaceConfig', change_list=True),
        Table('TFwIface', 'TFwIface', change_list=True),
        Table('TITTable', 'TITTable', change_list=True),
        Table('TITUpdate', 'TITUpdate', change_list=True),
        Table('TNode', 'TNode', change_list=True),
        Table('TNodeInfo', 'TNodeInfo', change_list=True),
        Table('TService', 'TService', change_list=True),
        Table('TProtocol', 'TProtocol', change_list=True),
        Table('TIface', 'TIface', change_list=True),
        Table('TNetwork', 'TNetwork', change_list=True),
        Table('THostGroup', 'THostGroup', change_list=True),
        Table('THost', 'THost', change_list=True),
        Table('TXBound', 'TXBound', change_list=True),
        Table('IDSConfig', 'TIDSConfig'),
        Table('TIntrusion', 'TIntrusion', change_list=True),
    ]),
    Module('Webchat', 0x45, publisher_hash=0x8F1ABE92, change_hash=0x743047E0, served=False, tables=[
        Table('Sys', 'TSys'),
    ]),
]

# The record units of the first five modules name the base library's source in that report.
_FIRST_RECORD_UNITS = ("Acd", "CallRouting", "Cas", "Circuits", "ConfServerSettings")
MODULES = [dataclasses.replace(m, construct_check_file="..\\..\\..\\_COMMON\\lib\\XRPC\\Src\\XRPC")
           if m.name in _FIRST_RECORD_UNITS else m for m in MODULES]

BY_NAME = {m.name: m for m in MODULES}


def module(name):
    return BY_NAME.get(name)
