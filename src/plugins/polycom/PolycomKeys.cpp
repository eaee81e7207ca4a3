/*
 * Turns a setting's index into the key text under which one of three stores keeps it, and fills in
 * that text's placeholders. PolyKeyCell checks the index and reads the static table; PolyKey
 * builds on it and derives a 3.3.0 key from the 3.2.x one where the cell asks for that;
 * PolyKeyFormat then puts a number or a codec key into the result. They are used in that order,
 * because PolyKey hands the placeholders back untouched. A row's position is the setting's
 * identity, so callers' indices and the row order must stay in step.
 */
#include "PolycomKeys.h"

#include <QStringList>

#include <stdexcept>

namespace polycom_keys {

// Marks a 3.3.0 cell whose key is worked out from the same row's 3.2.x key instead of being
// written out. PolyKey compares the text and not the pointer, so no real key may ever be spelled
// this way.
const char* const kInherit = "inherit";

// Settings-tree name, 3.2.x key, 3.3.0 key.
const char* const kTable[kPolyKeyCount][3] = {
    {"Model", "/sip/vedavo/vedavo.phone.model", ""},
    {"Version", "", ""},
    {"SipAppName", "", ""},
    {"Custom_%s", "", ""},
    {"ExpansionSlots", "/sip/vedavo/vedavo.expansion.modules.count", ""},
    {"RegistrarSource%d", "/phone1/reg/reg.%d.server.1.vedavo.registrar", ""},
    {"RegistrarOutboundSource%d", "/phone1/reg/reg.%d.outboundProxy.vedavo.source", kInherit},
    {"ProvisioningServerSource", "/sip/device/device.dhcp.bootSrvUseOpt.vedavo", ""},
    {"AlertInfoValue", "/sip/voIpProt/SIP/alertInfo/voIpProt.SIP.alertInfo.%d.value",
     "/polycomConfig/voIpProt/voIpProt.SIP/voIpProt.SIP.alertInfo/voIpProt.SIP.alertInfo.%d.value"},
    {"AlertInfoClass", "/sip/voIpProt/SIP/alertInfo/voIpProt.SIP.alertInfo.%d.class",
     "/polycomConfig/voIpProt/voIpProt.SIP/voIpProt.SIP.alertInfo/voIpProt.SIP.alertInfo.%d.class"},
    {"Language", "/sip/localization/multilingual/language/lcl.ml.lang", "/polycomConfig/lcl/ml/lcl.ml.lang"},
    {"", "/sip/localization/multilingual/language/menu/lcl.ml.lang.menu.%d", "/polycomConfig/lcl/ml/lcl.ml.lang.menu.%d"},
    {"", "/sip/localization/multilingual/language/menu/lcl.ml.lang.menu.%d.label",
     "/polycomConfig/lcl/ml/lcl.ml.lang.menu.%d.label"},
    {"TimeFormat%d", "/sip/localization/multilingual/language/clock/lcl.ml.lang.clock.%d.24HourClock",
     "/polycomConfig/lcl/ml/lcl.ml.lang.clock.%d.24HourClock"},
    {"DateFormat%d", "/sip/localization/multilingual/language/clock/lcl.ml.lang.clock.%d.format",
     "/polycomConfig/lcl/ml/lcl.ml.lang.clock.%d.format"},
    {"DateFormatLong%d", "/sip/localization/multilingual/language/clock/lcl.ml.lang.clock.%d.longFormat",
     "/polycomConfig/lcl/ml/lcl.ml.lang.clock.%d.longFormat"},
    {"UserPassword", "/sip/device/device.auth.localUserPassword", kInherit},
    {"", "/sip/device/device.auth.localUserPassword.set", kInherit},
    {"AdminPassword", "/sip/device/device.auth.localAdminPassword", kInherit},
    {"", "/sip/device/device.auth.localAdminPassword.set", kInherit},
    {"WelcomeSoundEnabled", "/sip/up/up.welcomeSoundEnabled", kInherit},
    {"OneTouchVoiceMail", "/sip/up/up.oneTouchVoiceMail", kInherit},
    {"ImpossibleMatchHandling", "/sip/dialplan/dialplan.impossibleMatchHandling", kInherit},
    {"HeaderWarningEnabled", "/sip/voIpProt/SIP/voIpProt.SIP.header.warning.enable", kInherit},
    {"", "/sip/feature/feature.10.name", ""},
    {"CallParkFeatureEnabled", "/sip/feature/feature.10.enabled",
     "/polycomConfig/feature/feature.callPark/feature.callPark.enabled"},
    {"DtmfRfc2833Control", "/sip/tones/DTMF/tone.dtmf.rfc2833Control", "/polycomConfig/tone/dtmf/tone.dtmf.rfc2833Control"},
    {"DtmfRfc2833Payload", "/sip/tones/DTMF/tone.dtmf.rfc2833Payload", "/polycomConfig/tone/dtmf/tone.dtmf.rfc2833Payload"},
    {"SrtpEncryption", "", "/sip/sec/sec.srtp/sec.srtp.enable"},
    {"", "", "/sip/sec/sec.srtp/sec.srtp.offer"},
    {"", "", "/sip/sec/sec.srtp/sec.srtp.require"},
    {"CallControlDSCP", "/sip/QOS/IP/CallControl/qos.ip.callControl.dscp",
     "/polycomConfig/qos/IP/callControl/qos.ip.callControl.dscp"},
    {"RTPDSCP", "/sip/QOS/IP/RTP/qos.ip.rtp.dscp", "/polycomConfig/qos/IP/rtp/qos.ip.rtp.dscp"},
    {"MediaPortRangeStart", "/sip/TCP_IP/port/RTP/tcpIpApp.port.rtp.mediaPortRangeStart",
     "/polycomConfig/tcpIpApp/port/rtp/tcpIpApp.port.rtp.mediaPortRangeStart"},
    {"CallOnHoldReminderEnabled", "/sip/call/hold/localReminder/call.hold.localReminder.enabled", kInherit},
    {"CallOnHoldReminderPeriod", "/sip/call/hold/localReminder/call.hold.localReminder.period", kInherit},
    {"CallonHoldReminderStartDelay", "/sip/call/hold/localReminder/call.hold.localReminder.startDelay", kInherit},
    {"SilenceSuppresion", "/sip/voice/VAD/voice.vadEnable", "/polycomConfig/voice/vad/voice.vadEnable"},
    {"AutoAnswerIntercom", "", ""},
    {"DeviceSet", "/sip/device/device.set", kInherit},
    {"SNTPOverrideDHCP", "/sip/TCP_IP/SNTP/tcpIpApp.sntp.address.overrideDHCP",
     "/polycomConfig/tcpIpApp/sntp/tcpIpApp.sntp.address.overrideDHCP"},
    {"SNTPGmtOffset", "/sip/TCP_IP/SNTP/tcpIpApp.sntp.gmtOffset", "/polycomConfig/tcpIpApp/sntp/tcpIpApp.sntp.gmtOffset"},
    {"SNTPAddress", "/sip/TCP_IP/SNTP/tcpIpApp.sntp.address", "/polycomConfig/tcpIpApp/sntp/tcpIpApp.sntp.address"},
    {"DNSServerAddress", "/sip/device/device.dns.serverAddress", kInherit},
    {"DNSServerAddressSet", "/sip/device/device.dns.serverAddress.set", kInherit},
    {"DNSAltServerAddress", "/sip/device/device.dns.altSrvAddress", kInherit},
    {"DNSAltServerAddressSet", "/sip/device/device.dns.altSrvAddress.set", kInherit},
    {"EnableVlanId", "/sip/device/device.net.vlanId.set", kInherit},
    {"VlanId", "/sip/device/device.net.vlanId", kInherit},
    {"CoSVoiceRTP", "/sip/QOS/Ethernet/RTP/qos.ethernet.rtp.user_priority",
     "/polycomConfig/qos/ethernet/RTP/qos.ethernet.rtp.user_priority"},
    {"CoSCallControlSIP", "/sip/QOS/Ethernet/CallControl/qos.ethernet.callControl.user_priority",
     "/polycomConfig/qos/ethernet/callControl/qos.ethernet.callControl.user_priority"},
    {"CoSOther", "/sip/QOS/Ethernet/Other/qos.ethernet.other.user_priority",
     "/polycomConfig/qos/ethernet/other/qos.ethernet.other.user_priority"},
    {"BootSrvUseOpt", "/sip/device/device.dhcp.bootSrvUseOpt", "/polycomConfig/device/device.dhcp/device.dhcp.bootSrvUseOpt"},
    {"", "/sip/device/device.dhcp.bootSrvUseOpt.set", "/polycomConfig/device/device.dhcp/device.dhcp.bootSrvUseOpt.set"},
    {"ProvisioningServerName", "/sip/device/device.prov.serverName", "/polycomConfig/device/device.prov/device.prov.serverName"},
    {"", "/sip/device/device.prov.serverName.set", "/polycomConfig/device/device.prov/device.prov.serverName.set"},
    {"ProvisioningServerType", "/sip/device/device.prov.serverType", "/polycomConfig/device/device.prov/device.prov.serverType"},
    {"", "/sip/device/device.prov.serverType.set", "/polycomConfig/device/device.prov/device.prov.serverType.set"},
    {"ProvisioningUserName", "/sip/device/device.prov.user", "/polycomConfig/device/device.prov/device.prov.user"},
    {"", "/sip/device/device.prov.user.set", "/polycomConfig/device/device.prov/device.prov.user.set"},
    {"ProvisioningPassword", "/sip/device/device.prov.password", "/polycomConfig/device/device.prov/device.prov.password"},
    {"", "/sip/device/device.prov.password.set", "/polycomConfig/device/device.prov/device.prov.password.set"},
    {"CallBack%d", "/phone1/msg/mwi/msg.mwi.%d.callBack", kInherit},
    {"CallBackMode%d", "/phone1/msg/mwi/msg.mwi.%d.callBackMode", kInherit},
    {"RegServerAddress%d", "/phone1/reg/reg.%d.server.1.address", "/polycomConfig/reg/server/reg.%d.server.1.address"},
    {"RegServerPort%d", "/phone1/reg/reg.%d.server.1.port", "/polycomConfig/reg/server/reg.%d.server.1.port"},
    {"RegServerExpires%d", "/phone1/reg/reg.%d.server.1.expires", "/polycomConfig/reg/server/reg.%d.server.1.expires"},
    {"RegServerTransport%d", "/phone1/reg/reg.%d.server.1.transport", "/polycomConfig/reg/server/reg.%d.server.1.transport"},
    {"", "/phone1/reg/reg.1.server.2.address", "/polycomConfig/reg/server/reg.1.server.2.address"},
    {"", "/phone1/reg/reg.1.server.2.port", "/polycomConfig/reg/server/reg.1.server.2.port"},
    {"", "/phone1/reg/reg.%d.server.2.transport", "/polycomConfig/reg/server/reg.%d.server.2.transport"},
    {"RegOutboundProxyAddress%d", "/phone1/reg/reg.%d.outboundProxy.address",
     "/polycomConfig/reg/outboundProxy/reg.%d.outboundProxy.address"},
    {"RegOutboundProxyPort%d", "/phone1/reg/reg.%d.outboundProxy.port",
     "/polycomConfig/reg/outboundProxy/reg.%d.outboundProxy.port"},
    {"IdleDisplayBitmap", "", "/polycomConfig/bitmap/bitmap.idleDisplay/bitmap.idleDisplay.name"},
    {"VoiceCodecPreference_%s", "/sip/voice/codecs/preferences/voice.codecPref.%s%s",
     "/polycomConfig/voice/codecs/codecPref/voice.codecPref.%s"},
    {"VoiceCodecJitMin_%s", "/sip/voice/codecs/profiles/voice.audioProfile.%s.jitterBufferMin",
     "/polycomConfig/voice/codecs/audioProfile/voice.audioProfile.%s.jitterBufferMin"},
    {"VoiceCodecJitMax_%s", "/sip/voice/codecs/profiles/voice.audioProfile.%s.jitterBufferMax",
     "/polycomConfig/voice/codecs/audioProfile/voice.audioProfile.%s.jitterBufferMax"},
    {"VoiceCodecPayload_%s", "/sip/voice/codecs/profiles/voice.audioProfile.%s.payloadSize",
     "/polycomConfig/voice/codecs/audioProfile/voice.audioProfile.%s.payloadSize"},
    {"DeviceCustom", "", ""},
    {"DevceRegAddress%d", "/phone1/reg/reg.%d.address", kInherit},
    {"DeviceLineLabel%d", "/phone1/reg/reg.%d.label", kInherit},
    {"DeviceLineUser%d", "/phone1/reg/reg.%d.auth.userId", kInherit},
    {"DeviceLinePassword%d", "/phone1/reg/reg.%d.auth.password", kInherit},
    {"DeviceLineKeys%d", "/phone1/reg/reg.%d.lineKeys", kInherit},
};

}  // namespace polycom_keys

