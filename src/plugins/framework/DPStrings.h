// The framework's shared message and display texts.
#pragma once

#include <QString>
#include <QStringList>

extern const QStringList sNoYes;       // "No", "Yes"
extern const QStringList sDisEn;       // "Disable", "Enable"
extern const QStringList sDisAutoOpt;  // "Disabled", "Automatic", "Optional"
// Validation formats of the proxy helpers.
extern const QString sInvalidCharacter_Fmt;     // character, setting
extern const QString sStringLengthIsTooSmall_Fmt;  // setting, length, minimum
extern const QString sStringLengthIsTooBig_Fmt;    // setting, length, maximum
extern const QString sStringLengthIsBad_Fmt;       // setting, length, minimum, maximum
extern const QString sEmpty_Psf;       // " is empty"
extern const QString sIncomplete_Psf;  // " is incomplete"
// The warning a frame shows when the object's custom text did not load.
extern const QString sCantLoadCustomFields_Msg;    // "Can't load custom fields' values"
extern const QString sCantLoadCustomFields_Title;  // "Warning"
// A settings tree too large to be printed into the object's custom text.
extern const QString sCantStoreCustomFields_Msg;
// Identity and description of DP_TarnM.
extern const QString sTarnM_PluginID;
extern const QString sTarnM_Description;
// "<setting> is empty", "<setting> is incomplete".
QString EmptySetting(const QString& setting);
QString IncompleteSetting(const QString& setting);
QString InvalidSetting(const QString& setting, const QString& reason);
QString AppendReason(const QString& message, const QString& reason);
