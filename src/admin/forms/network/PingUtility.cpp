/*
 * Sends pings one after another and shows each result in a log with running statistics. SetActive
 * starts a run by arming a single-shot timer; the timer starts a TPingThread for one request, and
 * the thread's queued finished signal brings the result back to the window's thread. Packet then
 * counts and logs it and either arms the timer again or ends the run. FActive and FPingThread are
 * checked on the way, so a result that arrives after a stop or a restart is dropped. Widgets are
 * touched only outside the worker's run().
 */
#include "forms/network/PingUtility.h"

#include "common/IPDomainUtils.h"
#include "common/VelmDateTimeUtils.h"
#include "core/DllErrors.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "grid/VelmSpin.h"
#include "qtvcl/DialogRunner.h"
#include "uilib/router/SWR_Exports.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <netdb.h>
#include <arpa/inet.h>
#include <sys/socket.h>

namespace pingutility {
// The report's save dialog, one for every "Ping" window: made on first use, gone with the program.
QFileDialog* SaveDialog() {
  // The dialog has no parent, so it outlives the window that first asked for it. The QPointer
  // turns null if it is deleted, and the next call makes a new one.
  static QPointer<QFileDialog> dialog;
  if (!dialog) {
    dialog = new QFileDialog(nullptr, QStringLiteral("Save Ping Report"), QString(),
                             QStringLiteral("Text Files (*.txt);;All Files (*.*)"));
    dialog->setObjectName(QStringLiteral("sdPingReport"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog.data(), &QObject::deleteLater);
  }
  return dialog;
}
}  // namespace pingutility

// The size and TTL given here are the request's; after a successful ping run() replaces them, and
// the time, with those of the reply.
TPingThread::TPingThread(const QString& address, int bytes, int time, int ttl, QObject* parent)
    : QThread(parent), FAddress(address), FBytes(bytes), FTime(time), FTTL(ttl) {}

void TPingThread::run() {
  // The request points into this array, so it has to live until SWR_sendPing has returned.
  const QByteArray addr = FAddress.toLatin1();
  SWR::pingRequest q{};
  q.address = const_cast<char*>(addr.constData());
  q.size = FBytes;
  q.ttl = FTTL;
  FErrorTxt.clear();
  FDateTime = QDateTime::currentDateTime();
  FSuccess = false;
  // Zeroed at the start because it is freed on every path below, also when the call has filled in
  // nothing.
  SWR::pingResult r{};
  try {
    TWorkerErrorFrame frame;  // the library reports a worker's failure here, not by unwinding
    SWR_sendPing(&r, &q);
    // Must come before r is read: a reported failure leaves the block here, with FSuccess still
    // false and the requested values unchanged.
    frame.Check();
    FBytes = r.size;
    FTime = int(r.rtt_in_ms);
    FTTL = r.ttl_rcvd;
    FSuccess = true;
  } catch (const EVelmDllLogicalError& e) {
    // Only this kind of error has a text to show. Any other one leaves FErrorTxt empty, and Packet
    // then writes "request time out".
    FErrorTxt = e.Message();
  } catch (...) {
  }
  SWR::pingResult_Free(&r);
}

TfrmPingUtility::TfrmPingUtility(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPingUtility"));
  setWindowTitle(QStringLiteral("Ping"));
  // Closing the window deletes it, so the destructor has to cope with a request that is still
  // running.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(420, 440);
  auto* v = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  edAddress = new QLineEdit(QStringLiteral("localhost"), this);
  edPingFrequency = new VelmGrid::TVelmSpinEdit(this);
  edPingFrequency->SetMinMax(1, 60);
  edPingFrequency->SetValue(1);
  edPingFrequency->SetEditorEnabled(false);
  edPingAttempts = new VelmGrid::TVelmSpinEdit(this);
  edPingAttempts->SetMinMax(1, 99);
  edPingAttempts->SetValue(5);
  edPingAttempts->SetEditorEnabled(false);
  cbContinuousPing = new QCheckBox(QStringLiteral("C&ontinuous ping"), this);
  cbByIP = new QCheckBox(QStringLiteral("By &IP"), this);
  cbByIP->setLayoutDirection(Qt::RightToLeft);
  lbIPAddress = new QLabel(this);
  lbIPAddress->hide();
  lbDemoMode = new QLabel(QStringLiteral("Demo Mode"), this);
  lbDemoMode->setStyleSheet(QStringLiteral("color: red"));
  lbDemoMode->hide();
  auto buddy = [this](const char* text, QWidget* control) {
    auto* l = new QLabel(QLatin1String(text), this);
    l->setBuddy(control);
    return l;
  };
  top->addWidget(buddy("&Address", edAddress), 0, 0);
  top->addWidget(edAddress, 0, 1);
  top->addWidget(cbByIP, 0, 2);
  top->addWidget(lbIPAddress, 1, 1);
  top->addWidget(buddy("Ping &frequency", edPingFrequency), 2, 0);
  top->addWidget(edPingFrequency, 2, 1);
  top->addWidget(new QLabel(QStringLiteral("second(s)"), this), 2, 2);
  top->addWidget(buddy("Pi&ng attempts", edPingAttempts), 3, 0);
  top->addWidget(edPingAttempts, 3, 1);
  top->addWidget(cbContinuousPing, 3, 2);
  top->addWidget(lbDemoMode, 4, 0);
  v->addLayout(top);
  auto* run = new QHBoxLayout;
  btStart = new QPushButton(QStringLiteral("&Start"), this);
  btStop = new QPushButton(QStringLiteral("S&top"), this);
  run->addWidget(btStart);
  run->addWidget(btStop);
  run->addStretch();
  v->addLayout(run);
  gLog = new QTreeWidget(this);
  gLog->setRootIsDecorated(false);
  gLog->setHeaderLabels({QStringLiteral("Timestamp"), QStringLiteral("Result")});
  gLog->setColumnWidth(0, 110);
  gLog->setColumnWidth(1, 263);
  v->addWidget(gLog);
  gbStatistics = new QGroupBox(QStringLiteral("Statistics"), this);
  auto* sg = new QGridLayout(gbStatistics);
  lbStats_Sent = new QLabel(gbStatistics);
  lbStats_Received = new QLabel(gbStatistics);
  lbStats_Lost = new QLabel(gbStatistics);
  lbStats_Minimum = new QLabel(gbStatistics);
  lbStats_Maximum = new QLabel(gbStatistics);
  lbStats_Average = new QLabel(gbStatistics);
  sg->addWidget(lbStats_Sent, 0, 0);
  sg->addWidget(lbStats_Received, 1, 0);
  sg->addWidget(lbStats_Lost, 2, 0);
  sg->addWidget(lbStats_Minimum, 0, 1);
  sg->addWidget(lbStats_Maximum, 1, 1);
  sg->addWidget(lbStats_Average, 2, 1);
  v->addWidget(gbStatistics);
  auto* bottom = new QHBoxLayout;
  btExport = new QPushButton(QStringLiteral("&Export"), this);
  bottom->addWidget(btExport);
  bottom->addStretch();
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setProperty("cancel", true);  // Escape presses it
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  bottom->addWidget(btCancel);
  bottom->addWidget(btHelp);
  v->addLayout(bottom);
  tmDemoPing = new QTimer(this);
  // The next wait begins only when Packet has dealt with the last result, so the requests of one
  // run do not overlap. At a frequency of 1 second and a reply after 3, the next ping starts about
  // 4 seconds after the last.
  tmDemoPing->setSingleShot(true);

  connect(tmDemoPing, &QTimer::timeout, this, [this] { tmDemoPingTimer(); });
  connect(btStart, &QPushButton::clicked, this, [this] { SetActive(true); });
  connect(btStop, &QPushButton::clicked, this, [this] { SetActive(false); });
  connect(btCancel, &QPushButton::clicked, this, &QWidget::close);
  connect(btExport, &QPushButton::clicked, this, [this] {
    QFileDialog* d = pingutility::SaveDialog();
    d->selectFile(QStringLiteral("Ping '%1' .txt").arg(AddressText()));
    if (qtvcl::DialogRunner::ExecModal(d) != QDialog::Accepted) return;
    // Gives an empty name when nothing was selected, and nothing is written then.
    const QString name = d->selectedFiles().value(0);
    if (!name.isEmpty()) ExportToFile(name);
  });
  connect(edAddress, &QLineEdit::textChanged, this, [this] { UpdatePingCommands(); });
  connect(cbContinuousPing, &QCheckBox::toggled, this, [this] { UpdatePingCommands(); });
  connect(cbByIP, &QCheckBox::toggled, this, [this] { UpdatePingCommands(); });
  // Done last, since the two calls reach into widgets made all over this constructor.
  UpdateStatLabels();
  UpdatePingCommands();
}

TfrmPingUtility::~TfrmPingUtility() {
  // Requests still running (the current one and any overtaken by a restart) are left to finish on
  // their own; their end no longer reaches this window.
  for (TPingThread* t : findChildren<TPingThread*>(Qt::FindDirectChildrenOnly)) {
    if (t->isFinished()) continue;  // freed with the window
    // Cut off first, so that no result is delivered to a window that is being destroyed.
    t->disconnect(this);
    // Without a parent the thread is not deleted with the window; destroying a QThread that still
    // runs would abort the program.
    t->setParent(nullptr);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    // The thread may have ended between the first test and the connect, and its signal would then
    // be missed. A second deleteLater on the same object does no harm.
    if (t->isFinished()) t->deleteLater();
  }
}

// Zero before the first packet, which avoids a division by zero; 1 lost of 4 sent gives 25.
double TfrmPingUtility::Stats_LostPercent() const { return FStats_Sent == 0 ? 0.0 : Stats_Lost() * 100.0 / FStats_Sent; }

QString TfrmPingUtility::AddressText() const { return edAddress->text().trimmed(); }

QString TfrmPingUtility::AddressTextCaption() const {
  // The resolved address is added in brackets only when it differs from the typed text, so a typed
  // address is not shown twice.
  const QString a = AddressText();
  if (a.compare(FIPAddress, Qt::CaseInsensitive) != 0) return a + QStringLiteral(" [") + FIPAddress + QLatin1Char(']');
  return a;
}

bool TfrmPingUtility::AddressValid() const {
  QString err;
  return IsValidHostName(AddressText(), err, ipMandatory);
}

QString TfrmPingUtility::PingFromVelm_Address() const { return cbByIP->isChecked() ? AddressText() : FIPAddress; }

bool TfrmPingUtility::FindHost() {
  lbIPAddress->clear();
  const QString a = AddressText();
  // Only a text that begins with an ASCII letter is looked up as a name. Anything else, such as a
  // dotted address, is taken as it stands further down.
  if (!a.isEmpty() && a[0].isLetter() && a[0].unicode() < 128) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    // On failure FIPAddress keeps its earlier value; SetActive then reports the error and does not
    // start.
    if (getaddrinfo(a.toUtf8().constData(), nullptr, &hints, &res) != 0 || !res) return false;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
    // The first IPv4 result is used. The socket structure holds it in network byte order, so it is
    // turned round before it is made into text.
    FIPAddress = NumIpAddrToString(ntohl(sin->sin_addr.s_addr));
    freeaddrinfo(res);
    lbIPAddress->setText(QLatin1Char('[') + FIPAddress + QLatin1Char(']'));
    return true;
  }
  FIPAddress = a;
  return true;
}

