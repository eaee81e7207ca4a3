/*
 * Drains the queue of process ids and shows one report prompt at a time, each in its own event
 * loop. "Yes" starts a writer thread for the archive; its finished signal starts the uploader,
 * whose finished signal closes the prompt. Every close passes through closeEvent, which stops both
 * workers and then emits promptClosed to end the loop. The noted user requests and the prompt
 * scripts are process-wide lists without locks.
 */
#include "ReportPrompt.h"

#include "LogArchive.h"
#include "ReportUpload.h"
#include "Settings.h"
#include "platform/Platform.h"
#include "qtvcl/Clock.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <deque>

namespace crashrep {

namespace {
struct ScriptState {
  std::deque<PromptScript::Script> scripts;
  QStringList asked;
};
ScriptState& scriptState() {
  static ScriptState s;
  return s;
}
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
}  // namespace

void PromptScript::push(Script script) { scriptState().scripts.push_back(std::move(script)); }
void PromptScript::clear() {
  scriptState().scripts.clear();
  scriptState().asked.clear();
}
int PromptScript::pending() { return int(scriptState().scripts.size()); }
QStringList PromptScript::asked() { return scriptState().asked; }

// Every prompt waits here, with or without a script; without one, the loop simply runs until the
// user closes the window.
void PromptScript::run(QtCrashNtfWindow* window) {
  auto& s = scriptState();
  s.asked << window->windowTitle() + QStringLiteral(": ") + window->info()->body();
  QEventLoop loop;
  CR_CONNECT(window, &QtCrashNtfWindow::promptClosed, &loop, &QEventLoop::quit);
  if (!s.scripts.empty()) {
    Script script = std::move(s.scripts.front());
    s.scripts.pop_front();
    QPointer<QtCrashNtfWindow> guard(window);
    // The zero timer fires only once the loop below is running, so a script that closes the prompt
    // finds a loop to quit.
    QTimer::singleShot(0, window, [guard, script] {
      if (guard) script(guard.data());
    });
  }
  // A window that is already hidden has nothing left to emit promptClosed, and the loop would
  // never end.
  if (window->isVisible()) loop.exec();
}

QtCrashNtfWindow::QtCrashNtfWindow(VelmIE::VelmIENotificationInfoBase* info, const AgentRecord& record)
    : VelmIENotificationWindow(info, 0), m_record(record) {
  setUp();
  setWindowTitle(QStringLiteral("notification_window"));
}

QtCrashNtfWindow::~QtCrashNtfWindow() {
  // These are still set only if the window is destroyed without being closed; closeEvent sets them
  // to null after disposing of them.
  delete m_writer;
  delete m_uploader;
}

void QtCrashNtfWindow::setUp() {
  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QStringLiteral("progressBar"));
  QFont f = m_progress->font();
  f.setPointSize(7);
  m_progress->setFont(f);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Minimum);
  sp.setHeightForWidth(m_progress->sizePolicy().hasHeightForWidth());
  m_progress->setSizePolicy(sp);
  m_progress->setMinimumSize(0, 12);
  // 16777215 is Qt's largest widget size, so only the height is fixed.
  m_progress->setMaximumSize(16777215, 12);
  m_progress->setValue(0);
  m_progress->setAlignment(Qt::AlignCenter);
  m_progress->setTextVisible(true);
  m_progress->setOrientation(Qt::Horizontal);
  m_progress->setTextDirection(QProgressBar::TopToBottom);
  m_progress->hide();
  verticalLayout()->addWidget(m_progress, 0);

  m_buttons = new QHBoxLayout();
  m_buttons->setContentsMargins(0, 0, 0, 0);
  m_buttons->setSpacing(6);
  verticalLayout()->addLayout(m_buttons);
  m_yes = new QPushButton(tr("Yes"), this);
  m_no = new QPushButton(tr("No"), this);
  m_buttons->addWidget(m_yes);
  m_buttons->addWidget(m_no);
  // Equal limits fix the size at 210 by 175, so the background painted before showing still fits
  // when the progress bar appears.
  setMinimumSize(210, 175);
  setMaximumSize(210, 175);
  CR_CONNECT(m_yes, &QPushButton::clicked, this, &QtCrashNtfWindow::sendReport);
  CR_CONNECT(m_no, &QPushButton::clicked, this, &QWidget::close);
}

QString QtCrashNtfWindow::archiveName(const QString& prefix, const QDateTime& when) {
  return prefix + QLatin1Char('_') + when.toString(QStringLiteral("yyyy_MM_dd-hh_mm_ss")) + QStringLiteral(".zip");
}