// The store's numeric value is the column: pksKdb 0, pks20 1, pks33 2. The enum's values and the
// order of the three strings in a row must therefore change together.
const char* PolyKeyCell(int index, TPolyKeyStore store) {
  // With 84 rows the valid indices are 0 to 83; both -1 and 84 throw before the table is touched.
  // A bad index is a programming mistake, hence logic_error and not an empty result.
  if (index < 0 || index >= kPolyKeyCount) throw std::logic_error("Assertion failure: setting index");
  // Points at a string literal, so it stays valid for the whole run and is not the caller's to
  // free.
  return polycom_keys::kTable[index][store];
}

// Only the 3.3.0 column can hold a derived key, so the other two stores come straight from the
// table. The device flag matters solely for derived keys and narrows the roots they may come from.
QString PolyKey(int index, TPolyKeyStore store, bool device) {
  const QString cell = QString::fromLatin1(PolyKeyCell(index, store));
  // A 3.3.0 key that is written out is returned as it stands, and an empty cell stays empty
  // instead of raising an error. The caller has to test for empty text before using the key.
  if (store != pks33 || cell != QLatin1String(polycom_keys::kInherit)) return cell;
  // The source is the 3.2.x cell of the same row, so a row marked as inheriting must have a 3.2.x
  // key that begins with one of the two roots below.
  const QString old = QString::fromLatin1(PolyKeyCell(index, pks20));
  const QString config = QStringLiteral("/polycomConfig/");
  // 8 is the length of "/phone1/", so the rest starts after its closing slash:
  // "/phone1/reg/reg.%d.label" becomes "/polycomConfig/reg/reg.%d.label". Profile and device both
  // accept this root.
  if (old.startsWith(QLatin1String("/phone1/"))) return config + old.mid(8);
  // 5 is the length of "/sip/". For the profile "/sip/up/up.oneTouchVoiceMail" becomes
  // "/polycomConfig/up/up.oneTouchVoiceMail"; the same row asked for with device set falls through
  // to the exception.
  if (!device && old.startsWith(QLatin1String("/sip/"))) return config + old.mid(5);
  // Reached when a "/sip/" row is asked for on behalf of a device, or when a marked row has a
  // 3.2.x key with another root. The message carries the 3.2.x key, which identifies the table
  // row.
  throw std::logic_error("Assertion failure: inherited key " + old.toStdString());
}