void TfrmPingUtility::SetActive(bool on) {
  // Makes repeated calls harmless: closeEvent stops the run whether or not one is going.
  if (on == FActive) return;
  if (on) {
    QString err;
    // The name is checked in Latin-1, the encoding in which run() hands the address over. FindHost
    // is reached only for a valid name, and after a failure FActive is still false.
    if (!IsValidHostName(QString::fromLatin1(AddressText().toLatin1()), err, ipMandatory) || !FindHost()) {
      ShowErrorDlg(QStringLiteral("Ping request could not find host %1. Please check the name and try again.").arg(AddressText()));
      return;
    }
  }
  FActive = on;
  UpdatePingCommands();
  // A return to zero also clears the log and the statistics of the last run. Stopping leaves them,
  // so that they can still be exported.
  if (on) SetAttemptsCount(0);
  tmDemoPing->stop();
  // Seconds to milliseconds: a frequency of 2 gives 2000. The first ping of a run also waits this
  // long.
  tmDemoPing->setInterval(edPingFrequency->GetValue() * 1000);
  if (on) tmDemoPing->start();
}

void TfrmPingUtility::tmDemoPingTimer() {
  if (!FActive) return;
  tmDemoPing->stop();
  // 32 bytes and a TTL of 128; GetReport names the same 32 bytes, so the two must change together.
  // As a direct child of the window the thread is found by the destructor.
  auto* t = new TPingThread(PingFromVelm_Address(), 32, 0, 128, this);
  FPingThread = t;
  // Queued to the window, so the handler runs in its thread and not in the worker. The captured
  // pointer tells it which request has ended.
  connect(t, &QThread::finished, this, [this, t] { PingThread_OnTerminate(t); }, Qt::QueuedConnection);
  t->start();
}

