#include "AnalogFXSForm.h"

#include "AdapterPSTN.h"
#include "PSTNApply.h"
#include "PSTNNodeBridge.h"
#include "ProfilesDialog.h"
#include "PSTN_Protocols.h"
#include "KDBMirror_Cas.h"
#include "common/DrawTools.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/ModelFeatures.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "core/velmsSelect.h"
#include "grid/SmallDialogs.h"
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace AnalogFXSUi {

constexpr int kRightProvFXS = 12;  // artProvFXS
const QStringList& UsageNames() {
  static const QStringList n = {QStringLiteral("Voice Only"), QStringLiteral("Fax Only")};
  return n;
}
const QStringList& RingdownNames() {
  static const QStringList n = {QStringLiteral("No"), QStringLiteral("Yes")};
  return n;
}

}  // namespace AnalogFXSUi

using KDB_Circuits::t_fxs_circuit;
using VelmGrid::TEditType;
using VelmGrid::TGetCellValuePurpose;
using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridColumn;
using VelmGrid::TVedavoGridMediator;
using VelmGrid::TVedavoGridRowInfo;

class TAnalogFXSMediator : public TVedavoGridMediator {
public:
  explicit TAnalogFXSMediator(TfrmAnalogInterfacesFXS* form) : FForm(form) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return std::max(0, FForm->Adapter().circuit_count()); }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = FForm->Adapter().Circuit(i); }

  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose purpose) override {
    using F = TfrmAnalogInterfacesFXS;
    const auto* c = static_cast<const t_fxs_circuit*>(row);
    if (!c) return QString();
    if (!c->enabled && tag != F::colNo && tag != F::colVelmName && tag != F::colEnabled && tag != F::colPassword)
      return QString();
    switch (tag) {
      case F::colNo: return QString::number(c->fxs_no);
      case F::colVelmName: return FForm->Adapter().SystemNameByObj(c);
      case F::colEnabled: return c->enabled;
      case F::colProtocol: return PSTNProtocols().FXS.Name2Display(c->ProtocolName);
      case F::colUsage: return AnalogFXSUi::UsageNames().value(int(c->usage));
      case F::colDeviceId: return c->velmwren_name;
      case F::colRingdown: return AnalogFXSUi::RingdownNames().value(c->ringdown ? 1 : 0);
      case F::colExtension: return c->ringdown ? c->rd_extension : QString();
      // The password is shown (and exported) masked; only the editor and sorting see the text.
      case F::colPassword:
        return purpose == TGetCellValuePurpose::gvForEdit || purpose == TGetCellValuePurpose::gvForSort
                   ? c->password
                   : QString(c->password.size(), QLatin1Char('*'));
      case F::colProfile: return FForm->Profiles().List().Name2Display(c->ProfileName);
      default: return QString();
    }
  }

  void SetCellValue(TVedavoGrid* grid, int tag, TRowData row, const QVariant& value) override {
    using F = TfrmAnalogInterfacesFXS;
    auto* c = static_cast<t_fxs_circuit*>(row);
    if (!c || !Editable(tag, *c)) return;
    const QString text = value.toString();
    switch (tag) {
      case F::colEnabled:
        c->enabled = !c->enabled;
        grid->viewport()->update();
        break;
      case F::colProtocol: {
        const QString name = PSTNProtocols().FXS.Display2Name(text);
        if (name.isEmpty()) return;  // not a protocol of the list
        c->ProtocolName = name;
        break;
      }
      case F::colUsage: {
        const int i = int(AnalogFXSUi::UsageNames().indexOf(text));
        if (i < 0) return;
        c->usage = KDB_Circuits::AnalogUsageEnum(i);
        break;
      }
      case F::colDeviceId: c->velmwren_name = text.left(32); break;
      case F::colRingdown:
        if (!AnalogFXSUi::RingdownNames().contains(text)) return;
        c->ringdown = text == QLatin1String("Yes");
        grid->viewport()->update();
        break;
      case F::colExtension: c->rd_extension = text.left(32); break;
      case F::colPassword: c->password = text.left(32); break;
      case F::colProfile: {
        const QString name = FForm->Profiles().List().Display2Name(text);
        if (name.isEmpty()) return;
        c->ProfileName = name;
        break;
      }
      default: return;
    }
    FForm->CellStored(*c);
  }

  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    using F = TfrmAnalogInterfacesFXS;
    const auto* c = static_cast<const t_fxs_circuit*>(row);
    t = TEditType::etNone;
    if (!c || !Editable(tag, *c)) return;
    switch (tag) {
      case F::colEnabled: t = TEditType::etCheckBox; break;
      case F::colProtocol: case F::colUsage: case F::colRingdown: case F::colProfile: t = TEditType::etComboBox; break;
      case F::colDeviceId: t = TEditType::etDefaultEdit; break;
      // Own editors: the number takes phone characters only, the password is typed masked.
      case F::colExtension: case F::colPassword: t = TEditType::etCustomEdit; break;
      default: break;
    }
  }

  void SetCellEditControl(TVedavoGrid* grid, int tag, TRowData, TEditType, QWidget*& editControl) override {
    using F = TfrmAnalogInterfacesFXS;
    QStringList items;
    switch (tag) {
      case F::colExtension:
        if (!FExtension) {
          FExtension = new VelmGrid::TPhoneEdit(grid->viewport());
          FExtension->setObjectName(QStringLiteral("edCellExtension"));
          FExtension->setMaxLength(32);
          FExtension->hide();
        }
        editControl = FExtension;
        return;
      case F::colProtocol: items = PSTNProtocols().FXS.Displays(); break;
      case F::colUsage: items = AnalogFXSUi::UsageNames(); break;
      case F::colRingdown: items = AnalogFXSUi::RingdownNames(); break;
      case F::colProfile: items = FForm->Profiles().List().Displays(); break;
      case F::colPassword:
        if (!FPassword) {
          FPassword = new QLineEdit(grid->viewport());
          FPassword->setObjectName(QStringLiteral("edCellPassword"));
          FPassword->setEchoMode(QLineEdit::Password);
          FPassword->setMaxLength(32);
          FPassword->hide();
        }
        editControl = FPassword;
        return;
      default: return;
    }
    if (!FCombo) {
      FCombo = new QComboBox(FForm);
      FCombo->hide();
    }
    FCombo->clear();
    FCombo->addItems(items);
    editControl = FCombo;
  }

  void SetDataCellDrawAttributes(TVedavoGrid* grid, int tag, TRowData row, VelmGrid::TVedavoGridCellDrawState,
                                 VelmGrid::TFont&, VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes&) override {
    const auto* c = static_cast<const t_fxs_circuit*>(row);
    if (c && tag == TfrmAnalogInterfacesFXS::colExtension && c->enabled && !c->ringdown)
      brush.Color = ShadeColor(grid->palette().color(QPalette::Base), 25).rgb();
  }

