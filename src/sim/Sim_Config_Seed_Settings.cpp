// The system-wide settings a new simulated system starts with.
#include "IPC_KDBClient.h"
#include "KDB_Settings.h"
#include "sim/Sim_Config_Seed.h"
#include "sim/Sim_Config_Seed_Build.h"

using namespace sim_seed;

namespace {

// The minimum periods stay below the periods they go with: 60 under 3600 for registrations, 90
// under 1800 for sessions and 60 under 3600 for subscriptions. Keep that order when changing
// either side of a pair. TCP and UDP can share 5060 because the two protocols have separate port
// spaces, while TLS runs over TCP and so needs a number of its own, 5061.
std::string sip() {
  return build<X_Settings_TSIPSettings>(xdr_X_Settings_TSIPSettings, [](Settings_TSIPSettings& s) {
    set(s.TCP_Port, 5060);
    set(s.UDP_Port, 5060);
    set(s.RegExpTime, 3600);
    set(s.MinRegInterval, 60);
    set(s.IdleTCPConTimeout, 600);
    set(s.Timer_T1, 500);
    set(s.Timer_T2, 4000);
    set(s.SessionExpTimer, 1800);
    set(s.MinSessionExpTimer, 90);
    set(s.SubsExpTime, 3600);
    set(s.MinSubsInterval, 60);
    set(s.AuthUnmanagedDev, true);
    set(s.AuthManagedDev, true);
    // Nested records are reached through changed(), which hands back the inner record to fill. The
    // heartbeat below sits one level deeper, inside this one, so it takes a second call.
    Settings_TVelmWrenSIPSettings& w = changed(s.velmwren);
    set(w.DeviceRegTime, 3600);
    Settings_TSIPProxyHeartbeat& h = changed(w.heartbeat);
    set(h.enabled, true);
    set(h.interval, 30);
    set(h.code_blue, xcbNoNewCalls);
    // The list is given with no entries, so there is nothing to fill after the call.
    set_array(w.proxy_gates, 0);
    set(s.MaxRetryTimeout, 32);
    set(s.BlockPeriod, 300);
    set(s.BlockType, xsbtIP);
    set(s.AttackDetectionSens, xsadsMedium);
    set(s.UntrustedNetworkPolicy, xuapAuthenticate);
    set(s.UDP_Port2, 0);
    set(s.TLS_Port, 5061);
    set_text(s.GenPswCharset, "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    set(s.GenPswLen, 12);
  });
}

// Severity numbers run the other way from what one may expect: 0 is the gravest and 7 the least,
// so raising a level lets more messages through. The LED level 3 takes in 0 to 3.
std::string syslog() {
  return build<X_Settings_TSyslogSettings>(xdr_X_Settings_TSyslogSettings, [](Settings_TSyslogSettings& s) {
    Settings_TSyslogReceiver& r = changed(s.receiver);
    set(r.IP, 0);
    set(r.Port, 514);
    set(r.Facility, 0);
    set(r.Send_Level, 6);
    // The LED turns red on five errors or worse within a minute.
    Settings_TSyslogLED& led = changed(s.LED);
    set(led.Display_LevelLED, 3);
    set(led.RedIF_LED, 5);
    set(led.ReportedSec_LED, 60);
    // The summary period has the same number as the LED window above, but the two are separate
    // fields and can be changed apart.
    Settings_TSyslogSummary& m = changed(s.summary);
    set(m.SummarizeRepeated, true);
    set(m.SummarizationPeriod, 60);
    Settings_TSyslogExport& e = changed(s.export_schedule);
    set(e.NewLogCreatePeriod, xcpDaily);
    set(e.AutoDeleteOldLog, 30);
    set(s.local_time, false);
  });
}

// Colours are kept in two parallel tables whose index is the severity, so an entry moved in one
// must move in the other. MinSeverity 7 is the last index of these tables.
std::string syslog_gui() {
  return build<X_Settings_TSyslogGUISettings>(xdr_X_Settings_TSyslogGUISettings, [](Settings_TSyslogGUISettings& s) {
    set(s.PopupSeverity, 2);
    // Text and background by severity, emergency to debug.
    const int fg[8] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x0000C0, 0x004080, 0x000000, 0x000000, 0x808080};
    // Entries 0 to 2 put white text on a coloured ground, entries 3 to 7 darker text on white. No
    // severity has the same value in both tables, which would make its text invisible.
    const int bg[8] = {0x0000FF, 0x0000C0, 0x000080, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    // The two colour arrays are fixed in size and sit inside a wrapper, so the wrapper's flag is
    // set by hand here and the elements are set singly in the loop. The flag selects what the
    // wrapper carries: without it the eight colours would not count as sent, however well they
    // were filled.
    s.ForegroundColors.NewState = sau_Changed;
    s.BackgroundColors.NewState = sau_Changed;
    // The bound has to match the length of fg and bg. Severity 3, for example, gets 0x0000C0 on
    // 0xFFFFFF.
    for (int i = 0; i < 8; ++i) {
      set(s.ForegroundColors.static_array_wrapper.static_array[i], fg[i]);
      set(s.BackgroundColors.static_array_wrapper.static_array[i], bg[i]);
    }
    set(s.SkipLMS, false);
    set(s.MinSeverity, 7);
  });
}

// The company name is written again in fax() and fax_cover(), and the city again in the cover's
// address line. These are separate tables with no link between them, so a change here has to be
// repeated there.
std::string company_addr() {
  return build<X_Settings_TCompanyAddress>(xdr_X_Settings_TCompanyAddress, [](Settings_TCompanyAddress& s) {
    set_text(s.CompanyName, "Example Company");
    set_text(s.DomainName, "example.com");
    set_text(s.Country, "United States");
    set_text(s.State_Province, "MA");
    set_text(s.City, "Springfield");
    set_text(s.MainPhoneNum, "+15550100");
  });
}

// The default codec is mu-law, which fits country code 1, where mu-law is the usual telephone
// coding. CountryCode and UserCountryCode are separate fields and are kept equal here.
std::string local_settings() {
  return build<X_Settings_TLocalSettings>(xdr_X_Settings_TLocalSettings, [](Settings_TLocalSettings& s) {
    set(s.def_codec, xdcMuLaw);
    set(s.CountryCode, 1);
    set(s.CountryKey, 1);
    set(s.Language, 0);
    set(s.UserCountryCode, 1);
  });
}

// The choice of server and the external account are independent parts of the record: the account
// is filled in even though the internal server is the one in use.
std::string tftp() {
  return build<X_Settings_TTFTPSetup>(xdr_X_Settings_TTFTPSetup, [](Settings_TTFTPSetup& s) {
    set(s.internal_server, true);
    // No external server set up: phones load from the system's own.
    Settings_TFTPAccount& f = changed(s.external_ftp);
    set_text(f.address, "");
    set_text(f.login, "");
    set_text(f.password, "");
    set_text(f.dir, "");
  });
}

// RTP by custom takes an even port and leaves the next odd one to RTCP, so first_port should stay
// even. Payload type 0 is mu-law in the standard audio profile and so agrees with the default
// codec in local_settings(). The type for DTMF events, 101, lies in the dynamic range 96 to 127,
// where it cannot collide with a fixed type. DSCP values have six bits, so 0 to 63 is the limit
// for both voice and video.
std::string rtp() {
  return build<X_Settings_TRTPSettings>(xdr_X_Settings_TRTPSettings, [](Settings_TRTPSettings& s) {
    set(s.first_port, 16384);
    set(s.autosend, true);
    set(s.jitter_size, 60);
    set(s.payload_type, 0);
    set(s.L3_QoS, true);
    set(s.DSCP, 46);
    set(s.L3_QoS_Video, true);
    set(s.DSCP_Video, 34);
    set(s.DTMF_4_RTP, xdtmf_RFC_2833);
    set(s.Payload_4_RTP, 101);
  });
}

std::string old_outside() {
  return build<X_Settings_TOldOutsideDialPlan>(xdr_X_Settings_TOldOutsideDialPlan, [](Settings_TOldOutsideDialPlan& s) {
    set(s.use_DID_for_voice, true);
    set(s.use_DID_for_fax, false);
    set(s.CallerIDtype, 0);
    set(s.UnrecognizedDIDsink, 0);
    set(s.isdn_cpn_mode, xcpnm_None);
  });
}

std::string timeouts() {
  return build<X_Settings_TTimeouts>(xdr_X_Settings_TTimeouts, [](Settings_TTimeouts& s) {
    set(s.parking, 120);
    set(s.no_answer, 20);
    set(s.no_answer_no_vm, 60);
    set(s.third_party_ringing, 30);
    // The reminder is off, yet its other values are filled in. The store merges nested records
    // member by member, so an update that carries just the enabled flag finds 30, 3 and 300 still
    // in place.
    Settings_THoldReminder& h = changed(s.hold);
    set(h.enabled, false);
    set(h.alert_period, 30);
    set(h.count, 3);
    set(h.timeout, 300);
    set(s.automatic_ringing, 30);
    set(s.page_connect, 10);
  });
}

// Several nested records are filled here, some two levels down. The references point into s, so
// they hold just while the lambda runs.
std::string misc() {
  return build<X_Settings_TMiscellany>(xdr_X_Settings_TMiscellany, [](Settings_TMiscellany& s) {
    set(s.phone_update_staggering, 30);  // within the windows' range of 10 to 255
    Settings_TCallRecording& r = changed(s.call_rec);
    set(r.tone_at_start, true);
    set(r.tone_every_time, false);
    set(r.tone_repeat_period, 15);
    Settings_TAudioSettings& a = changed(s.audio_set);
    set(a.music_src, xmoh_uploaded_wav);
    Settings_TAudioOutput& o = changed(a.audio_output);
    set(o.page_3_5, false);
    set(o.audio_scr, xaos_quiet);
    // set_array() returns the first of the new elements, and each element is again a wrapper to be
    // opened with changed(). The playlist and its file therefore take two rounds: the array, then
    // its element 0.
    X_Settings_TMusicOnHoldPlaylist* p = set_array(a.play_lists, 1);
    Settings_TMusicOnHoldPlaylist& pl = changed(p[0]);
    set_text(pl.name, "Default");
    X_Settings_TMusicOnHoldFile* f = set_array(pl.files, 1);
    set_text(changed(f[0]).name, "default_moh.wav");
    Settings_TTSServers& t = changed(s.tts_realtime);
    // No speech servers are set up, so the list has no entries.
    set_array(t.servers, 0);
    set(s.shutdown_on_power_loss, true);
    set(s.ForwardCLIpolicy, xfcpMainNumber);
    set(s.presence_in_display, true);
    set(s.mobile_in_display, false);
  });
}

// The archive objects share one set of starting values: off, a limit of 1000, and stop on error.
std::string archive() {
  return build<X_Settings_TArchiveSettings>(xdr_X_Settings_TArchiveSettings, [](Settings_TArchiveSettings& s) {
    s.objects.NewState = sau_Changed;
    // The loop takes its length from the array itself, so it still covers every object if the
    // array's size changes.
    for (auto& o : s.objects.static_array_wrapper.static_array) {
      Settings_TArchiveObject& v = changed(o);
      set(v.enabled, false);
      set(v.limit, 1000);
      set(v.err_action, xaeaStopArchiving);
    }
  });
}

std::string vmnotification() {
  return build<X_Settings_TVMNotificationSettings>(xdr_X_Settings_TVMNotificationSettings,
                                                   [](Settings_TVMNotificationSettings& s) {
    set(s.enabled, false);
    // The mail account is complete while notification is off, so switching it on needs the one
    // flag. The port and the protocol belong together: 587 is the submission port, where a session
    // starts plain and is raised by STARTTLS. The attachment limit works out to 10485760.
    Settings_TEMailSettings& e = changed(s.email);
    set_text(e.system_email_address, "voicemail@example.com");
    set_text(e.code_page, "UTF-8");
    set(e.require_auth, false);
    set(e.max_attach_size, 10 * 1024 * 1024);
    set_text(e.smtp_server, "mail.example.com");
    set(e.smtp_port, 587);
    set(e.protocol, xprot_SMTP_STARTTLS);
  });
}

// The fax number differs from the main number in company_addr(), +15550199 against +15550100. The
// name is a copy of the one there.
std::string fax() {
  return build<X_Settings_TFaxSettings>(xdr_X_Settings_TFaxSettings, [](Settings_TFaxSettings& s) {
    set(s.number_of_retries, 3);
    set(s.interval_between_retries, 300);
    set_text(s.company_name, "Example Company");
    set_text(s.company_fax, "+15550199");
    set(s.fax_file_format, xfff_pdf);
  });
}

// The host is a number in this table, not text, which is why it goes through set() and not
// set_text().
std::string exchange() {
  return build<X_Settings_TMSExchangeSettings>(xdr_X_Settings_TMSExchangeSettings, [](Settings_TMSExchangeSettings& s) {
    set(s.host, 0);
    set(s.save_login_info, false);
    set(s.port, 443);
    set(s.enabled, false);
  });
}

std::string emps() {
  return build<X_Settings_TEMPSSettings>(xdr_X_Settings_TEMPSSettings, [](Settings_TEMPSSettings& s) {
    set(s.enabled, false);
    // Connection and limits are filled in although the service is off, so they stand ready when
    // enabled is set.
    Settings_TEMPSConnectionSettings& c = changed(s.connection);
    set(c.port, 5222);
    set(c.use_ssl, true);
    set(c.use_address, false);
    Settings_TEMPSLimitsSettings& l = changed(s.limits);
    set(l.connect_pause, 5);
    set(l.speed, 10);
    set(l.timeout, 30);
  });
}

std::string group_pickup() {
  return build<X_Settings_TGroupPickupSettings>(xdr_X_Settings_TGroupPickupSettings, [](Settings_TGroupPickupSettings& s) {
    set(s.reserved_for_pickup, 0);
    set(s.call_park_range, xcprSingleDigit);
    set(s.assignment, xpaUseLowest);
    // The range 0 to 9 goes with xcprSingleDigit above: both ends count, which gives ten one-digit
    // numbers. Change the range and the mode together.
    Settings_TRange& r = changed(s.range);
    set(r.low, 0);
    set(r.hi, 9);
  });
}

// In the two nested proxy records just the enabled flag is given. Their other members stay as
// build() hands them over, so they are not carried as settings.
std::string proxy() {
  return build<X_Settings_TProxyConfig>(xdr_X_Settings_TProxyConfig, [](Settings_TProxyConfig& s) {
    set(changed(s.velm_proxy).enabled, false);
    set(s.velm_support_port, 8443);
    set(s.ui_use_velm_proxy, false);
    set(changed(s.ui_proxy).enabled, false);
  });
}

std::string fax_cover() {
  return build<X_Settings_TFaxCoverSettings>(xdr_X_Settings_TFaxCoverSettings, [](Settings_TFaxCoverSettings& s) {
    set(s.logo_type, xfclNone);
    set_text(s.company_addr, "Example Company, 1 Main Street, Springfield");
  });
}

std::string cdr() {
  return build<X_Settings_TCDRSettings>(xdr_X_Settings_TCDRSettings, [](Settings_TCDRSettings& s) {
    // The receiver holds two further records, the endpoint and the record format. The queue sizes
    // and timers below them belong to the receiver itself, hence the return to r after f.
    Settings_TSessionReciever& r = changed(s.receiver);
    set(r.enabled, false);
    Settings_TEndPoint& e = changed(r.endpoint);
    set_text(e.host, "");
    set(e.port, 9000);
    Settings_TSessionRecordFormat& f = changed(r.format);
    set_text(f.beginOfRecord, "");
    // A record ends with carriage return and line feed, so a reader can split the stream by lines.
    set_text(f.endOfRecord, "\r\n");
    set(r.maxQueueSize, 1000);
    set(r.maxResendQueueSize, 1000);
    set(r.resendInterval, 60);
    set(r.connectRetryInterval, 30);
    set(r.connectTimeout, 10);
    set(r.sendTimeout, 10);
    set(r.syslogMsgInterval, 300);
    // The value has its meaning from the behaviour beside it: 100000 is a size here. Another
    // behaviour needs another value.
    Settings_TCDRTruncationSettings& t = changed(s.truncationSettings);
    set(t.behaviour, xcdrtbBySize);
    set(t.value, 100000);
  });
}

std::string csta_accounts() {
  return build<X_Settings_TCSTServerAccounts>(xdr_X_Settings_TCSTServerAccounts, [](Settings_TCSTServerAccounts& s) {
    // A CRM connector that may record on demand; its password is set by the administrator.
    X_Settings_TCSTAAccount* a = set_array(s.account, 1);
    // Recording on demand is allowed for the account's own calls and refused for third parties.
    // The two flags are separate, so granting one does not grant the other.
    Settings_TCSTAAccount& c = changed(a[0]);
    set_text(c.name, "crm-connector");
    set_text(c.call_restriction_profile_name, "Default");
    set(c.unrestricted_access, false);
    set(c.automatic_call_recording, false);
    set(c.on_demand_recording, true);
    set(c.on_demand_3rd_party, false);
  });
}

std::string vmescalation() {
  return build<X_Settings_TVMEscalationSettings>(xdr_X_Settings_TVMEscalationSettings, [](Settings_TVMEscalationSettings& s) {
    set(s.max_simult_calls, 2);
    set_text(s.caller_ID, "Voice mail");
  });
}

std::string ldap_client() {
  return build<X_Settings_TLDAPClientSettings>(xdr_X_Settings_TLDAPClientSettings, [](Settings_TLDAPClientSettings& s) {
    Settings_TLDAPClientSync& y = changed(s.sync);
    set(y.enabled, false);
    set_text(y.ldap_record_id_fld, "objectGUID");
    // Directory servers differ in the name of their unique record id, so both common names are
    // offered. The name chosen above is one of the two and should stay so.
    X_Settings_TLDAP_ID_list* c = set_array(y.id_fld_candidate, 2);
    set_text(changed(c[0]).name, "objectGUID");
    set_text(changed(c[1]).name, "entryUUID");
    set_text(y.search_filter, "");  // the default filter applies
    set_text(y.default_search_filter, "(objectClass=person)");
    // One synchronisation configuration (off) with two directory servers, daily.
    X_Settings_TLDAPClientSyncContract* k = set_array(y.contracts, 1);
    // The schedule is on while the contract and the synchronisation as a whole are off. The two
    // time stamps below are 86400 seconds apart, exactly the one day that period_unit_cnt and
    // period_unit ask for. last_used_sync_cfg_id has to name an existing cfg_id, here 1.
    Settings_TLDAPClientSyncContract& t = changed(k[0]);
    set(t.enabled, false);
    set(t.cfg_id, 1);
    set_text(t.cfg_name, "Head office");
    set_text(t.search_base, "ou=people,dc=example,dc=org");
    Settings_TLDAPClientCred& cred = changed(t.cred);
    set_text(cred.name, "cn=reader,dc=example,dc=org");
    set_text(cred.passwd, "");
    X_Settings_TLDAPClientConnect* srv = set_array(t.srv, 2);
    const char* hosts[2] = {"dir1.example.org", "dir2.example.org"};
    // The servers show the two ways to encrypt. Server 0 gets port 636 with ssl, encrypted from
    // the first byte; server 1 gets port 389 with StartTLS, which begins plain and is then raised.
    // One of the two flags is set for each server, since they exclude one another.
    for (int i = 0; i < 2; ++i) {
      Settings_TLDAPClientConnect& d = changed(srv[i]);
      set_text(d.host, hosts[i]);
      set(d.port, i == 0 ? 636 : 389);
      set(d.ssl, i == 0);
      set(d.StartTLS, i == 1);
      set(d.timeout, 10);
    }
    set(t.enabled_schedule, true);
    set(t.next_sync_tstamp, 1767225600ul);
    set(t.period_unit_cnt, 1);
    set(t.period_unit, xSSU_Day);
    set(t.last_sync_tstamp, 1767139200ul);
    set(y.last_used_sync_cfg_id, 1);
    // Directory logins off, with nothing set up yet.
    Settings_TLDAPClientAuth& a = changed(s.auth);
    set(a.enabled, false);
    set_text(a.search_base, "");
    set_text(a.default_domain, "");
    set_text(a.search_filter, "");
    // Logins have their own credentials and server list, apart from those of the synchronisation
    // contract, so setting up one does not set up the other.
    Settings_TLDAPClientCred& ac = changed(a.cred);
    set_text(ac.name, "");
    set_text(ac.passwd, "");
    set_array(a.srv, 0);
  });
}

std::string web() {
  return build<X_Settings_TWebSettings>(xdr_X_Settings_TWebSettings, [](Settings_TWebSettings& s) {
    // Ports and servers are matched by position, so the two arrays must keep the same order.
    const int ports[3] = {8080, 443, 80};
    X_Settings_TWebServerConfig* servers[3] = {&s.api, &s.admin, &s.phone};
    for (int i = 0; i < 3; ++i) {
      // Traced by index: 0 is the API, off and plain on 8080; 1 is the administration site, on
      // with ssl on 443; 2 serves phones, on and plain on 80.
      Settings_TWebServerConfig& w = changed(*servers[i]);
      set(w.enabled, i != 0);
      set(w.port, ports[i]);
      set(w.ssl, i == 1);
      set(w.default_crt, true);
      set(w.verify_client, false);
    }
  });
}

// The units differ between fields and stand in their names: 60 and 600 are seconds, 20 is a
// percentage and 5 is minutes.
std::string apcupsd() {
  return build<X_Settings_TAPCUPSSettings>(xdr_X_Settings_TAPCUPSSettings, [](Settings_TAPCUPSSettings& s) {
    set(s.onBatteryDelaySeconds, 60u);
    set(s.onBatteryLevelPercent, 20u);
    set(s.onRemainingMinutes, 5u);
    set(s.onTimeoutSeconds, 600u);
  });
}

std::string cluster() {
  return build<X_Settings_TClusterWhiteList>(xdr_X_Settings_TClusterWhiteList, [](Settings_TClusterWhiteList& s) {
    s.members.NewState = sau_Changed;
    // Slots are set one by one because the store also merges a fixed array by element: an update
    // flagged for one slot leaves the others as stored.
    for (auto& m : s.members.static_array_wrapper.static_array) set(m, 0ul);
  });
}

}  // namespace

// Pairs each table number with the function that makes its value. The list holds addresses, so
// building it encodes nothing. It is made on the first call and lives to the end of the program,
// so the reference stays valid. A number must stand beside the function of its own record type,
// because the stored bytes are later decoded by the routine that belongs to the number.
const Sim_Config_Table_Seeds& sim_settings_seeds() {
  static const Sim_Config_Table_Seeds seeds = {
      {inst_Settings_sip, &sip},
      {inst_Settings_syslog, &syslog},
      {inst_Settings_syslog_gui, &syslog_gui},
      {inst_Settings_company_addr, &company_addr},
      {inst_Settings_local_settings, &local_settings},
      {inst_Settings_tftp, &tftp},
      {inst_Settings_rtp, &rtp},
      {inst_Settings_old_outside, &old_outside},
      {inst_Settings_timeouts, &timeouts},
      {inst_Settings_misc, &misc},
      {inst_Settings_archive, &archive},
      {inst_Settings_vmnotification, &vmnotification},
      {inst_Settings_fax, &fax},
      {inst_Settings_exchange, &exchange},
      {inst_Settings_emps, &emps},
      {inst_Settings_group_pickup, &group_pickup},
      {inst_Settings_proxy, &proxy},
      {inst_Settings_fax_cover, &fax_cover},
      {inst_Settings_cdr, &cdr},
      {inst_Settings_csta_accounts, &csta_accounts},
      {inst_Settings_vmescalation, &vmescalation},
      {inst_Settings_ldap_client, &ldap_client},
      {inst_Settings_web, &web},
      {inst_Settings_apcupsd, &apcupsd},
      {inst_Settings_cluster, &cluster},
  };
  return seeds;
}