// Wires up writer and uploader completely before the thread starts, so no progress or finished
// signal is missed.
void QtCrashNtfWindow::sendReport() {
  const QString name = archiveName(qs(m_record.zipPrefix), qtvcl::Clock::Current().Now());
  m_archivePath = QDir::toNativeSeparators(qs(m_record.zipFolder)) + QDir::separator() + name;
  QStringList files;
  for (const auto& f : m_record.files) files << qs(f);
  delete m_writer;
  m_writer = new QtCompressThread(m_archivePath, files);
  delete m_uploader;
  m_uploader = new QtTransferThread(name, m_archivePath, qs(m_record.name), qs(m_record.appId), qs(m_record.supportEmail));
  CR_CONNECT(m_writer, &QtCompressThread::updateProgress, this, &QtCrashNtfWindow::updateProgress);
  // The uploader continues the bar from the archive's last value: after 50, half the bytes sent
  // shows as 50 + 50 * 0.5 = 75.
  CR_CONNECT(m_writer, &QtCompressThread::updateProgress, m_uploader, &QtTransferThread::updateProgressVal);
  CR_CONNECT(m_writer, &QThread::finished, m_uploader, &QtTransferThread::transferReport);
  CR_CONNECT(m_uploader, &QtTransferThread::updateProgress, this, &QtCrashNtfWindow::updateProgress);
  CR_CONNECT(m_uploader, &QtTransferThread::finished, this, &QWidget::close);
  m_progress->show();
  // Disabled buttons keep a second click from replacing the writer and uploader while they run.
  m_yes->setEnabled(false);
  m_no->setEnabled(false);
  m_writer->start(QThread::InheritPriority);
}

void QtCrashNtfWindow::updateProgress(int value) { m_progress->setValue(value); }

void QtCrashNtfWindow::closeEvent(QCloseEvent* event) {
  // The uploader is cancelled before the writer goes, because the writer's finished signal leads
  // to transferReport, which must not begin an upload for a closing prompt.
  if (m_uploader) m_uploader->cancel();
  if (m_writer) {
    m_writer->requestStop();
    delete m_writer;
    m_writer = nullptr;
  }
  if (m_uploader) {
    // Closed from the uploader's own finished(): free it once that signal has returned.
    m_uploader->deleteLater();
    m_uploader = nullptr;
  }
  event->accept();
  // Emitted last, because it ends the loop in PromptScript::run, after which handleReportEvent
  // deletes this window.
  emit promptClosed();
}

namespace {
std::vector<AgentRecord>& userRequests() {
  static std::vector<AgentRecord> pending;
  return pending;
}
}  // namespace

void noteUserRequest(const AgentRecord& combined) { userRequests().push_back(combined); }

// Each noted record is handed out once. With two for the same process id, the first call takes the
// older and the next call the newer; without a match, combined is left unchanged.
bool takeUserRequest(std::int32_t pid, AgentRecord& combined) {
  std::vector<AgentRecord>& pending = userRequests();
  for (auto it = pending.begin(); it != pending.end(); ++it)
    if (it->pid == pid) {
      combined = *it;
      pending.erase(it);
      return true;
    }
  return false;
}

void handleReportEvent(bool hang, SharedMemoryImpl& registry, SharedMemoryImpl& queue) {
  for (;;) {
    // Without the queue or its lock there is nothing to drain.
    {
      // The lock ends with this block, so it is not held while a prompt waits for the user. The
      // count is read again each round, so ids queued during a prompt are handled too.
      BlockLock l(queue);
      if (!l || queue.recordCountUnlocked() == 0) return;
    }
    const std::int32_t pid = parsePidPayload(queue.popFront());
    AgentRecord record;
    // A noted user request takes precedence over the registry's record for the same process id.
    if (!takeUserRequest(pid, record)) record = findAgentByPid(registry, pid);
    // An empty name means no record was found; the id has already left the queue, so it is dropped
    // and the loop goes on.
    if (record.name.empty()) {
      velm::platform::debug_output("Can not find process id");
      continue;
    }
    registry.removeRecord(serializeAgentRecord(record));
    const QString text = qs(hang ? record.hangPrompt : record.crashPrompt);
    // Severity 2 and type 3 select the error colours and the logo pictures.
    auto* info = new VelmIE::VelmIENotificationInfoBase(qs(record.name), 2, 3, text, qs(record.name));
    auto* window = new QtCrashNtfWindow(info, record);
    // The size comes first, since both the background image and the position are computed from it.
    window->adjustSize();
    VelmIE::freezePalettes(window);
    VelmIE::paintBackground(window);
    window->move(VelmIE::placeNearTray(window));
    window->show();
    PromptScript::run(window);
    // The window goes before the info it points to; release() then drops the creator's reference
    // and frees the info.
    delete window;
    info->release();
  }
}

}  // namespace crashrep