private:
  bool Editable(int tag, const t_fxs_circuit& c) const {
    using F = TfrmAnalogInterfacesFXS;
    if (!FForm->EditAllowed()) return false;
    if (!c.enabled && tag > F::colEnabled) return false;
    return tag != F::colExtension || c.ringdown;
  }
  TfrmAnalogInterfacesFXS* FForm;
  QComboBox* FCombo = nullptr;
  QLineEdit* FPassword = nullptr;
  VelmGrid::TPhoneEdit* FExtension = nullptr;
};

TfrmAnalogInterfacesFXS::TfrmAnalogInterfacesFXS(QWidget* owner)
    : TBaseWizardForm(owner),
      FAdapter(std::make_unique<TFXSAdapter>()),
      FProfiles(MakeFXSProfileContainer()),
      FLoaded([] { return KDB_Circuits::CircuitsModule().Clone_fxs(); }) {
  setObjectName(QStringLiteral("frmAnalogInterfacesFXS"));
  setWindowFlag(Qt::Window);
  auto* content = new QWidget(this);
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 0, 0);
  splitter = new QSplitter(content);
  frameTVVelmSlaves = new TframeTVVelmSlaves(splitter);
  auto* right = new QWidget(splitter);
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  lblInfo = new QLabel(QStringLiteral("   These circuits connect to phones and fax machines"), right);
  rv->addWidget(lblInfo);
  pvgAnalog = new TVedavoGrid(right);
  pvgAnalog->setObjectName(QStringLiteral("pvgAnalog"));
  rv->addWidget(pvgAnalog, 1);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({150, 700});
  v->addWidget(splitter, 1);
  auto* page = static_cast<QVBoxLayout*>(layout());
  delete page->takeAt(0);  // the base's spacer gives way to the grid
  page->insertWidget(0, content, 1);
  btnFXSSettings = new QPushButton(QStringLiteral("&FXS Settings"), pnlWizardButtons);
  btnFXSSettings->setObjectName(QStringLiteral("btnFXSSettings"));
  btnFXSSettings->move(200, 5);
  connect(btnFXSSettings, &QPushButton::clicked, this, &TfrmAnalogInterfacesFXS::FXSSettingsClick);

  // Width, least and greatest width (0: no bound); the number and the box keep their width.
  const struct {
    int tag;
    const char* caption;
    int width, min, max;
    bool resizeable;
  } columns[] = {{colNo, "#", 40, 0, 0, false},
                 {colVelmName, "Velm name.", 120, 120, 170, true},
                 {colEnabled, "Enabled", 51, 0, 0, false},
                 {colProtocol, "Protocol", 120, 120, 170, true},
                 {colUsage, "Usage", 100, 100, 0, true},
                 {colDeviceId, "Device ID", 100, 100, 150, true},
                 {colProfile, "Profiles", 100, 100, 0, true},
                 {colRingdown, "Enable ringdown", 100, 100, 150, true},
                 {colExtension, "Phone number/extension", 120, 120, 0, true},
                 {colPassword, "Password", 44, 0, 0, true}};
  for (const auto& c : columns) {
    auto* col = new TVedavoGridColumn(this);
    col->SetGrid(pvgAnalog);
    col->SetTag(c.tag);
    col->SetHeaderCaption(QLatin1String(c.caption));
    col->WidthConstraints()->SetMin(c.min);
    col->WidthConstraints()->SetMax(c.max);
    col->SetWidth(c.width);
    col->SetResizeable(c.resizeable);
  }
  // The port numbers: a fixed, centred column in the button face's colour.
  pvgAnalog->SetFixedCols(1);
  Column(colNo)->DataAttributes()->SetAlignment(VelmGrid::TAlignment::taCenter);
  Column(colNo)->DataAttributes()->SetColor(VelmGrid::clBtnFace);
  pvgAnalog->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  pvgAnalog->SetSelectionType(VelmGrid::TSelectionType::stMultRows);
  pvgAnalog->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgAnalog->OnClickHeader = [this](TVedavoGrid*, int tag, QPoint) { HeaderClick(tag); };

  FMediator = std::make_unique<TAnalogFXSMediator>(this);
  FNodes = std::make_unique<TPSTNNodeBridge>(*FAdapter);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  InitLoad();
  QApplication::restoreOverrideCursor();
  AdjustColumns();
  pvgAnalog->SetMediator(FMediator.get());
  pvgAnalog->UpdateRowCount();
  SetCaption(QStringLiteral("Analog FXS"));
  resize(860, 420);
  ReadFormPlacement(this, false);
  EnDisableEditControls();
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmAnalogInterfacesFXS::~TfrmAnalogInterfacesFXS() {
  frameTVVelmSlaves->SetPSTNAdapter(nullptr);
  pvgAnalog->SetMediator(nullptr);
}