void TfrmPingUtility::PingThread_OnTerminate(TPingThread* thread) {
  // The signal is sent while the thread is still winding up; waiting makes sure that it has ended
  // before it is deleted.
  thread->wait();
  // After a stop and a quick restart an older request may end while a newer one is current; its
  // result must not count in the new run.
  const bool current = thread == FPingThread;
  // Only schedules the deletion, so the results can still be read below, and the early returns
  // need no clean-up of their own.
  thread->deleteLater();
  if (!current) return;
  FPingThread = nullptr;
  if (!FActive) return;
  bool stop = false;
  Packet(thread->DateTime(), thread->Bytes(), thread->Time(), thread->TTL(), !thread->Success(), thread->ErrorTxt(), stop);
}

void TfrmPingUtility::Packet(const QDateTime& when, int bytes, int time, int ttl, bool lost, const QString& errorTxt, bool& stop) {
  if (!FActive) {
    stop = true;
    return;
  }
  FStats_Sent += 1;
  if (!lost) {
    FStats_Received += 1;
    // Zero stands for no minimum yet, so the first reply sets it: times of 5, 3 and 7 ms leave 5,
    // then 3, then 3.
    if (time < FStats_Minimum || FStats_Minimum == 0) FStats_Minimum = time;
    if (time > FStats_Maximum) FStats_Maximum = time;
    FStats_Summ += time;
    // Taken over the replies only, lost packets left out; the count was raised just above and
    // cannot be zero. Replies of 10 and 20 ms give 15.
    FStats_Average = FStats_Summ / FStats_Received;
  }
  UpdateStatLabels();
  auto* item = new QTreeWidgetItem(gLog);
  item->setText(0, DateTimeToStr(when));
  item->setText(1, lost ? (errorTxt.isEmpty() ? QStringLiteral("request time out") : errorTxt)
                        : QStringLiteral("bytes=%1 time=%2ms  TTL=%3").arg(bytes).arg(time).arg(ttl));
  gLog->setCurrentItem(item);
  gLog->scrollToItem(item);
  // Lost packets count as attempts too, so a run against a silent host also comes to its end.
  SetAttemptsCount(FAttemptsCount + 1);
  // With 5 attempts set, the fifth result brings the count to 5 and stops the run. A continuous
  // ping goes on until it is stopped.
  stop = !cbContinuousPing->isChecked() && FAttemptsCount >= edPingAttempts->GetValue();
  if (stop) SetActive(false);
  else tmDemoPing->start();
}

