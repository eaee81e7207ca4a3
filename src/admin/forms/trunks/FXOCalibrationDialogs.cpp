/*
 * Drives FXO line calibration through two dialogs and the wrappers UI tests use on them. The first
 * turns its controls into a TCalibrParams and a line range. The second keeps row indexes into the
 * port list of the configuration given to SetFXOConfig, and a mediator hands those ports to the
 * grid uncopied. Each monitor timer message makes a visible progress dialog poll the ports still
 * calibrating, repaint and set its buttons again. SetFXOConfig has to come first, since the rows
 * and the stop call both work on that configuration.
 */
#include "FXOCalibrationDialogs.h"

#include "AnalogProvisioning.h"
#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Both dialogs open in the middle of the screen.
void CentreOnScreen(QWidget* dialog) {
  // The dialog's own screen is preferred, the primary one is the fallback, and with neither the
  // dialog stays where it is. rect() starts at 0,0, so its centre is half the size: a 400 by 300
  // dialog on an area centred at 960,520 moves to 761,371.
  if (const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen())
    dialog->move(screen->availableGeometry().center() - dialog->rect().center());
}
}  // namespace

void TdlgFXOCalibrationParams::showEvent(QShowEvent* e) {
  // Centring waits for the show event because the layout has given the dialog its size by then; in
  // the constructor it would be worked out from a size that still changes.
  TVelmDialog::showEvent(e);
  CentreOnScreen(this);
}

void TdlgFXOCalibrationProgress::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  CentreOnScreen(this);
}

using namespace KDB_Circuits;
using VelmGrid::TEditType;
using VelmGrid::TGetCellValuePurpose;
using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridColumn;
using VelmGrid::TVedavoGridMediator;
using VelmGrid::TVedavoGridRowInfo;

// ---- Initiate Analog Calibration -----------------------------------------------------------

