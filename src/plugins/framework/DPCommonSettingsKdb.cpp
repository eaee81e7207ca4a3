#include "DPCommonSettingsKdb.h"

#include <algorithm>

#include "KDBDataTree.h"
#include "qtvcl/CodePage1252.h"

namespace {

using qtvcl::CodePage1252;

// A sub-item of a node, or null when it is missing (never adds it).
TKDBDataValue* field(TKDBDataValue* node, const QString& name) {
  return node && node->HasField(name) ? node->Fields(name) : nullptr;
}

std::string text(TKDBDataValue* node, const QString& name) {
  TKDBDataValue* v = field(node, name);
  return v ? CodePage1252::FromUnicode(v->asString()).toStdString() : std::string();
}

int number(TKDBDataValue* node, const QString& name, int def) {
  bool ok = false;
  const int v = QString::fromStdString(text(node, name)).trimmed().toInt(&ok);
  return ok ? v : def;
}

void putText(TKDBDataValue* node, const QString& name, const std::string& v) {
  node->Fields(name)->setAsString(CodePage1252::ToUnicode(QByteArray::fromStdString(v)));
}

}  // namespace

bool TProfileProvisioningKdb::LoadFromKdb(TKDBDataValue* root) {
  TKDBDataValue* node = field(root, QStringLiteral("ProvisioningServer"));
  if (!node) return false;
  const int protocol = number(node, QStringLiteral("Protocol"), ppDHCP);
  Protocol = protocol >= 0 && protocol < kProvisioningProtocolCount ? static_cast<TProvisioningProtocol>(protocol) : ppDHCP;
  CNValidation = number(node, QStringLiteral("CNValidation"), 0) != 0;
  // Every value is read; a missing one reads as its type's empty value (false, 0, "").
  TKDBDataValue* useVelm = field(node, QStringLiteral("UseVelm"));
  UseVelmServer = useVelm && useVelm->asBool();
  CustomServer = text(node, QStringLiteral("Server"));
  Path = text(node, QStringLiteral("Path"));
  TKDBDataValue* port = field(node, QStringLiteral("Port"));
  Port = port ? static_cast<std::uint16_t>(port->asCardinal()) : 0;
  User = text(node, QStringLiteral("User"));
  Password = text(node, QStringLiteral("Password"));
  VelmIP = text(node, QStringLiteral("VelmIP"));
  return true;
}

void TProfileProvisioningKdb::SaveToKdb(TKDBDataValue* root) const {
  TKDBDataValue* node = root->Fields(QStringLiteral("ProvisioningServer"));
  node->Fields(QStringLiteral("Protocol"))->setAsInt(Protocol);
  node->Fields(QStringLiteral("CNValidation"))->setAsInt(CNValidation ? 1 : 0);
  node->Fields(QStringLiteral("UseVelm"))->setAsBool(UseVelmServer);
  putText(node, QStringLiteral("Server"), CustomServer);
  putText(node, QStringLiteral("Path"), Path);
  node->Fields(QStringLiteral("Port"))->setAsCardinal(Port);
  putText(node, QStringLiteral("User"), User);
  putText(node, QStringLiteral("Password"), Password);
  putText(node, QStringLiteral("VelmIP"), VelmIP);
}

bool TVoiceCodecsKdb::LoadFromKdb(TKDBDataValue* root) {
  TKDBDataValue* node = field(root, QStringLiteral("VoiceCodecs"));
  if (node) {
    for (int i = 0; i < VisibleCount(); ++i) {
      TVoiceCodec& c = VisibleItems(i);
      TKDBDataValue* sub = field(node, QString::fromLatin1(VoiceCodecKeys(c.CodecType, kvtValue)));
      c.Priority = std::max(0, number(sub, QStringLiteral("Enabled"), 0));  // missing: disabled
      c.Payload = number(sub, QStringLiteral("Payload"), DefaultCodecPayload);
      c.MinJit = number(sub, QStringLiteral("JitterBufferMin"), DefaultMinJit);
      c.MaxJit = number(sub, QStringLiteral("JitterBufferMax"), DefaultMaxJit);
    }
  }
  AdjustPriorities();
  return node != nullptr;
}

void TVoiceCodecsKdb::SaveToKdb(TKDBDataValue* root) const {
  TKDBDataValue* node = root->Fields(QStringLiteral("VoiceCodecs"));
  for (int i = 0; i < VisibleCount(); ++i) {
    const TVoiceCodec& c = VisibleItems(i);
    TKDBDataValue* sub = node->Fields(QString::fromLatin1(VoiceCodecKeys(c.CodecType, kvtValue)));
    sub->Fields(QStringLiteral("Enabled"))->setAsInt(c.Priority);
    sub->Fields(QStringLiteral("Payload"))->setAsInt(c.Payload);
    sub->Fields(QStringLiteral("JitterBufferMin"))->setAsInt(c.MinJit);
    sub->Fields(QStringLiteral("JitterBufferMax"))->setAsInt(c.MaxJit);
  }
}
