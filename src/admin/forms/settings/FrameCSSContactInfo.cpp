/*
 * Shows and edits the contact record that the system library holds. LoadData reads the record into
 * FData and UpdateControls copies FData into the nine edits; each user edit then goes back into
 * FData at once, and SaveData sends FData to the library. Names, captions, edits, data fields and
 * library pointers are matched purely by position 0 to 8, so a change of order has to be made in
 * every one of these tables. FSilentMode tells edits filled by code from edits made by the user.
 */
#include "FrameCSSContactInfo.h"

#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/CodePage1252.h"

#include "IPC_SC_Boards.h"
// ControlExports.h is read with this name replaced, so its SC_IsConsolePort cannot clash with one
// of the same name from the headers above. The define and the undef have to enclose just that
// include.
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/control/ControlExports.h"
#undef SC_IsConsolePort

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include <vector>

namespace {

const char* const kContactEditNames[9] = {"edtCompany", "edtFirstName", "edtLastName", "edtTitle", "edtOffice",
                                          "edtMobile", "edtEmergency", "edtPrimary", "edtSecondary"};
const char* const kContactCaptions[9] = {"Company", "First Name", "Last Name", "Title", "Office",
                                         "Mobile", "Emergency", "Primary E-mail", "Secondary E-mail"};

// Clears the flag on every way out of the scope, an exception included; a flag left set would make
// the frame ignore all later typing.
struct ContactRestore {
  bool& flag;
  ~ContactRestore() { flag = false; }
};

}  // namespace

TFrmCSSContactInfo::TFrmCSSContactInfo(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrmCSSContactInfo"));
  auto* v = new QVBoxLayout(this);
  pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  auto* tv = new QVBoxLayout(pnlTop);
  tv->setContentsMargins(0, 0, 0, 0);
  lblHint1 = new QLabel(QStringLiteral("Please complete the contact information below. This information will be used solely "
                                       "to contact you in regard to issues related to your system."),
                        pnlTop);
  lblHint1->setWordWrap(true);
  lblHint2 = new QLabel(QStringLiteral("You may update this information at any time by selecting Provision > System Settings "
                                       "> Contact Information"),
                        pnlTop);
  lblHint2->setWordWrap(true);
  tv->addWidget(lblHint1);
  tv->addWidget(lblHint2);
  v->addWidget(pnlTop);
  auto* contact = new QGroupBox(QStringLiteral("Contact"), this);
  auto* cf = new QFormLayout(contact);
  auto* numbers = new QGroupBox(QStringLiteral("Contact Numbers"), this);
  auto* nf = new QFormLayout(numbers);
  // Indexes 0 to 3 (company to title) go into the Contact box, 4 to 8 (office to secondary e-mail)
  // into Contact Numbers.
  for (int i = 0; i < 9; ++i) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(kContactEditNames[i]));
    e->setMaxLength(254);
    (i < 4 ? cf : nf)->addRow(QLatin1String(kContactCaptions[i]), e);
    Edits[std::size_t(i)] = e;
    // One handler serves all nine edits; the captured index tells it which data field to update.
    connect(e, &QLineEdit::textChanged, this, [this, i] { edtSecondaryChange(i); });
  }
  v->addWidget(contact);
  v->addWidget(numbers);
  pnlError = new QWidget(this);
  pnlError->setObjectName(QStringLiteral("pnlError"));
  auto* eh = new QHBoxLayout(pnlError);
  auto* glyph = new QLabel(pnlError);
  glyph->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
  lblError = new QLabel(pnlError);
  lblError->setObjectName(QStringLiteral("lblError"));
  eh->addWidget(glyph);
  eh->addWidget(lblError, 1);
  pnlError->hide();
  v->addWidget(pnlError);
  v->addStretch(1);
}

void TFrmCSSContactInfo::LoadData() {
  GetInfo();
  UpdateControls();
}