TdlgFXOCalibrationParams::TdlgFXOCalibrationParams(QWidget* owner, int maxLines) : TVelmDialog(owner) {
  setObjectName(QStringLiteral("dlgFXOCalibrationParams"));
  setWindowTitle(QStringLiteral("Initiate Analog Calibration"));
  auto* v = new QVBoxLayout(this);
  auto* lines = new QHBoxLayout;
  seLinesFrom = new QSpinBox(this);
  seLinesTo = new QSpinBox(this);
  // The inner max keeps the range valid when maxLines is 0 or negative: both boxes then offer only
  // 1. With 8 ports the dialog opens on 1 through 8, the lower box resting at its minimum.
  for (QSpinBox* s : {seLinesFrom, seLinesTo}) s->setRange(1, std::max(1, maxLines));
  seLinesFrom->setObjectName(QStringLiteral("seLinesFrom"));
  seLinesTo->setObjectName(QStringLiteral("seLinesTo"));
  seLinesTo->setValue(seLinesTo->maximum());
  lines->addWidget(new QLabel(QStringLiteral("Lines"), this));
  lines->addWidget(seLinesFrom);
  lines->addWidget(new QLabel(QStringLiteral("through"), this));
  lines->addWidget(seLinesTo);
  lines->addStretch();
  v->addLayout(lines);

  // Builds one step: a ticked check box with an indented label and number edit below it. The
  // widget pointers come in by reference because they are members that get their value here; the
  // connections and UpdateControls further down need them set.
  auto step = [&](QCheckBox*& box, const char* name, const QString& caption, QLabel*& label, VelmGrid::TPhoneEdit*& edit,
                  const char* editName, const QString& editCaption) {
    box = new QCheckBox(caption, this);
    box->setObjectName(QLatin1String(name));
    box->setChecked(true);
    v->addWidget(box);
    auto* row = new QHBoxLayout;
    label = new QLabel(editCaption, this);
    edit = new VelmGrid::TPhoneEdit(this);
    edit->setObjectName(QLatin1String(editName));
    edit->setMaxLength(16);
    row->addSpacing(20);
    row->addWidget(label);
    row->addWidget(edit, 1);
    v->addLayout(row);
  };
  step(chbGA, "chbGA", QStringLiteral("Gain Adjustment"), lblNumToCall, speNumToCall, "speNumToCall",
       QStringLiteral("Number to call"));
  step(chbERA, "chbERA", QStringLiteral("Echo Return Adjustment"), lblBreakTone, speBreakTone, "speBreakTone",
       QStringLiteral("Number to break dial tone"));

  // The shared parent makes the three radio buttons exclusive. The one checked here is also what
  // Params returns when neither of the other two is checked.
  gbGAFails = new QGroupBox(QStringLiteral("If Gain Adjustment Fails"), this);
  auto* g = new QVBoxLayout(gbGAFails);
  rbCalibrate = new QRadioButton(QStringLiteral("Calibrate anyway"), gbGAFails);
  rbSkip = new QRadioButton(QStringLiteral("Skip circuit"), gbGAFails);
  rbStop = new QRadioButton(QStringLiteral("Stop process"), gbGAFails);
  rbCalibrate->setChecked(true);
  for (QRadioButton* r : {rbCalibrate, rbSkip, rbStop}) g->addWidget(r);
  v->addWidget(gbGAFails);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnSend = new QPushButton(QStringLiteral("Start"), this);
  btnSend->setObjectName(QStringLiteral("btnSend"));
  btnSend->setDefault(true);
  BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* b : {btnSend, BitBtn1, btnHelp}) buttons->addWidget(b);
  v->addLayout(buttons);

  connect(btnSend, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  // The range stays a range: each end pushes the other.
  connect(seLinesFrom, &QSpinBox::valueChanged, this, [this](int n) {
    // The two handlers cannot chase each other, because the value they pass on satisfies the
    // other's test. Raising the first end of 3 through 5 to 7 sets the second to 7, whose handler
    // finds 7 < 7 false.
    if (n > seLinesTo->value()) seLinesTo->setValue(n);
  });
  connect(seLinesTo, &QSpinBox::valueChanged, this, [this](int n) {
    if (n < seLinesFrom->value()) seLinesFrom->setValue(n);
  });
  for (QCheckBox* b : {chbGA, chbERA}) connect(b, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  for (QLineEdit* e : std::initializer_list<QLineEdit*>{speNumToCall, speBreakTone})
    connect(e, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
  // The boxes were ticked before their signals were connected, so the first state is set by hand:
  // both steps are on and both numbers empty, which leaves Start disabled.
  UpdateControls();
}

void TdlgFXOCalibrationParams::SetLines(int from, int to) {
  // The lower end is set last and so wins when the arguments cross: SetLines(5, 3) first sets the
  // upper box to 3, then 5 in the lower box pushes it up, giving 5 through 5. The spin boxes clamp
  // numbers outside their range.
  seLinesTo->setValue(to);
  seLinesFrom->setValue(from);
}

int TdlgFXOCalibrationParams::LinesFrom() const { return seLinesFrom->value(); }
int TdlgFXOCalibrationParams::LinesTo() const { return seLinesTo->value(); }

void TdlgFXOCalibrationParams::UpdateControls() {
  const bool ga = chbGA->isChecked(), era = chbERA->isChecked();
  lblNumToCall->setEnabled(ga);
  speNumToCall->setEnabled(ga);
  lblBreakTone->setEnabled(era);
  speBreakTone->setEnabled(era);
  // Only the look of the group depends on both steps being on; Params reads the radio buttons
  // whether the group is enabled or not.
  gbGAFails->setEnabled(ga && era);
  // At least one step, and a number for each ticked one. Gain adjustment alone with its number
  // enables Start although the other number is empty; with both boxes off nothing typed can enable
  // it.
  btnSend->setEnabled((ga || era) && (!ga || !speNumToCall->text().isEmpty()) &&
                      (!era || !speBreakTone->text().isEmpty()));
}

TCalibrParams TdlgFXOCalibrationParams::Params() const {
  TCalibrParams p;
  if (chbGA->isChecked()) p.Action.Include(TCalibrAction::calaRxGA);
  if (chbERA->isChecked()) p.Action.Include(TCalibrAction::calaERA);
  // Both numbers are passed on even when their step is off, so Action alone tells which steps were
  // chosen.
  p.strTone_Break = speBreakTone->text();
  p.strCall_Num = speNumToCall->text();
  p.GA_Fail_Action = rbSkip->isChecked()   ? TGAFailAction::gaf_Skip
                     : rbStop->isChecked() ? TGAFailAction::gaf_Stop
                                           : TGAFailAction::gaf_Calibrate;
  return p;
}

// ---- FXO Calibration Progress --------------------------------------------------------------

// Rows are the ports; the Accept column is a check box.
class TCalibrationMediator : public TVedavoGridMediator {
public:
  // The dialog owns this mediator, so the bare pointer back to it stays valid for the mediator's
  // whole life.
  explicit TCalibrationMediator(TdlgFXOCalibrationProgress* dialog) : FDialog(dialog) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return FDialog->RowCount(); }
  // The row data is the live port object. A repaint therefore shows the current values, which is
  // why Poll needs no more than update() after a step.
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = FDialog->RowCircuit(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* c = static_cast<const TFXOCircuit*>(row);
    if (!c) return QString();
    // The tags are the positions in the constructor's columns table, and FXOCalibrationColumnNames
    // follows the same order. A column added or moved in one place has to be changed in all three.
    switch (tag) {
      case 0: return QString::number(c->fxo_no);
      case 1: return c->Accept_Cal_Res;
      case 2: return FXOCalibration::CalibrationProgress(*c);
      case 3: return FXOCalibration::BeforeCalibrSummary(*c);
      case 4: return FXOCalibration::TempCalResSummary(*c);
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid*, int tag, TRowData row, const QVariant& value) override {
    if (tag != 1) return;
    // The grid identifies a row by its port pointer while SetAccepted wants the index, hence the
    // search. SetAccepted can still turn the change down.
    for (int i = 0; i < FDialog->RowCount(); ++i)
      if (FDialog->RowCircuit(i) == row) FDialog->SetAccepted(i, value.toBool());
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData, TEditType& t) override {
    t = tag == 1 ? TEditType::etCheckBox : TEditType::etNone;
  }

private:
  TdlgFXOCalibrationProgress* FDialog;
};

TdlgFXOCalibrationProgress::TdlgFXOCalibrationProgress(QWidget* owner) : TVelmDialog(owner) {
  setObjectName(QStringLiteral("dlgFXOCalibrationProgress"));
  setWindowTitle(QStringLiteral("FXO Calibration Progress"));
  auto* v = new QVBoxLayout(this);
  pvgProgress = new TVedavoGrid(this);
  pvgProgress->setObjectName(QStringLiteral("pvgProgress"));
  const std::pair<const char*, int> columns[] = {{"#", 30},
                                                 {"Accept", 50},
                                                 {"Progress", 250},
                                                 {"Before Calibration: Rx Loss / ERL", 200},
                                                 {"After Calibration: Rx Loss / ERL", 200}};
  int tag = 0;
  for (const auto& [caption, width] : columns) {
    auto* c = new TVedavoGridColumn(this);
    c->SetGrid(pvgProgress);
    c->SetTag(tag++);
    c->SetHeaderCaption(QLatin1String(caption));
    c->SetWidth(width);
  }
  pvgProgress->SetOptionOn(VelmGrid::pvgEditing, true);
  v->addWidget(pvgProgress, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnAccept = new QPushButton(QStringLiteral("Accept Selected"), this);
  btnAccept->setObjectName(QStringLiteral("btnAccept"));
  btnAccept->setDefault(true);
  // Stays off until UpdateButtons finds every row finished and one of them ticked.
  btnAccept->setEnabled(false);
  btnStopCancel = new QPushButton(QStringLiteral("Stop Calibration"), this);
  btnStopCancel->setObjectName(QStringLiteral("btnStopCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* b : {btnAccept, btnStopCancel, btnHelp}) buttons->addWidget(b);
  v->addLayout(buttons);
  connect(btnAccept, &QPushButton::clicked, this, [this] {
    if (btnAccept->isEnabled()) accept();
  });
  connect(btnStopCancel, &QPushButton::clicked, this, &TdlgFXOCalibrationProgress::StopCancelClick);
  FMediator = std::make_unique<TCalibrationMediator>(this);
  pvgProgress->SetMediator(FMediator.get());
  resize(780, 300);
}

// FMediator is destroyed as a member, before the QWidget base deletes the grid as a child.
// Detaching it here keeps the grid from holding a pointer to a mediator that is gone.
TdlgFXOCalibrationProgress::~TdlgFXOCalibrationProgress() { pvgProgress->SetMediator(nullptr); }

void TdlgFXOCalibrationProgress::SetFXOConfig(TFXOConfiguration* config) {
  FConfig = config;
  FRows.clear();
  TFXOCircuitList& ports = *config->Circuits();
  // The rows are picked once, by what is calibrating now, and stay when a port finishes. If only
  // ports 1 and 3 of four are calibrating, FRows is {1, 3} and row 1 shows port 3. The
  // configuration must not be null, must stay alive while the dialog uses it, and its port list
  // must keep its order.
  for (int i = 0; i < ports.Count(); ++i)
    if (FXOCalibration::IsCalibrating(*ports[i])) FRows.push_back(i);
  pvgProgress->UpdateRowCount();
  UpdateButtons();
}

TFXOCircuit* TdlgFXOCalibrationProgress::RowCircuit(int row) const {
  // Null covers a missing configuration and an index out of range. The loops up to RowCount() use
  // the result without a test, which holds because FRows is filled only after FConfig is set.
  if (!FConfig || row < 0 || row >= RowCount()) return nullptr;
  return FConfig->Circuits()->GetItem(FRows[std::size_t(row)]);
}

bool TdlgFXOCalibrationProgress::AnyCalibrating() const {
  for (int i = 0; i < RowCount(); ++i)
    if (FXOCalibration::IsCalibrating(*RowCircuit(i))) return true;
  return false;
}

void TdlgFXOCalibrationProgress::Poll() {
  try {
    for (int i = 0; i < RowCount(); ++i) {
      TFXOCircuit& c = *RowCircuit(i);
      if (!FXOCalibration::IsCalibrating(c)) continue;
      // A false result stops calibration for the whole configuration, not just this port, so the
      // loop has nothing left to poll. An exception also ends the pass, and the ports after the
      // failing one wait for the next tick; the repaint and the button update below run in each
      // case.
      if (!FXOCalibration::UpdateCalibrationProgress(c)) {
        FXOCalibration::StopCalibration(*FConfig);
        break;
      }
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);  // the next tick tries again
  }
  pvgProgress->update();
  UpdateButtons();
}

void TdlgFXOCalibrationProgress::SetAccepted(int row, bool accepted) {
  TFXOCircuit* c = RowCircuit(row);
  // A progress value above ERA_DONE marks a failed port, whose flag stays as it was. The repaint
  // that follows puts the check box back to the stored value.
  if (c && c->Cal_Progress <= ERA_DONE) c->Accept_Cal_Res = accepted;  // never a failed one
  pvgProgress->update();
  UpdateButtons();
}

void TdlgFXOCalibrationProgress::UpdateButtons() {
  const bool running = AnyCalibrating();
  bool accepted = false;
  for (int i = 0; i < RowCount(); ++i) accepted = accepted || RowCircuit(i)->Accept_Cal_Res;
  // Accept waits for the last port: with one port finished and ticked and another still running it
  // stays off. The second button's caption follows the same test that StopCancelClick uses to
  // decide whether to ask.
  btnAccept->setEnabled(!running && accepted);
  btnStopCancel->setText(running ? QStringLiteral("Stop Calibration") : QStringLiteral("Disregard Results"));
}

// StopCancelClick closes through TVelmDialog::reject() and not through this override, which would
// call it again without end.
void TdlgFXOCalibrationProgress::reject() { StopCancelClick(); }

void TdlgFXOCalibrationProgress::StopCancelClick() {
  if (!AnyCalibrating()) {
    TVelmDialog::reject();
    return;
  }
  // Any answer but Yes leaves both the calibration and the dialog as they are. If stopping then
  // fails, the dialog also stays open, so the administrator can try again.
  if (ShowQuestionDlg(QStringLiteral("Do you want to stop FXO Calibration?")) != mrYes) return;
  try {
    FXOCalibration::StopCalibration(*FConfig);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    UpdateButtons();
    return;
  }
  TVelmDialog::reject();
}

bool TdlgFXOCalibrationProgress::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    // The timer message is consumed even when the dialog is hidden, but only a visible dialog
    // polls. Other bus messages go to the base class.
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg != VELM_MONITOR_TIMER) return TVelmDialog::event(e);
    if (isVisible()) Poll();
    return true;
  }
  return TVelmDialog::event(e);
}

// ---- the UI-test wrappers ------------------------------------------------------------------

namespace {

class TUTCFXOCalibrationWrapper : public TUTCFormWrapper {
public:
  explicit TUTCFXOCalibrationWrapper(QWidget* control)
      : TUTCFormWrapper(control), F(UTCCast<TdlgFXOCalibrationParams>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCFXOCalibrationWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Start")) {
      // click() does nothing on a disabled button, so without this test the command would report
      // success although the dialog never started anything.
      if (!F->btnSend->isEnabled()) return -1;
      F->btnSend->click();
      return 0;
    }
    if (c == QLatin1String("GainAdjustment")) return DoCheckBox(F->chbGA, P2());
    if (c == QLatin1String("EchoReturn")) return DoCheckBox(F->chbERA, P2());
    return -1;  // "Close" among them: the dialog stays
  }

  bool UTCSet() override {
    if (!F) return false;
    const QString n = CmdName();
    // Names are compared literally, "Trough" included, so the spelling is part of what a test
    // script has to send.
    const std::pair<const char*, QWidget*> fields[] = {{"Lines", F->seLinesFrom},
                                                       {"Trough", F->seLinesTo},
                                                       {"NumberToCall", F->speNumToCall},
                                                       {"NumberToBreak", F->speBreakTone}};
    for (const auto& [name, control] : fields)
      if (n == QLatin1String(name)) return SetText(control, P2());
    return false;
  }

private:
  TdlgFXOCalibrationParams* F;
};

const QStringList& FXOCalibrationColumnNames() {
  // The index of a name is the grid column it stands for: "Progress" gives 2. An unknown name
  // gives -1, which the callers answer with false or empty text.
  static const QStringList names = {QStringLiteral("Tabs"), QStringLiteral("Accept"), QStringLiteral("Progress"),
                                    QStringLiteral("BeforeCalibration"), QStringLiteral("AfterCalibration")};
  return names;
}

class TUTCFXOCalibrationProcessWrapper : public TUTCFormWrapper {
public:
  explicit TUTCFXOCalibrationProcessWrapper(QWidget* control)
      : TUTCFormWrapper(control), F(UTCCast<TdlgFXOCalibrationProgress>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCFXOCalibrationProcessWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Accept")) return SimpleButton(F->btnAccept);
    if (c == QLatin1String("Disregard")) return SimpleButton(F->btnStopCancel);
    return -1;
  }

  bool UTCTableFind() override {
    if (!F) return false;
    F->pvgProgress->setFocus();
    const int col = int(FXOCalibrationColumnNames().indexOf(P2()));
    if (col < 0) return false;
    return PvGridFindRow(F->pvgProgress, col, P3()) >= 0;
  }

  QString UTCTableGet() override {
    if (!F || F->pvgProgress->DataRowCount() == 0) return {};
    const int col = int(FXOCalibrationColumnNames().indexOf(P2()));
    if (col < 0) return {};
    return PvGridGetText(F->pvgProgress, col, F->pvgProgress->DataRow());
  }

private:
  TdlgFXOCalibrationProgress* F;
};

}  // namespace

void RegisterFXOCalibrationWrappers() {
  // Makes repeated calls harmless: only the first one registers the two wrappers.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterFormWrapper(&TdlgFXOCalibrationParams::staticMetaObject, &TUTCFXOCalibrationWrapper::Create);
  RegisterFormWrapper(&TdlgFXOCalibrationProgress::staticMetaObject, &TUTCFXOCalibrationProcessWrapper::Create);
}