// Both placeholders take ready text, so numbers must already be converted: "reg.%d.server.1.port"
// with "3" gives "reg.3.server.1.port". Arguments are used strictly from left to right, whichever
// letter stands in the key.
QString PolyKeyFormat(const QString& key, const QStringList& args) {
  QString out;
  // Counts the placeholders met, not the arguments used, so it can run past the end of the list.
  int next = 0;
  for (int i = 0; i < key.size(); ++i) {
    // The length test comes before the next character is read, so a percent sign at the very end
    // is copied as plain text. So is one followed by another character, and doubling is no escape:
    // "%%d" with "4" gives "%4".
    if (key[i] == QLatin1Char('%') && i + 1 < key.size() && (key[i + 1] == QLatin1Char('d') || key[i + 1] == QLatin1Char('s'))) {
      // A placeholder without an argument disappears: "codecPref.%s%s" with the single argument
      // "X" gives "codecPref.X". Surplus arguments are ignored.
      if (next < args.size()) out += args[next];
      ++next;
      // Moves onto the placeholder's letter; the loop's own step then passes it, so the letter is
      // not copied.
      ++i;
    } else {
      out += key[i];
    }
  }
  // The loop reads the key and not the result, so a "%d" inside an argument is kept as it is and
  // takes no further argument.
  return out;
}
