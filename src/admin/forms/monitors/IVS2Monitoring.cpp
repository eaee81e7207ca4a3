#include "IVS2Monitoring.h"
#include "core/AnsiText.h"
#include "core/DllErrors.h"
#include "core/VelmExceptions.h"
#include "core/GlobalConversions.h"
#include "platform/Platform.h"

#include "IPC_AdminConsole.h"
#include "IPC_SIP2UI_DbgLog.h"
#include "SIPCallMonitoringTypes.h"
#include "common/VelmIni.h"
#include "uilib/queries/QueryExports.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

QString IVS2TraceLevelName(int level) {
  static const char* const k[] = {"Error", "Warning", "Info", "Detail"};
  return level >= 0 && level < 4 ? QString::fromLatin1(k[level]) : QString::number(level);
}

TColInfoArray IVS2Columns() {
  return {{QStringLiteral("#"), 60, false, false},           {QStringLiteral("Level"), 60, false, false},
          {QStringLiteral("Date"), 80, false, true},         {QStringLiteral("Time"), 80, false, false},
          {QStringLiteral("Script Type"), 100, false, true}, {QStringLiteral("Script Name"), 150, false, false},
          {QStringLiteral("Dialog Name"), 100, false, false}, {QStringLiteral("Action"), 120, false, false},
          {QStringLiteral("Action Description"), 200, false, true}, {QStringLiteral("Trace Content"), 250, false, false},
          {QStringLiteral("Global Call ID"), 120, false, false}, {QStringLiteral("Call From"), 80, false, false},
          {QStringLiteral("Call To"), 80, false, false}};
}

QStringList IVS2FilterItems(const QString& text) {
  QStringList items;
  QString cur;
  bool quoted = false, any = false;
  for (const QChar c : text) {
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == QLatin1Char(',') || c.isSpace())) {
      if (any) items << cur;
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) items << cur;
  return items;
}

bool TIVS2PacketFilter::Match(const QString& value, const QStringList& list) {
  if (list.isEmpty()) return true;
  for (const QString& i : list)
    if (!i.isEmpty() && value.contains(i, Qt::CaseInsensitive)) return true;
  return false;
}

namespace {
// Trace texts are in the system's 8-bit code page.
QString Ivs2Text(const QByteArray& b) { return qtvcl::CodePage1252::ToUnicode(b); }
}  // namespace

TIVS2Packet::TIVS2Packet(const TIVS2TraceRecord& r)
    : FGCid(r.CallId), FCallFrom(Ivs2Text(r.From)), FActionDescription(Ivs2Text(r.ActionDescription)),
      FTraceContent(Ivs2Text(r.Trace)), FActionType(Ivs2Text(r.ActionStep)), FDialogName(Ivs2Text(r.Dialog)),
      FScriptName(Ivs2Text(r.ScriptName)), FCallTo(Ivs2Text(r.To)), FTraceLevel(r.TraceLevel & 0xFF), FScriptType(r.ScriptType) {
  if (r.Time >= 0 && r.Time < 253402300800ll) FTimeStamp = UnixToLocalTime(r.Time);
}

QString TIVS2Packet::GlobalCallId() const { return GCIdToStr(FGCid); }

bool TIVS2Packet::IsMatchFilter(const TMonitoringFilter* filter) const {
  const auto* f = dynamic_cast<const TIVS2PacketFilter*>(filter);
  if (!f) return true;
  if (FTraceLevel > f->FTraceLevel) return false;
  return TIVS2PacketFilter::Match(FActionType, f->ActionType) && TIVS2PacketFilter::Match(FDialogName, f->DialogName) &&
         TIVS2PacketFilter::Match(FScriptName, f->ScriptName) && TIVS2PacketFilter::Match(GlobalCallId(), f->GCId) &&
         TIVS2PacketFilter::Match(FCallTo, f->CallTo) && TIVS2PacketFilter::Match(FCallFrom, f->CallFrom);
}

