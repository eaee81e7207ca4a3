// Administrator XML of the Polycom plug-in: checked, merged into a generated document, taken
// apart as an old stored profile text and converted to the new format. Whatever the text, the
// documents written afterwards parse and are plain ASCII.
#include <cstdlib>

#include "CfcConvert.h"
#include "PolycomXml.h"

namespace {
void Require(bool ok) {
  if (!ok) std::abort();
}
bool Ascii(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 127) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TPolycomXml::VerifyXml(text);
  TPolycomXml::IsXmlEmpty(text);
  TPolycomXml doc(QStringLiteral("<sip><device device.set=\"1\"/></sip>"));
  doc.MergeBody(text);
  const QString body = doc.Body();
  Require(TPolycomXml::VerifyXml(body) && Ascii(body));
  Require(doc.GetValue(QStringLiteral("/sip/device/device.set")).size() <= static_cast<qsizetype>(size) + 1);
  TPolycomXml custom(text);
  if (custom.IsXmlValid()) {
    custom.Cleanup();
    Require(custom.Body().isEmpty() || TPolycomXml::VerifyXml(custom.Body()));
    TCfcReports reports;
    const QString converted = CfcConvertText(text, reports);
    if (custom.Root() == QLatin1String("sip") || custom.Root() == QLatin1String("phone1"))
      Require(TPolycomXml::VerifyXml(converted) && Ascii(converted));
  }
  return 0;
}
