#include "AnalogProvisioning.h"

#include "core/GlobalConversions.h"

#include "AdapterPSTN.h"
#include "PSTN.h"

#include <QDateTime>
#include <QLocale>

namespace FXOCalibration {

namespace {

constexpr std::int32_t kNoRxLoss = 255;
constexpr std::int32_t kNoEchoLevel = -9999;

t_calibration_result& StoredOf(const TFXOCircuit& port) { return *port.calibr(); }

const t_fxo_config_Base* ConfigOf(const TFXOCircuit& port) {
  return dynamic_cast<const t_fxo_config_Base*>(port.KDBParent());
}

QString ThreeValues(std::int32_t a, std::int32_t b, std::int32_t c) {
  return QString::asprintf("%d, %d, %d", a, b, c);
}

template <class A>
QString ThreeOf(const A& a) {
  return ThreeValues(a[0], a[1], a[2]);
}

TCalibrRequest RequestOf(const TFXOCircuit& port, std::int32_t rxGain, const QString& phone) {
  TCalibrRequest r;
  r.GroupNo = port.voice_group_no;
  r.Chan = port.fxo_no;
  r.TxGain = port.tx_gain;
  r.RxGain = rxGain;
  r.PhoneNo = phone.left(16).toStdString();
  return r;
}

}  // namespace

QString CalibrationProgressText(std::int32_t progress) {
  switch (progress) {
    case CLBR_WAIT: return QStringLiteral("Waiting to be calibrated");
    case 1: case 2: case 3: case 4: return QString::asprintf("Rx Gain adjustment %d %% complete", progress * 20);
    case RXGA_DONE: return QStringLiteral("Rx Gain was succesfully adjusted");
    case 6: case 7: case 8: case 9: return QString::asprintf("Echo Return adjustment %d %% complete", (progress - 5) * 20);
    case ERA_DONE: return QStringLiteral("Echo Return was succesfully adjusted");
    case CLBR_NO_BTRY: return QStringLiteral("No battery");
    case CLBR_NO_DT: return QStringLiteral("No dial tone");
    case CLBR_CONTIN_DT: return QStringLiteral("Continuous Dial Tone");
    case CLBR_CALC_PRBL: return QStringLiteral("Can not calculate coefficient");
    case CLBR_CALL_PRBL: return QStringLiteral("Call Setup Error");
    case CLBR_UNSTSF_RES: return QStringLiteral("Unsatisfactory calibration result");
    case CLBR_ERR: return QStringLiteral("Calibration Error");
    default: return QStringLiteral("Invalid status");
  }
}

bool IsFailure(std::int32_t progress) { return progress >= CLBR_NO_BTRY && progress <= CLBR_ERR; }
bool IsDone(std::int32_t progress) { return progress == RXGA_DONE || progress == ERA_DONE; }

bool CanBeCalibrated(const TFXOCircuit& port) {
  const auto* config = dynamic_cast<const TFXOConfiguration*>(ConfigOf(port));
  return config && config->VoiceGroupIndexByGroupNum(port.voice_group_no) >= 0;
}

void SetCalibrationParams(TFXOCircuit& port, const TCalibrParams& params) { port.CalibrParams = params; }

void Calibrate(TFXOCircuit& port) {
  if (port.CalibrParams.Has(TCalibrAction::calaRxGA))
    RequestGA_Adjustmest(port);
  else if (port.CalibrParams.Has(TCalibrAction::calaERA))
    RequestERA_Adjustmest(port, port.rx_gain);
  else
    KDBAssert(false, "No calibration action");
}

void RequestGA_Adjustmest(TFXOCircuit& port) {
  KDBAssert(CanBeCalibrated(port), "The port cannot be calibrated");
  port.Cur_Calibr_Action = TCalibrAction::calaRxGA;
  port.Accept_Cal_Res = true;
  port.Cal_Progress = CLBR_WAIT;
  port.Calibr_Handle = CalibrRequestGains(RequestOf(port, port.rx_gain, port.CalibrParams.strCall_Num));
}

void RequestERA_Adjustmest(TFXOCircuit& port, std::int32_t gain) {
  KDBAssert(CanBeCalibrated(port), "The port cannot be calibrated");
  port.Cur_Calibr_Action = TCalibrAction::calaERA;
  port.Accept_Cal_Res = true;
  port.Cal_Progress = CLBR_WAIT;
  port.Calibr_Handle = CalibrRequestEchoReturn(RequestOf(port, gain, port.CalibrParams.strTone_Break));
}

void RequestRxGaResult(TFXOCircuit& port) { CalibrGainsResult(port.Calibr_Handle, port.GA_Res); }
void RequestERAResult(TFXOCircuit& port) { CalibrEchoReturnResult(port.Calibr_Handle, port.ERA_Res); }

bool UpdateCalibrationProgress(TFXOCircuit& port) {
  port.Cal_Progress = CalibrProgress(port.Calibr_Handle);
  const std::int32_t p = port.Cal_Progress;
  if (p == RXGA_DONE) RequestRxGaResult(port);
  if (p == ERA_DONE) RequestERAResult(port);
  if (IsFailure(p)) port.Accept_Cal_Res = false;
  if (IsFailure(p) || IsDone(p)) port.Calibr_Handle = 0;
  if (p == RXGA_DONE && port.CalibrParams.Has(TCalibrAction::calaERA)) RequestERA_Adjustmest(port, port.GA_Res.gain);
  if (port.Cur_Calibr_Action == TCalibrAction::calaRxGA && IsFailure(p)) {
    switch (port.CalibrParams.GA_Fail_Action) {
      case TGAFailAction::gaf_Stop: return false;
      case TGAFailAction::gaf_Calibrate:
        if (port.CalibrParams.Has(TCalibrAction::calaERA)) RequestERA_Adjustmest(port, port.rx_gain);
        break;
      case TGAFailAction::gaf_Skip: break;
    }
  }
  return true;
}

void AssignCalibr(t_calibration_result& stored, const TCalibrGAResult& ga, const TCalibrERAResult& era,
                  const TCalibrParams& actions) {
  stored.CalibrDate = std::uint32_t(QDateTime::currentSecsSinceEpoch());
  const auto& regs = (actions.Action == TCalibrActions{TCalibrAction::calaRxGA}) ? ga.regs_set : era.regs_set;
  stored.regs_set->Clear();
  for (const TCalibrRegSetting& s : regs) {
    auto* r = t_reg_setting::CreateInstance(&stored);
    r->reg_no = s.reg_no;
    r->val_len = s.val_len;
    for (int i = 0; i < 16; ++i) r->data->SetItem(i, s.data[std::size_t(i)]);
    if (stored.regs_set->Add(r) < 0) delete r;  // the list is full
  }
  for (int f = 0; f < 3; ++f) {
    if (actions.Has(TCalibrAction::calaRxGA)) stored.RxLoss->SetItem(f, ga.GLAfter[std::size_t(f)]);
    if (actions.Has(TCalibrAction::calaERA)) stored.EchoLevels->SetItem(f, era.EchoLevels[std::size_t(f)]);
  }
}

void StoreCalibrationResult(TFXOCircuit& port) {
  t_calibration_result& stored = StoredOf(port);
  stored.CalibrDate = std::uint32_t(LocalTimeToUnix(QDateTime::currentDateTime()));
  stored.calibr_on = CalBoardType(port);
  AssignCalibr(stored, port.GA_Res, port.ERA_Res, port.CalibrParams);
  if (port.CalibrParams.Has(TCalibrAction::calaRxGA)) port.rx_gain = port.GA_Res.gain;
  port.Cal_Progress = CLBR_WAIT;
}

void ResetCalibration(TFXOCircuit& port) {
  t_calibration_result& stored = StoredOf(port);
  stored.calibr_on = CalBoardType(port);
  stored.CalibrDate = 0;
  port.Cal_Progress = CLBR_WAIT;
}

CalBrdType CalBoardType(const TFXOCircuit& port) {
  std::int32_t board = 0;
  try {
    board = PSTNLogToBoardType(kPSTN_FXO, port.fxo_no - 1);
  } catch (const std::exception&) {
    return CalBrdType::cbt_Unknown;
  }
  switch (board) {
    case 5: return CalBrdType::cbt_FXO_Heron;
    case 10: return CalBrdType::cbt_2XO_Heron;
    case 12: return CalBrdType::cbt_FXO_Lark;
    case 13: return CalBrdType::cbt_QFXO_Lark;
    default: return CalBrdType::cbt_Unknown;
  }
}

void StopCalibration(TFXOConfiguration& config) {
  std::vector<std::int32_t> handles;
  TFXOCircuitList& ports = *config.Circuits();
  for (int i = 0; i < ports.Count(); ++i) {
    TFXOCircuit& p = *ports[i];
    if (!IsCalibrating(p)) continue;
    handles.push_back(p.Calibr_Handle);
    p.Calibr_Handle = 0;
    p.Accept_Cal_Res = false;
    p.Cal_Progress = CLBR_ERR;
  }
  if (!handles.empty()) CalibrStop(handles);
}

void StoreCalibrationResults(TFXOConfiguration& config) {
  TFXOCircuitList& ports = *config.Circuits();
  for (int i = 0; i < ports.Count(); ++i) {
    TFXOCircuit& p = *ports[i];
    if (IsCalibrating(p) || !p.Accept_Cal_Res) continue;
    const TCalibrParams& a = p.CalibrParams;
    if ((a.Has(TCalibrAction::calaERA) && p.Cal_Progress == ERA_DONE) ||
        (a.Action == TCalibrActions{TCalibrAction::calaRxGA} && p.Cal_Progress == RXGA_DONE))
      StoreCalibrationResult(p);
  }
}

QString CalibrDateText(const TFXOCircuit& port) {
  if (IsCalibrating(port)) return QStringLiteral("Calibrating");
  const std::uint32_t date = StoredOf(port).CalibrDate;
  if (date == 0) return QStringLiteral("Not calibrated");
  return QLocale::system().toString(UnixToLocalTime(date).date(), QLocale::ShortFormat);
}

QString CalibrSummary(const TFXOCircuit& port) {
  const t_calibration_result& s = StoredOf(port);
  if (s.CalibrDate == 0) return {};
  auto part = [](const auto& values, std::int32_t none) {
    if (values->GetItem(0) == none && values->GetItem(1) == none && values->GetItem(2) == none)
      return QStringLiteral("Unrecorded");
    return ThreeValues(values->GetItem(0), values->GetItem(1), values->GetItem(2));
  };
  return QStringLiteral("%1 / %2").arg(part(s.RxLoss, kNoRxLoss), part(s.EchoLevels, kNoEchoLevel));
}

QString TempCalResSummary(const TFXOCircuit& port) {
  const QString gain = port.Cal_Progress > RXGA_80_PRCNT ? ThreeOf(port.GA_Res.GLAfter) : QStringLiteral(" - ");
  const QString echo = port.Cal_Progress == ERA_DONE ? ThreeOf(port.ERA_Res.EchoLevels) : QStringLiteral(" - ");
  return QStringLiteral("%1 / %2").arg(gain, echo);
}

QString BeforeCalibrSummary(const TFXOCircuit& port) {
  const t_calibration_result& s = StoredOf(port);
  if (s.CalibrDate == 0) return QStringLiteral("%1 / %2").arg(ThreeValues(0, 0, 0), ThreeValues(0, 0, 0));
  return QStringLiteral("%1 / %2")
      .arg(ThreeOf(port.GA_Res.GLBefore),
           ThreeValues(s.EchoLevels->GetItem(0), s.EchoLevels->GetItem(1), s.EchoLevels->GetItem(2)));
}

}  // namespace FXOCalibration