QString TIVS2Packet::GetValue(const QString& column, bool) const {
  if (column == QLatin1String("#")) return QString::number(Number());
  if (column == QLatin1String("Level")) return IVS2TraceLevelName(FTraceLevel);
  if (column == QLatin1String("Date")) return FTimeStamp.isValid() ? QLocale().toString(FTimeStamp.date(), QLocale::ShortFormat) : QStringLiteral("Unknown");
  if (column == QLatin1String("Time")) return FTimeStamp.isValid() ? QLocale().toString(FTimeStamp.time(), QLocale::LongFormat) : QStringLiteral("Unknown");
  if (column == QLatin1String("Script Type")) return QString::number(FScriptType);
  if (column == QLatin1String("Script Name")) return FScriptName;
  if (column == QLatin1String("Dialog Name")) return FDialogName;
  if (column == QLatin1String("Action")) return FActionType;
  if (column == QLatin1String("Action Description")) return FActionDescription;
  if (column == QLatin1String("Trace Content")) return FTraceContent;
  if (column == QLatin1String("Global Call ID")) return GlobalCallId();
  if (column == QLatin1String("Call From")) return FCallFrom;
  if (column == QLatin1String("Call To")) return FCallTo;
  const QByteArray report = "TIVS2Packet::GetValue: unknown column \"" + column.toUtf8() + '"';
  velm::platform::report_assertion(report.constData());
  return {};
}

TIVS2Packets::TIVS2Packets() : TGeneralPackets(std::make_unique<TIVS2PacketFilter>()) {}
bool TIVS2Packets::Velm_Start() { return IVS2UI_Start(); }
bool TIVS2Packets::Velm_Stop() { return IVS2UI_Stop(); }

int TIVS2Packets::TakeBatch(const void* data, std::size_t size) {
  int n = 0;
  for (const TIVS2TraceRecord& r : ReadIVS2TraceBatch(data, size)) {
    AddPacket(std::make_unique<TIVS2Packet>(r));
    ++n;
  }
  return n;
}

int TIVS2Packets::Velm_Receive() {
  IPC_SIP2UI_DbgLog::t_sip_dbg_data block{};
  struct Free {
    IPC_SIP2UI_DbgLog::t_sip_dbg_data& b;
    ~Free() { IPC_SIP2UI_DbgLog::t_sip_dbg_data_Free(&b); }
  } free{block};
  IVS2UI_Receive(&block);
  if (!block.ok || block.data.len == 0 || !block.data.val) return 0;
  return TakeBatch(block.data.val, block.data.len);
}

TdlgIVS2MonitoringFilter::TdlgIVS2MonitoringFilter(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Filter"));
  auto* form = new QFormLayout;
  auto edit = [this, form](const QString& label) {
    auto* e = new QLineEdit(this);
    form->addRow(label, e);
    return e;
  };
  edGCId = edit(QStringLiteral("Velm Call ID"));
  edCallTo = edit(QStringLiteral("Call To"));
  edCallFrom = edit(QStringLiteral("Call From"));
  edScriptName = edit(QStringLiteral("Script Name"));
  edDialogName = edit(QStringLiteral("Dialog Name"));
  edActionType = edit(QStringLiteral("Action Type"));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* b = new QHBoxLayout;
  b->addStretch(1);
  for (QPushButton* p : {ok, cancel, help}) b->addWidget(p);
  auto* main = new QVBoxLayout(this);
  main->addLayout(form);
  main->addWidget(new QLabel(QStringLiteral("Use comma to specify a list of values"), this));
  main->addLayout(b);
}

void TdlgIVS2MonitoringFilter::Fill(const TIVS2PacketFilter& f) {
  const auto join = [](const QStringList& l) { return l.join(QStringLiteral(", ")); };
  edGCId->setText(join(f.GCId));
  edCallTo->setText(join(f.CallTo));
  edCallFrom->setText(join(f.CallFrom));
  edScriptName->setText(join(f.ScriptName));
  edDialogName->setText(join(f.DialogName));
  edActionType->setText(join(f.ActionType));
}

void TdlgIVS2MonitoringFilter::Assign(TIVS2PacketFilter& f) const {
  f.GCId = IVS2FilterItems(edGCId->text());
  f.CallTo = IVS2FilterItems(edCallTo->text());
  f.CallFrom = IVS2FilterItems(edCallFrom->text());
  f.ScriptName = IVS2FilterItems(edScriptName->text());
  f.DialogName = IVS2FilterItems(edDialogName->text());
  f.ActionType = IVS2FilterItems(edActionType->text());
}

