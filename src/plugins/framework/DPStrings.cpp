#include "DPStrings.h"

const QStringList sNoYes{QStringLiteral("No"), QStringLiteral("Yes")};
const QStringList sDisEn{QStringLiteral("Disable"), QStringLiteral("Enable")};
const QStringList sDisAutoOpt{QStringLiteral("Disabled"), QStringLiteral("Automatic"), QStringLiteral("Optional")};
const QString sCantStoreCustomFields_Msg =
    QStringLiteral("The settings are too large to be stored (more than 1 MiB); the stored settings were kept");
const QString sInvalidCharacter_Fmt = QStringLiteral("Invalid character \"%1\" in %2");
const QString sStringLengthIsTooSmall_Fmt = QStringLiteral("%1 length is %2, but it should be at least %3 characters long");
const QString sStringLengthIsTooBig_Fmt = QStringLiteral("%1 length is %2, but it should be no more than %3 characters long");
const QString sStringLengthIsBad_Fmt = QStringLiteral("%1 length is %2, but it should be %3-%4 characters long");

const QString sCantLoadCustomFields_Msg = QStringLiteral("Can't load custom fields' values");
const QString sCantLoadCustomFields_Title = QStringLiteral("Warning");
const QString sTarnM_PluginID = QStringLiteral("TarnM Devices");
const QString sTarnM_Description = QStringLiteral(
    "Device plug-in for the TarnM Alder, Birch, Aspen, Cherry and Dogwood and the TarnR Linden, "
    "Olive, Poplar, Spruce and Magnolia desk phones");

const QString sEmpty_Psf = QStringLiteral(" is empty");
const QString sIncomplete_Psf = QStringLiteral(" is incomplete");

QString EmptySetting(const QString& setting) { return setting + sEmpty_Psf; }
QString IncompleteSetting(const QString& setting) { return setting + sIncomplete_Psf; }
QString InvalidSetting(const QString& setting, const QString& reason) {
  return reason.isEmpty() ? QStringLiteral("Invalid ") + setting
                          : QStringLiteral("Invalid ") + setting + QStringLiteral(": ") + reason;
}
QString AppendReason(const QString& message, const QString& reason) { return message + QStringLiteral(": ") + reason; }