void TFrmCSSContactInfo::GetInfo() {
  IPC_SC::t_csinfo r;
  IPC_SC::t_csinfo_Construct(&r);
  // Frees the library's strings on return and also when SCCS_GetInfo throws. The texts are
  // converted into QStrings before that happens.
  struct Release {
    IPC_SC::t_csinfo* r;
    ~Release() { IPC_SC::t_csinfo_Free(r); }
  } release{&r};
  SCCS_GetInfo(&r);
  const char* texts[9] = {r.company, r.firstname, r.lastname, r.title, r.office,
                          r.mobile, r.emergency, r.primary_email, r.secondary_email};
  auto fields = FData.Fields();
  // A null pointer from the library becomes an empty string; other texts are decoded from code
  // page 1252.
  for (int i = 0; i < 9; ++i) *fields[std::size_t(i)] = texts[i] ? qtvcl::CodePage1252::ToUnicode(QByteArray(texts[i])) : QString();
}

void TFrmCSSContactInfo::UpdateControls() {
  // setText emits textChanged; without the silent mode, filling the edits would call OnChange as
  // if the user had typed.
  FSilentMode = true;
  ContactRestore restore{FSilentMode};
  // A blank company is taken from the system settings. It goes into FData and not just into the
  // edit, so the next SaveData stores it even if the user changes nothing.
  if (FData.Company.trimmed().isEmpty()) {
    if (const KDB_Settings::TCompanyAddress* a = KDB_Settings::SettingsModule().company_addr()) FData.Company = a->CompanyName;
  }
  auto fields = FData.Fields();
  for (std::size_t i = 0; i < 9; ++i) Edits[i]->setText(*fields[i]);
}

void TFrmCSSContactInfo::edtSecondaryChange(int field) {
  if (FSilentMode) return;
  *FData.Fields()[std::size_t(field)] = Edits[std::size_t(field)]->text();
  // Active after a failed check, so the message follows the typing until the entries pass.
  if (FCheckOnEditing) CheckErrors();
  DoOnChange();
}

void TFrmCSSContactInfo::DoOnChange() {
  if (OnChange) OnChange();
}

// Checks the trimmed edits and reports the first problem found: first name, last name, then at
// least one of the fields 4 to 8. Company and title may stay empty. A failure turns on checking at
// each edit, a pass turns it off again.
bool TFrmCSSContactInfo::CheckErrors() {
  auto text = [this](int i) { return Edits[std::size_t(i)]->text().trimmed(); };
  QString error;
  if (text(1).isEmpty())
    error = QStringLiteral("First Name is empty");
  else if (text(2).isEmpty())
    error = QStringLiteral("Last Name is empty");
  else if (text(4).isEmpty() && text(5).isEmpty() && text(6).isEmpty() && text(7).isEmpty() && text(8).isEmpty())
    error = QStringLiteral("At least one contact field should be filled");
  if (!error.isEmpty()) {
    ShowError(error);
    FCheckOnEditing = true;
    return false;
  }
  pnlError->hide();
  FCheckOnEditing = false;
  return true;
}

void TFrmCSSContactInfo::ShowError(const QString& text) {
  lblError->setText(text);
  pnlError->show();
}

bool TFrmCSSContactInfo::IsEmpty() const {
  // Fields() is not const because it hands out writable pointers; they are only read here. The
  // texts are not trimmed, so a single blank counts as filled.
  auto& d = const_cast<TCSSContactInfo&>(FData);
  for (QString* f : d.Fields())
    if (!f->isEmpty()) return false;
  return true;
}

// Does not run CheckErrors; the result is true whenever SCCS_SetInfo returns normally.
bool TFrmCSSContactInfo::SaveData() {
  SetInfo();
  return true;
}

void TFrmCSSContactInfo::SetInfo() {
  IPC_SC::t_csinfo r{};
  // Owns the encoded texts that r points into, so it has to live until SCCS_SetInfo returns. For
  // the same reason r must not be passed to t_csinfo_Free.
  std::vector<QByteArray> bytes;
  // For an empty record the pointers in r stay null instead of pointing to empty strings.
  if (!IsEmpty()) {
    bytes.reserve(9);
    for (QString* f : FData.Fields()) bytes.push_back(qtvcl::CodePage1252::FromUnicode(*f));
    char** fields[9] = {&r.company, &r.firstname, &r.lastname, &r.title, &r.office,
                       &r.mobile, &r.emergency, &r.primary_email, &r.secondary_email};
    for (std::size_t i = 0; i < 9; ++i) *fields[i] = bytes[i].data();
  }
  SCCS_SetInfo(&r);
}