TVedavoGridColumn* TfrmAnalogInterfacesFXS::Column(int tag) const { return pvgAnalog->Columns()->FindByTag(tag); }

bool TfrmAnalogInterfacesFXS::EditAllowed() const { return HasEditRight(AnalogFXSUi::kRightProvFXS); }

void TfrmAnalogInterfacesFXS::AdjustColumns() {
  switch (FAdapter->SystemType()) {
    case 1: case 6: case 7: case 9:
      FNodes->Follow();
      frameTVVelmSlaves->SetPSTNAdapter(FNodes.get());
      frameTVVelmSlaves->OnPSTNFilter = [this](QWidget*, int) {
        FNodes->Apply();
        pvgAnalog->UpdateRowCount();
      };
      Column(colDeviceId)->SetVisible(false);
      if (FAdapter->NodeCount() == 0) Column(colVelmName)->SetVisible(false);
      break;
    case 2: case 8:
      Column(colUsage)->SetVisible(false);
      Column(colVelmName)->SetVisible(false);
      frameTVVelmSlaves->hide();
      break;
    default: break;
  }
  Column(colPassword)->SetVisible(ThisModelSupportsFXSSIPPassword());
}

void TfrmAnalogInterfacesFXS::InitLoad() {
  pvgAnalog->CancelEdit();
  try {
    FAdapter->LoadConfigs();
    FProfiles->LoadDefaults();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  FLoaded.Take();
  pvgAnalog->UpdateRowCount();
  EnDisableEditControls();
}

bool TfrmAnalogInterfacesFXS::GetReadOnly() { return !EditAllowed(); }

bool TfrmAnalogInterfacesFXS::IsSomethingChanged() {
  return !(FAdapter->Equals() && FProfiles->Equals());
}

void TfrmAnalogInterfacesFXS::EnDisableEditControls() {
  TBaseWizardForm::EnDisableEditControls();
  SetCaption(GetFormCaption(QStringLiteral("Analog FXS"), EditAllowed()));
}

void TfrmAnalogInterfacesFXS::CellStored(t_fxs_circuit& circuit) {
  if (auto* config = dynamic_cast<KDB_Circuits::t_fxs_config*>(circuit.KDBParent())) config->NeedReboot = true;
  EnDisableEditControls();
}

void TfrmAnalogInterfacesFXS::HeaderClick(int tag) {
  if (!EditAllowed() || (tag != colEnabled && tag != colUsage)) return;
  pvgAnalog->CancelEdit();
  std::vector<TRowData> rows;
  pvgAnalog->GetSelectedRowsData(&rows);
  if (rows.empty()) return;
  auto* first = static_cast<t_fxs_circuit*>(rows.front());
  bool same = true;
  for (TRowData r : rows) {
    const auto* c = static_cast<const t_fxs_circuit*>(r);
    same = same && (tag == colEnabled ? c->enabled == first->enabled : c->usage == first->usage);
  }
  for (TRowData r : rows) {
    auto* c = static_cast<t_fxs_circuit*>(r);
    if (tag == colEnabled) {
      c->enabled = same ? !c->enabled : true;
    } else if (c->enabled) {
      using KDB_Circuits::AnalogUsageEnum;
      c->usage = same && c->usage == AnalogUsageEnum::au_voice_only ? AnalogUsageEnum::au_fax_only
                                                                    : AnalogUsageEnum::au_voice_only;
    }
  }
  pvgAnalog->viewport()->update();
  EnDisableEditControls();
}

QString TfrmAnalogInterfacesFXS::DuplicateDeviceId() const {
  const int n = FAdapter->circuit_count();
  for (int i = 0; i < n; ++i) {
    const t_fxs_circuit* a = FAdapter->Circuit(i);
    if (!a->enabled) continue;
    for (int j = i + 1; j < n; ++j) {
      const t_fxs_circuit* b = FAdapter->Circuit(j);
      if (a->velmwren_name == b->velmwren_name && b->enabled && !b->velmwren_name.trimmed().isEmpty())
        return QStringLiteral("Duplicate Device ID \"%1\" in rows %2 and %3.").arg(b->velmwren_name).arg(i + 1).arg(j + 1);
    }
  }
  return {};
}

bool TfrmAnalogInterfacesFXS::CheckData(bool) {
  // What is still being typed in a cell is part of what is checked and stored.
  pvgAnalog->SetEditorMode(false);
  if (FAdapter->SystemType() != 2) return true;  // device identifiers are a VelmWren matter
  const QString duplicate = DuplicateDeviceId();
  if (duplicate.isEmpty()) return true;
  ShowError(duplicate);
  return false;
}

void TfrmAnalogInterfacesFXS::SaveData(const TransactionDescription& transaction) {
  if (!CheckData(true)) return;
  PSTNApply::Save(*this, *FAdapter, QStringLiteral("Analog configuration"), transaction, [&](const TransactionDescription& t) {
    FAdapter->QueueForUpdate(t);
    FProfiles->QueueForUpdate(t);
  });
  if (!IsSomethingChanged()) FLoaded.Take();  // stored
  EnDisableEditControls();
}

void TfrmAnalogInterfacesFXS::FXSSettingsClick() {
  TProfListHolder holder;
  holder.FXS_Prof = dynamic_cast<KDB_Cas::TFxsUsrPrfList*>(&FProfiles->UserProfiles());
  holder.can_del = [this](const TKDBObject& profile) {
    const auto* p = dynamic_cast<const KDB_Cas::TFxsProfile*>(&profile);
    return !p || !FAdapter->IsProfileUsed(p->Name);
  };
  std::unique_ptr<TdlgIDSNProfiles> d(CreateProfilesDialog(this, pm_FXS, holder, EditAllowed()));
  if (qtvcl::DialogRunner::ExecModal(d.get()) != QDialog::Accepted || !d->AreISDNProfilesChanged()) return;
  FProfiles->UserProfiles().Assign(*d->ChangedProfListHolder().FXS_Prof);
  FProfiles->Rebuild();
  // Ports whose profile is gone fall back to the first default profile.
  QString fallback;
  for (int i = 0; i < FProfiles->List().Count(); ++i)
    if (FProfiles->List().GetProfile(i).Source() == psDefault) {
      fallback = FProfiles->List().GetProfile(i).GetName();
      break;
    }
  for (int i = 0; i < FAdapter->circuit_count(); ++i)
    if (t_fxs_circuit* c = FAdapter->Circuit(i); FProfiles->List().IndexByName(c->ProfileName) < 0) c->ProfileName = fallback;
  pvgAnalog->CancelEdit();
  pvgAnalog->viewport()->update();
  EnDisableEditControls();
}

bool TfrmAnalogInterfacesFXS::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return TBaseWizardForm::event(e);
  const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
  switch (m.Msg) {
    case VELM_ADMIN_DISPATH_RECONNECT: InitLoad(); break;
    case VELM_ADMIN_RELOGIN: EnDisableEditControls(); break;
    case VELM_EXT_CHANGE_NOTIFICATION:
      if (PSTNApply::IsExternalChange(m, (1u << 1)))  // the analog kind
        PSTNApply::ReloadAfterExternalChange(FLoaded.Edited(*FAdapter) || !FProfiles->Equals(), QStringLiteral("FXS"), [this] { InitLoad(); });
      break;
    default: break;
  }
  return true;
}

