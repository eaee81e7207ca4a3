// "Phone Numbers": the used or free extension and DID numbers that match a dial pattern, as
// collapsed ranges. Changes nothing on the system.
#pragma once

#include "PhoneLists.h"

#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
namespace VelmGrid {
class TPatternComboBox;
}
namespace KDB_Acd {
class TVelmACDConfig;
}

enum TPhoneLookupMode { plmExtNotUsed = 0, plmExtUsed = 1, plmDIDNotUsed = 2, plmDIDUsed = 3 };

class TfrmPhoneLookup : public QWidget {
  Q_OBJECT
public:
  explicit TfrmPhoneLookup(QWidget* parent = nullptr);
  ~TfrmPhoneLookup() override;

  QRadioButton* rbExtUsed = nullptr;
  QRadioButton* rbExtNotUsed = nullptr;
  QRadioButton* rbDIDNotUsed = nullptr;
  QRadioButton* rbDIDUsed = nullptr;
  QWidget* PanelPhoneLength = nullptr;
  QSpinBox* edLength = nullptr;
  VelmGrid::TPatternComboBox* cbPattern = nullptr;
  QPushButton* EHSHelpButton = nullptr;
  QPushButton* btnClose = nullptr;
  QPlainTextEdit* memResults = nullptr;

  TPhoneLookupMode Mode() const { return FMode; }
  void SetMode(TPhoneLookupMode mode);
  void SetPattern(const QString& pattern);
  void SetPhoneLength(int length);
  void Recompute();
  const TPhoneList& PhoneList() const { return *FPhoneList; }
  const QStringList& InsidePatterns() const { return FInsidePatterns; }
  // How often the user list was read from the system (it is read again only after it changed).
  int UserListReads() const { return FUserListReads; }

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void ShowRBClick(QRadioButton* button);
  void FillInsidePatterns();
  bool CollectExtensions(TNumbersInUse& inUse);
  void CollectDIDs(TNumbersInUse& inUse);

  TPhoneLookupMode FMode = plmExtNotUsed;
  bool FShowDID = false;
  bool FShowUsed = false;
  bool FHasDID = false;
  QString FPattern;
  int FPhoneLength = 0;
  int FPatternLength = 0;
  std::unique_ptr<TPhoneList> FPhoneList;
  QStringList FInsidePatterns;
  std::array<QRadioButton*, 4> ShowRadioButtons{};
  std::unique_ptr<KDB_Acd::TVelmACDConfig> FACDConfig;
  bool FUsersChanged = true;
  int FUserListReads = 0;
  bool FSwitching = false;
};

void RegisterPhoneLookup();