void TfrmPingUtility::Clear() {
  gLog->clear();
  FStats_Received = FStats_Sent = FStats_Minimum = FStats_Maximum = FStats_Average = 0;
  FStats_Summ = 0;
  UpdateStatLabels();
}

void TfrmPingUtility::SetAttemptsCount(int n) {
  // The log is cleared only on a change to zero, so a second reset does nothing more.
  if (n != FAttemptsCount) {
    FAttemptsCount = n;
    if (n == 0) Clear();
  }
  // Read after the possible Clear, so the labels follow the new contents.
  FStatsVisible = !Empty();
  for (QLabel* l : {lbStats_Sent, lbStats_Received, lbStats_Lost, lbStats_Minimum, lbStats_Maximum, lbStats_Average})
    l->setVisible(FStatsVisible);
  UpdatePingCommands();
}

void TfrmPingUtility::UpdateStatLabels() {
  lbStats_Sent->setText(QStringLiteral("Sent = %1").arg(FStats_Sent));
  lbStats_Received->setText(QStringLiteral("Received = %1").arg(FStats_Received));
  // The percentage is shown without decimals, so 1 lost of 3 reads 33. The second percent sign has
  // no digit after it, and arg() leaves it in the text.
  lbStats_Lost->setText(QStringLiteral("Lost = %1 (%2 %loss)").arg(Stats_Lost()).arg(Stats_LostPercent(), 0, 'f', 0));
  lbStats_Minimum->setText(QStringLiteral("Minimum = %1 ms").arg(FStats_Minimum));
  lbStats_Maximum->setText(QStringLiteral("Maximum = %1 ms").arg(FStats_Maximum));
  lbStats_Average->setText(QStringLiteral("Average = %1 ms").arg(FStats_Average));
}