TfrmIVS2Monitoring::TfrmIVS2Monitoring(QWidget* parent)
    : TfrmBaseMonitoring(std::make_unique<TIVS2Packets>(), IVS2Columns(), parent) {
  setObjectName(QStringLiteral("frmIVS2Monitoring"));
  setWindowTitle(QStringLiteral("Voice Service & Auto Attendant Monitor"));
  PushSilentMode();
  WordWrap = true;
  auto* bar = new QWidget(this);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->addWidget(new QLabel(QStringLiteral("Trace Level:"), bar));
  cbTraceLevel = new QComboBox(bar);
  cbTraceLevel->setObjectName(QStringLiteral("cbTraceLevel"));
  for (int l = 0; l < 4; ++l) cbTraceLevel->addItem(IVS2TraceLevelName(l), l);
  cbTraceLevel->setCurrentIndex(cbTraceLevel->findData(IvsPackets().IvsFilter().FTraceLevel));
  bl->addWidget(cbTraceLevel);
  bl->addStretch(1);
  if (auto* l = qobject_cast<QVBoxLayout*>(layout())) l->insertWidget(0, bar);
  connect(cbTraceLevel, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!SilentMode()) ChooseTraceLevel(cbTraceLevel->itemData(i).toInt());
  });
  PopSilentMode();
  FormCreate();
}

TfrmIVS2Monitoring::~TfrmIVS2Monitoring() { FormDestroy(); }

void TfrmIVS2Monitoring::ChooseTraceLevel(int level) {
  IvsPackets().IvsFilter().FTraceLevel = level;
  Packets().ApplyFilter();
  ReloadPackets();
}

void TfrmIVS2Monitoring::ShowFilterDialog() {
  TdlgIVS2MonitoringFilter dlg(this);
  dlg.Fill(IvsPackets().IvsFilter());
  if (dlg.exec() != QDialog::Accepted) return;
  dlg.Assign(IvsPackets().IvsFilter());
  Packets().ApplyFilter();
  ReloadPackets();
}

TfrmAdminConsole::TfrmAdminConsole(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmAdminConsole"));
  setWindowTitle(QStringLiteral("Administrator console"));
  edRequest = new QLineEdit(QStringLiteral("help"), this);
  edRequest->setObjectName(QStringLiteral("edRequest"));
  btSend = new QPushButton(QStringLiteral("&Send"), this);
  btSend->setObjectName(QStringLiteral("btSend"));
  mResponse = new QPlainTextEdit(this);
  mResponse->setObjectName(QStringLiteral("mResponse"));
  mResponse->setReadOnly(true);
  mResponse->setPlainText(QStringLiteral("Type 'help' to get information about available commands"));
  btClose = new QPushButton(QStringLiteral("&Close"), this);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Command: "), this));
  top->addWidget(edRequest, 1);
  top->addWidget(btSend);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(btClose);
  bottom->addWidget(help);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(mResponse, 1);
  main->addLayout(bottom);
  connect(btSend, &QPushButton::clicked, this, [this] { Send(); });
  connect(edRequest, &QLineEdit::returnPressed, this, [this] { Send(); });
  connect(btClose, &QPushButton::clicked, this, &QWidget::close);
  ReadFormPlacement(this, false);
}

TfrmAdminConsole::~TfrmAdminConsole() { SaveFormPlacement(this); }

void TfrmAdminConsole::Send() {
  mResponse->clear();
  // A refused command leaves the line that names it; its error is shown by the standard display
  // once the normal cursor is back, rather than leaving the key or button handler.
  std::exception_ptr refused;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
      ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    const QString command = edRequest->text();
    mResponse->setPlainText(QStringLiteral("Executing \"%1\" ...").arg(command));
    // The console's records carry text in the system's 8-bit code page.
    QByteArray text = ansi_text::ansi(command);
    IPC_AdminConsole::TRequest request{text.data()};
    IPC_AdminConsole::TResponse response{};
    struct Free {
      IPC_AdminConsole::TResponse& r;
      ~Free() { IPC_AdminConsole::TResponse_Free(&r); }
    } free{response};
    try {
      AC_Inquiry(&response, &request);
      QString answer = ansi_text::fromAnsi(response.Txt);
      answer.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
      mResponse->setPlainText(answer);
    } catch (const EVelmDllException&) {
      refused = std::current_exception();
    }
  }
  if (!refused) return;
  try {
    std::rethrow_exception(refused);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void TfrmAdminConsole::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  edRequest->setFocus();
}