// ---- the UI-test wrapper -------------------------------------------------------------------

namespace {

class TUTCFXSWrapper : public TUTCFormWrapper {
public:
  explicit TUTCFXSWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmAnalogInterfacesFXS>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCFXSWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(F->bApply);
    if (c == QLatin1String("Close")) return SimpleButton(F->WizardMode() ? F->bWizardCloseCancel : F->bCloseCancel);
    if (c == QLatin1String("FXSSettings")) return ModalButton(F->btnFXSSettings, QStringLiteral("TdlgFXSProfiles"));
    return -1;
  }

  bool UTCTableFind() override {
    if (!F) return false;
    bool ok = false;
    const int row = P2().toInt(&ok) - 1;
    if (!ok || row < 0 || row >= F->pvgAnalog->DataRowCount()) return false;
    F->pvgAnalog->setFocus();
    F->pvgAnalog->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
    F->pvgAnalog->SetDataRow(row);
    return true;
  }

  QString UTCTableGet() override {
    if (!F || F->pvgAnalog->DataRowCount() == 0) return {};
    const int col = ColumnByCaption(P2());
    return col < 0 ? QString() : PvGridGetText(F->pvgAnalog, col, F->pvgAnalog->DataRow());
  }

  bool UTCTableSet() override {
    if (!F || F->pvgAnalog->DataRowCount() == 0) return false;
    const int col = ColumnByCaption(P2());
    if (col < 0) return false;
    F->pvgAnalog->CancelEdit();
    PvGridSetText(F->pvgAnalog, col, F->pvgAnalog->DataRow(), P3());
    return true;
  }

private:
  int ColumnByCaption(const QString& caption) const {
    for (int i = 0; i < F->pvgAnalog->Columns()->Count(); ++i)
      if (F->pvgAnalog->Columns()->AllItems(i)->HeaderCaption() == caption) return i;
    return -1;
  }
  TfrmAnalogInterfacesFXS* F;
};

}  // namespace

void RegisterAnalogFXSForm() {
  static bool done = false;
  if (done) return;
  done = true;
  TWindowRegistry::Register(QStringLiteral("TfrmAnalogInterfacesFXS"), [](QWidget*) { return new TfrmAnalogInterfacesFXS; });
  TWindowRegistry::Register(QStringLiteral("TfrmAnalogInterfacesFXSModal"), [](QWidget* owner) { return new TfrmAnalogInterfacesFXSModal(owner); });
  RegisterFormWrapper(&TfrmAnalogInterfacesFXS::staticMetaObject, &TUTCFXSWrapper::Create);
}