// Derives the state of all controls from FActive and the inputs, so it has to be called after each
// change to either.
void TfrmPingUtility::UpdatePingCommands() {
  edAddress->setReadOnly(FActive);
  edPingFrequency->SetReadOnly(FActive);
  edPingAttempts->SetReadOnly(FActive);
  for (QWidget* w : std::initializer_list<QWidget*>{cbContinuousPing, cbByIP, edAddress, edPingFrequency}) w->setEnabled(!FActive);
  edPingAttempts->setEnabled(!FActive && !cbContinuousPing->isChecked());
  btStart->setEnabled(!FActive && AddressValid());
  btStop->setEnabled(FActive);
  btExport->setEnabled(!FActive && !Empty());
  lbDemoMode->setVisible(FActive && FDemo);
  // The resolved address is shown only during a run, and only if it is not what the user typed.
  lbIPAddress->setVisible(FActive && AddressText().compare(FIPAddress, Qt::CaseInsensitive) != 0);
}

QString TfrmPingUtility::GetReport() const {
  QString r = QStringLiteral("ping %1\r\nPinging %2 with %3 bytes of data:\r\n\r\n").arg(AddressText(), AddressTextCaption()).arg(32);
  for (int i = 0; i < gLog->topLevelItemCount(); ++i)
    r += QStringLiteral("Reply from %1: %2\r\n").arg(AddressText(), gLog->topLevelItem(i)->text(1));
  // Each single arg() fills the lowest number left, so the values below must stay in the order of
  // the placeholders.
  r += QStringLiteral("\r\nPing statistics for %1:\r\n   Packets: Sent = %2, Received = %3, Lost = %4 (%5% loss)\r\n"
                      "Approximate round trip times in milli-seconds:\r\n   Minimum = %6ms, Maximum = %7ms, Average = %8ms\r\n")
           .arg(FIPAddress)
           .arg(FStats_Sent)
           .arg(FStats_Received)
           .arg(Stats_Lost())
           .arg(Stats_LostPercent(), 0, 'f', 0)
           .arg(FStats_Minimum)
           .arg(FStats_Maximum)
           .arg(FStats_Average);
  return r;
}

void TfrmPingUtility::ExportToFile(const QString& fileName) const {
  QFile f(fileName);
  // An existing file is emptied first. Text mode is not asked for, so the line ends of the report
  // are written as they are.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    ShowErrorDlg(QStringLiteral("Cannot write %1: %2").arg(fileName, f.errorString()));
    return;
  }
  f.write(GetReport().toLocal8Bit());
}

void TfrmPingUtility::closeEvent(QCloseEvent* e) {
  // Stops the timer before the window goes; a request still on its way is left to the destructor.
  SetActive(false);
  QWidget::closeEvent(e);
}
