// The checks of call-rule destinations (phone numbers, voice mailboxes, addresses, caller
// entries) and the find-me destination list behind the destination dialog.
#pragma once

#include "core/CallRuleDef.h"

#include <QString>
#include <QStringList>

#include <vector>

bool CHR_IsValidPhoneNumber(const QString& text);
bool CHR_IsValidVoiceMailBoxNumber(const QString& text);
bool CHR_IsPhoneNumber(const QString& entry);
// The action dialog's check of a forward destination: the error text, empty when it is valid.
QString CheckForwardDestination(const QString& destination);
// A phone number, voice mailbox or user id (an e-mail address): the error text, empty when valid.
QString ValidateNumberOrUser(const QString& text);
// The caller entry dialog's check of a typed number or user id; on success the entry to store
// ("#" and the number, or the user id).
QString ValidateCallerEntry(const QString& text, QString* entry);
// The characters a phone id (a device's unique id) may hold.
bool IsPhoneIdText(const QString& text);

struct TDestinationData {
  QString DisplayValue, Value;
  TCHRDestinationType DType = chrdtUndefined;
};

// One line of the destination dialog.
struct TDestinationLine {
  TDestinationData Data;
  bool Active = false;
  bool AllMyPhonesEnabled = true;
  bool IsDefined() const;
  QString FormattedDestination() const;
};

// The lines of a find-me step (four in the dialog): loaded from and written to the formatted
// contacts text, with one empty line always offered after the filled ones.
class TDestinationList {
public:
  TDestinationList(int lines, std::vector<KDB_CallRouting::TMetaDevice> metaDevices);
  int Count() const { return int(FLines.size()); }
  const TDestinationLine& Line(int i) const { return FLines.at(size_t(i)); }
  // Sets a line's destination (a defined type activates the line), then runs the change handling.
  void SetDestination(int line, TCHRDestinationType type, const QString& display, const QString& value);
  // Reads a formatted destination ("#100", "$id", "*") into a line; an unknown prefix is ignored.
  void SetFormattedDestination(int line, const QString& formatted);
  void SetDelimitedText(const QString& text);
  // The defined active destinations, each quoted (inner quotes doubled), joined by ",".
  QString GetDelimitedText() const;
  QString GetContacts() const;
  bool IsAnyDefinedDestination() const;
  bool IsAnyDestination(TCHRDestinationType type) const;
  // Every line's check in order: the first error, empty when all pass (an emptied phone-number
  // line becomes undefined and passes).
  QString Check();
  void ClearAll();

private:
  void Changed();
  std::vector<TDestinationLine> FLines;
  std::vector<KDB_CallRouting::TMetaDevice> FMetaDevices;
};
