// The customer's contact data that the system keeps for its support centre.
#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;

struct TCSSContactInfo {
  QString Company, FirstName, LastName, Title, Office, Mobile, Emergency, PrimaryEMail, SecondaryEMail;
  std::array<QString*, 9> Fields() {
    return {&Company, &FirstName, &LastName, &Title, &Office, &Mobile, &Emergency, &PrimaryEMail, &SecondaryEMail};
  }
};

class TFrmCSSContactInfo : public QWidget {
  Q_OBJECT
public:
  explicit TFrmCSSContactInfo(QWidget* parent = nullptr);

  QWidget* pnlTop;
  QLabel *lblHint1, *lblHint2, *lblError;
  QWidget* pnlError;
  // In field order: company, first and last name, title, office, mobile, emergency, two e-mails.
  std::array<QLineEdit*, 9> Edits{};
  std::function<void()> OnChange;

  // Reads the system's record; a library error passes on.
  void LoadData();
  // Writes the record (no texts at all when every field is empty); a library error passes on.
  bool SaveData();
  bool CheckErrors();
  void UpdateControls();
  bool IsEmpty() const;
  const TCSSContactInfo& Data() const { return FData; }

private:
  void GetInfo();
  void SetInfo();
  void ShowError(const QString& text);
  void DoOnChange();
  void edtSecondaryChange(int field);
  TCSSContactInfo FData;
  bool FSilentMode = false;
  bool FCheckOnEditing = false;
};
