/*
 * Lets the user choose a file and its format, shows the rows it would give and imports them into a
 * code list; a second, small dialog asks for one line of text. Changes to the file name,
 * delimiter, qualifier or start row lead to Preview, which parses the file again. Preview and
 * Import both start from GetImportSettings, so they read the file in the same way apart from the
 * preview's row limit. The list changes in Import alone, and the dialog closes with mrOk only when
 * that succeeded.
 */
#include "core/ServerRecords.h"
#include "CADCodeListImport_Dlg.h"

#include "CADCodeListImport.h"
#include "core/CADTemplates.h"
#include "grid/StrictVelmControls.h"
#include "qtvcl/DialogRunner.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace CADCodeListFiles;

TfrmCADCodeListImport::TfrmCADCodeListImport(QWidget* owner, TCADCodeList* codes) : TVelmDialog(owner), FCodes(codes) {
  setObjectName(QStringLiteral("frmCADCodeListImport"));
  setWindowTitle(QStringLiteral("Code List Import"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* fileRow = new QHBoxLayout;
  edFileName = new QLineEdit(this);
  edFileName->setObjectName(QStringLiteral("edFileName"));
  edFileName->setReadOnly(true);
  btnBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
  fileRow->addWidget(edFileName, 1);
  fileRow->addWidget(btnBrowse);
  form->addRow(QStringLiteral("File to import:"), fileRow);
  cbDelimiter = new QComboBox(this);
  cbDelimiter->setObjectName(QStringLiteral("cbDelimiter"));
  // The character itself is the item's data and GetImportSettings reads it back from there, so
  // titles and order can change without touching the parsing.
  for (const TCharStringPair& p : sCADCodesDelimiters) cbDelimiter->addItem(QLatin1String(p.Title), QVariant(p.Value));
  form->addRow(QStringLiteral("Delimiter:"), cbDelimiter);
  velmseStartAt = new QSpinBox(this);
  velmseStartAt->setObjectName(QStringLiteral("velmseStartAt"));
  // The value is a zero-based line index: 0 reads from the first line, 1 skips a header line.
  velmseStartAt->setRange(0, 65535);
  form->addRow(QStringLiteral("Start import at row:"), velmseStartAt);
  cbTextQualifier = new QComboBox(this);
  cbTextQualifier->setObjectName(QStringLiteral("cbTextQualifier"));
  for (const TCharStringPair& p : sCADCodesTextQualifier) cbTextQualifier->addItem(QLatin1String(p.Title), QVariant(p.Value));
  form->addRow(QStringLiteral("Text qualifier"), cbTextQualifier);
  layout->addLayout(form);
  lvPreview = new QTreeWidget(this);
  lvPreview->setObjectName(QStringLiteral("lvPreview"));
  lvPreview->setRootIsDecorated(false);
  lvPreview->setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Description")});
  lvPreview->header()->resizeSection(0, 120);
  layout->addWidget(lvPreview, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnApply = new QPushButton(QStringLiteral("&Import"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnApply);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  resize(440, 380);

  connect(btnBrowse, &QPushButton::clicked, this, [this] { BrowseFile(); });
  connect(btnApply, &QPushButton::clicked, this, &TfrmCADCodeListImport::btnApplyClick);
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  // Connected after the combo boxes are filled. The first addItem changes the current index, which
  // would otherwise run Preview before lvPreview exists.
  connect(cbDelimiter, &QComboBox::currentIndexChanged, this, [this] { Preview(); });
  connect(cbTextQualifier, &QComboBox::currentIndexChanged, this, [this] { Preview(); });
  connect(velmseStartAt, &QSpinBox::valueChanged, this, [this] { Preview(); });
}

TImportSettings TfrmCADCodeListImport::GetImportSettings() const {
  TImportSettings s;
  s.FileName = edFileName->text();
  s.Delimiter = cbDelimiter->currentData().value<QChar>();
  s.TextQualifier = cbTextQualifier->currentData().value<QChar>();
  s.StartAt = velmseStartAt->value();
  // No limit from the dialog, so a file with more than kMaxImportLines lines is refused rather
  // than imported in part.
  s.MaxRows = INT_MAX;
  return s;
}

void TfrmCADCodeListImport::SetFileName(const QString& name) {
  edFileName->setText(name);
  Preview();
}

bool TfrmCADCodeListImport::BrowseFile() {
  QFileDialog dlg(this, QString());
  dlg.setObjectName(QStringLiteral("odBrowse"));
  const QStringList filters = {QStringLiteral("Comma-separated values (*.csv)"), QStringLiteral("Text files (*.txt)"),
                               QStringLiteral("All files (*)")};
  dlg.setNameFilters(filters);
  // A typed name need not exist as typed: "codes" with the CSV filter is codes.csv when that
  // exists (CheckExtension); a file that is missing is refused at "&Import".
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  // The position in `filters` plus one is the index CheckExtension expects: 1 for CSV, 2 for text,
  // 3 for all files. A filter that is not found gives -1 + 1 = 0, which leaves the name alone. The
  // order of `filters` must therefore stay as it is.
  SetFileName(CheckExtension(dlg.selectedFiles().first(), int(filters.indexOf(dlg.selectedNameFilter())) + 1));
  return true;
}

void TfrmCADCodeListImport::Preview() {
  lvPreview->setUpdatesEnabled(false);
  lvPreview->clear();
  TImportSettings s = GetImportSettings();
  // The last line index shown, so at most 1001 lines are parsed. A file with too many lines still
  // gets a preview, though the import refuses it.
  s.MaxRows = 1000;
  // Errors are not reported here, since Preview runs on each change of a setting; the list just
  // stays empty, and Import shows the message.
  QString ignored;
  if (!s.FileName.isEmpty())
    ParseFile(s,
              [this](const QString& code, const QString& description) {
                // The tree passed as parent takes ownership of the item, and the clear() above
                // deletes the items of the previous preview.
                new QTreeWidgetItem(lvPreview, QStringList{code, description});
              },
              ignored);
  lvPreview->setUpdatesEnabled(true);
}

bool TfrmCADCodeListImport::Import() {
  // Without a list there is nothing to import into; the dialog then stays open without a message.
  if (!FCodes) return false;
  QString error, notice;
  if (!ImportCodeList(*FCodes, GetImportSettings(), error, &notice)) {
    ShowErrorDlg(error);
    return false;
  }
  // The codes are already replaced at this point, so the notice is information only and the import
  // still counts as done.
  if (!notice.isEmpty()) ShowWarningDlg(notice);
  return true;
}

void TfrmCADCodeListImport::btnApplyClick() {
  // After a failed import the dialog stays open, so another file or other settings can be tried.
  if (Import()) done(mrOk);
}

TdlgInputQueryUtf8::TdlgInputQueryUtf8(QWidget* owner, const QString& caption, const QString& prompt, int maxSize,
                                       const QString& value)
    : TVelmDialog(owner) {
  setObjectName(QStringLiteral("dlgInputQueryUtf8"));
  setWindowTitle(caption);
  // Dialog units from the average letter of the dialog's font: a quarter of its width across,
  // an eighth of its height down.
  const QFontMetrics fm(font());
  // The mean advance of the 52 letters, rounded down by the integer division.
  const int aveX = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
  const int aveY = fm.height();
  // Rounds to the nearest pixel by adding half the divisor: with aveX 6, dx(50) is (300 + 2) / 4 =
  // 75, and with aveY 13, dy(14) is (182 + 4) / 8 = 23.
  auto dx = [aveX](int u) { return (u * aveX + 2) / 4; };
  auto dy = [aveY](int u) { return (u * aveY + 4) / 8; };
  auto* label = new QLabel(prompt, this);
  label->setObjectName(QStringLiteral("lblPrompt"));
  label->setWordWrap(true);
  // The height follows from the wrapped prompt. The edit, the buttons and the dialog's height are
  // each placed from the item above, so the order of these steps matters.
  label->setGeometry(dx(8), dy(8), dx(164), label->heightForWidth(dx(164)));
  edValue = new VelmGrid::TUtf8Edit(this);
  edValue->setObjectName(QStringLiteral("edValue"));
  edValue->SetSize(maxSize);
  edValue->setText(value);
  edValue->selectAll();
  // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of 5
  // pixels.
  edValue->setGeometry(dx(8), label->geometry().bottom() + 1 + 5, dx(164), edValue->sizeHint().height());
  const int buttonTop = edValue->geometry().bottom() + 1 + 15;
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  // The buttons span units 38 to 88 and 92 to 142 of a width of 180, which leaves 38 units on
  // either side.
  ok->setGeometry(dx(38), buttonTop, dx(50), dy(14));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  cancel->setGeometry(dx(92), buttonTop, dx(50), dy(14));
  connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  setFixedSize(dx(180), buttonTop + dy(14) + 13);
}

QString TdlgInputQueryUtf8::Value() const { return edValue->text(); }

bool InputQueryUtf8(const QString& caption, const QString& prompt, int maxSize, QString& value) {
  TdlgInputQueryUtf8 dlg(QApplication::activeWindow(), caption, prompt, maxSize, value);
  // Centred by its own (fixed) size.
  if (const QScreen* s = QGuiApplication::primaryScreen()) dlg.move(s->geometry().center() - dlg.rect().center());
  // On any result but OK `value` keeps what the caller passed in. An empty text confirmed with OK
  // is returned as such, so the caller has to check for it.
  if (qtvcl::DialogRunner::ExecModal(&dlg) != mrOk) return false;
  value = dlg.Value();
  return true;
}
