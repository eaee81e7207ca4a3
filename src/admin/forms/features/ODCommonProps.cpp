/*
 * Edits the names of the eight call results in eight text boxes, which hold the working copy until
 * Apply. LoadData fills the boxes from the database records, typing marks the dialog as modified,
 * and SaveData builds the records anew from the boxes and stores them in one transaction. The box
 * index and the call result id are the same number throughout. FModified drives the buttons: with
 * changes the second button reads Cancel and puts the stored names back, without changes it closes
 * the dialog.
 */
#include "core/ServerRecords.h"

#include "ODCommonProps.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "KDBMirror_Occ.h"
#include "ODCampaigns.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "qtvcl/MessageBus.h"

using namespace KDB_Occ;

TfrmOutboundDialerCommonProps::TfrmOutboundDialerCommonProps(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("TfrmOutboundDialerCommonProps"));
  setWindowTitle(QStringLiteral("Outbound Dialer Common Properties"));
  auto* tabs = new QTabWidget(this);
  auto* page = new QWidget;
  tabs->addTab(page, QStringLiteral("Call Results"));
  auto* form = new QFormLayout(page);
  const char* const labels[] = {"Answered",      "Busy",          "No Answer",           "Wrong Number",
                                "No resource",   "Configuration problem", "System interruption", "Unexpected internal failure"};
  const char* const names[] = {"edAnswered",   "edBusy",          "edNoAnswer",        "edWrongNumber",
                               "edNoResource", "edConfiguration", "edSysInterruption", "edInternal"};
  for (int i = 0; i < 8; ++i) {
    edResults[i] = new QLineEdit(page);
    edResults[i]->setObjectName(QLatin1String(names[i]));
    edResults[i]->setMaxLength(32);
    form->addRow(QLatin1String(labels[i]), edResults[i]);
    // The clear() and setText() calls in LoadData raise this signal too; without the FSilent check
    // every load would end up as a change by the user.
    connect(edResults[i], &QLineEdit::textChanged, this, [this] {
      if (FSilent) return;
      FModified = true;
      UpdateControls();
    });
  }
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnApply);
  buttons->addWidget(btnCloseCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(tabs, 1);
  main->addLayout(buttons);
  connect(btnApply, &QPushButton::clicked, this, [this] { SaveData(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseCancelClick(); });
  LoadData();
}

TfrmOutboundDialerCommonProps::~TfrmOutboundDialerCommonProps() = default;

void TfrmOutboundDialerCommonProps::LoadData() {
  ++FSilent;
  for (QLineEdit* e : edResults) e->clear();
  // Made before the try block, so SaveData has a list to fill even when the load below fails.
  KDBCallResults = std::make_unique<TCallResultVector>(nullptr);
  try {
    Load_CallResults(KDBCallResults.get());
    for (int i = 0; i < KDBCallResults->results->Count(); ++i) {
      const TCallResult* r = KDBCallResults->results->GetItem(i);
      // The id picks the box: 3 goes to edWrongNumber, while 8 would index past the array and
      // raises an error instead. The names set before the error stay in their boxes.
      const int id = int(r->id);
      if (id < 0 || id > 7) throw EVelmError(QStringLiteral("Call result id: %1 not supported").arg(id));
      edResults[id]->setText(r->name);
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  } catch (const EVelmError& e) {
    ShowErrorDlg(e.Message());
  }
  // Both handlers above end here, so a reported load error still lowers the counter and leaves the
  // dialog unmodified.
  --FSilent;
  FModified = false;
  UpdateControls();
}

bool TfrmOutboundDialerCommonProps::SaveData() {
  KDBCallResults->results->Clear();
  for (int i = 0; i < 8; ++i) {
    // A box that is blank after trimming yields no record. Box 2 with " Nobody " gives a record
    // with id 2 and the name "Nobody".
    const QString name = edResults[i]->text().trimmed();
    if (name.isEmpty()) continue;
    auto* r = new TCallResult(KDBCallResults.get());
    r->id = ECallResult(i);
    r->name = name;
    KDBCallResults->results->Add(r);
  }
  try {
    TransactionDescription t = StartTransaction();
    try {
      OccModule().QueueForUpdate(t, {KDBCallResults.get()});
    } catch (const EVelmDllException&) {
      // A failed queueing abandons the open transaction before the outer handler shows the error
      // and reads the stored names again.
      AbandonTransaction();
      throw;
    }
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    LoadData();
    return false;
  }
  FModified = false;
  UpdateControls();
  return true;
}

void TfrmOutboundDialerCommonProps::UpdateControls() {
  btnApply->setEnabled(FModified);
  btnCloseCancel->setText(FModified ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmOutboundDialerCommonProps::CloseCancelClick() {
  if (!FModified) {
    TVelmDialog::reject();
    return;
  }
  // Cancel keeps the dialog open and reloads it, unlike reject(), which closes it after the same
  // question.
  if (DiscardConfirmed()) LoadData();
}

void TfrmOutboundDialerCommonProps::reject() {
  if (FModified && !DiscardConfirmed()) return;
  TVelmDialog::reject();
}

bool TfrmOutboundDialerCommonProps::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType() &&
      static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_ADMIN_DISPATH_RECONNECT) {
    LoadData();
    return true;
  }
  return TVelmDialog::event(e);
}
