/*
 * Translates between the backup daemon's C records and the objects the backup and restore screens
 * work with: task queue, FTP accounts, schedules, item tree, merged restore list and local
 * folders. Loading follows one pattern: zero a record, let a BD_ call fill it, copy the fields and
 * free the record through a local guard. Saving goes the other way with records that point into
 * buffers owned by the calling method, which must outlive the call. Items are sorted before the
 * tree is built, because the build relies on that order. Result codes of backup and restore calls
 * are turned into text by GetErrorMessage.
 */
#include "BackupDefs.h"
#include "core/GlobalConversions.h"

#include "common/VelmDateTimeUtils.h"
#include "common/VelmIni.h"
#include "core/Globals.h"
#include "core/VelmExceptions.h"
#include "qtvcl/TextRules.h"
#include "qtvcl/CodePage1252.h"
#include "uilib/backup/BackupExports.h"

#include "IPC_BackupDaemon.h"

#include <QFile>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace BackupDefs {

namespace {

// The daemon mixes encodings: task texts and item names arrive in UTF-8, while ids, accounts and
// schedules use the code page. Reading a field with the wrong helper garbles its non-ASCII
// characters. Both helpers turn a null pointer into an empty string.
QString bdUtf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }
QString bdAnsi(const char* s) { return s ? qtvcl::CodePage1252::ToUnicode(s, qsizetype(std::strlen(s))) : QString(); }
// Every text to the daemon goes as an 8-bit copy in the workstation's code page.
QByteArray bdSend(const QString& s) { return qtvcl::CodePage1252::FromUnicode(s); }

// Texts of an in-record: kept alive here and pointed to by the record's fields.
struct BdTexts {
  // Pointers handed out by add stay valid while the vector grows, because growth moves the
  // QByteArray handles and not the characters they hold on the heap. They end with this object, so
  // it must outlive the daemon call.
  std::vector<QByteArray> keep;
  char* add(QByteArray b) {
    keep.push_back(std::move(b));
    return keep.back().data();
  }
};

}  // namespace

// ---- task queue ----

TTaskStatus* TBackupTaskQueue::GetStatusById(int id) const {
  for (const auto& t : FItems)
    if (t->Id == id) return t.get();
  return nullptr;
}

void TBackupTaskQueue::Reload() {
  // Emptied before the daemon is asked, so when the call throws the queue reads as idle and not as
  // its previous content.
  FItems.clear();
  IPC_BackupDaemon::XTaskStatusList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  BD_GetQueueStatus(&l);
  struct Guard {
    IPC_BackupDaemon::XTaskStatusList* p;
    ~Guard() { IPC_BackupDaemon::XTaskStatusList_Free(p); }
  } guard{&l};
  // The difference is in days and becomes milliseconds: 0.5 gives 43200000. It is subtracted
  // below, so a positive difference moves the shown start time back.
  const qint64 diffMs = qint64(VelmTimeDifference() * 86400000.0);
  for (unsigned i = 0; i < l.statuses_.len; ++i) {
    const auto& s = l.statuses_.val[i];
    auto t = std::make_unique<TTaskStatus>();
    t->Id = s.id_;
    t->StatusText = bdUtf8(s.statusText_);
    t->Description = bdUtf8(s.description_);
    t->Status = TaskState(s.state_);
    t->StartTime = UnixToLocalTime(s.startTime_).addMSecs(-diffMs);
    FItems.push_back(std::move(t));
  }
}

// The first item of the queue stands for the current task in all three GetCurrent methods; with an
// empty queue they give "idle", an empty text and -1.
QString TBackupTaskQueue::GetCurrentStatus() const {
  return FItems.empty() ? QStringLiteral("idle") : FItems.front()->StatusText;
}

QString TBackupTaskQueue::GetCurrentStatusDescription() const {
  return FItems.empty() ? QString() : FItems.front()->Description;
}

int TBackupTaskQueue::GetCurrentTaskId() const { return FItems.empty() ? -1 : FItems.front()->Id; }

// ---- FTP accounts ----

QString TFTPAccount::Path() {
  // Adds the leading slash to the stored path itself, so the path can be joined straight to the
  // host. This is why Path and the methods using it are not const.
  if (!FPath.startsWith(QLatin1Char('/'))) FPath.prepend(QLatin1Char('/'));
  return FPath;
}

QString TFTPAccount::GetUrl() {
  static const char* const kPrefix[] = {"ftp", "ftps", "sftp"};
  // Guards the table against a protocol number from the daemon that is outside 0 to 2; such a
  // value shows the nearest prefix.
  const int p = std::clamp(int(Proto), 0, 2);
  QString rest;
  if (!UserName.isEmpty()) rest = UserName + QLatin1Char('@');
  rest += Host + Path();
  return QStringLiteral("%1://%2").arg(QLatin1String(kPrefix[p]), rest);
}

QString TFTPAccount::FullAccountName() {
  return QStringLiteral("%1  \u2014  %2").arg(AccountName, GetUrl());
}

void TFTPAccountList::Add(std::unique_ptr<TFTPAccount> a) {
  // Id 0 marks an account that has no number yet. With 3 and 7 in the list, the new one gets 8.
  // Remove does not lower FLastId, so a removed number is not given out again before the next
  // load.
  if (a->Id == 0) a->Id = ++FLastId;
  FLastId = std::max(FLastId, a->Id);
  FItems.push_back(std::move(a));
}

// Compares by address and destroys the account, so the caller's pointer is dead afterwards. A
// pointer that is not in the list changes nothing.
void TFTPAccountList::Remove(TFTPAccount* a) {
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [a](const auto& p) { return p.get() == a; }),
               FItems.end());
}

TFTPAccount* TFTPAccountList::FindById(int id) const {
  for (const auto& a : FItems)
    if (a->Id == id) return a.get();
  return nullptr;
}

void TFTPAccountList::LoadFromVelm() {
  IPC_BackupDaemon::XFTPAccountList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  BD_GetFTPAccounts(&l);
  struct Guard {
    IPC_BackupDaemon::XFTPAccountList* p;
    ~Guard() { IPC_BackupDaemon::XFTPAccountList_Free(p); }
  } guard{&l};
  // Cleared after the daemon has answered, so a call that throws leaves the accounts as they were.
  FItems.clear();
  FLastId = 0;
  for (unsigned i = 0; i < l.accounts_.len; ++i) {
    const auto& r = l.accounts_.val[i];
    auto a = std::make_unique<TFTPAccount>();
    a->Id = r.id_;
    a->AccountName = bdAnsi(r.acc_name_);
    a->UserName = bdAnsi(r.username_);
    a->Password = bdAnsi(r.password_);
    a->Proto = Protocol(r.protocol_);
    a->PassiveMode = r.passive_mode_ == 1;
    const QString url = bdAnsi(r.url_);
    // The record holds host and path in one text, split at the first slash: "host/a/b" becomes
    // host "host" and path "a/b". Path() puts the slash back, so SaveToVelm writes "host/a/b"
    // again.
    const qsizetype slash = url.indexOf(QLatin1Char('/'));
    if (slash < 0) {
      a->Host = url;
      a->SetPath(QStringLiteral("/"));
    } else {
      a->Host = url.left(slash);
      a->SetPath(url.mid(slash + 1));
    }
    FLastId = std::max(FLastId, a->Id);
    FItems.push_back(std::move(a));
  }
}

void TFTPAccountList::SaveToVelm() {
  BdTexts texts;
  // Sized once and not grown later, because the list record below points straight at this storage.
  // The daemon's Free is not used here, since the memory belongs to this method.
  std::vector<IPC_BackupDaemon::XFTPAccount> recs(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) {
    TFTPAccount& a = *FItems[i];
    auto& r = recs[i];
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.id_ = static_cast<short>(a.Id);
    r.acc_name_ = texts.add(bdSend(a.AccountName));
    r.username_ = texts.add(bdSend(a.UserName));
    r.password_ = texts.add(bdSend(a.Password));
    r.url_ = texts.add(bdSend(a.Host + a.Path()));
    r.passive_mode_ = a.PassiveMode ? 1 : 0;
    r.protocol_ = IPC_BackupDaemon::BDProtocolType(a.Proto);
  }
  IPC_BackupDaemon::XFTPAccountList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  l.accounts_.len = unsigned(recs.size());
  l.accounts_.val = recs.data();
  BD_SetFTPAccounts(&l);
}

// ---- scheduled backups ----

qint64 TBackupScheduledTask::LocalToDay(const QDateTime& local) {
  // Takes the wall-clock time and labels it UTC without converting: 14:30 local is stored as the
  // seconds of 14:30 UTC. DayToLocal undoes the same step, so time zone and daylight saving do not
  // shift a planned day.
  return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}

QDateTime TBackupScheduledTask::DayToLocal(qint64 day) {
  const QDateTime u = QDateTime::fromSecsSinceEpoch(day, Qt::UTC);
  return QDateTime(u.date(), u.time());
}

TBackupScheduledTask::TBackupScheduledTask() : Day(LocalToDay(QDateTime::currentDateTime())) {}

QString TBackupScheduledTask::TriggerAsString() const {
  const QLocale loc = QLocale::system();
  QString s;
  // The meaning of Day depends on Freq: encoded seconds for Once, a weekday for Weekly and the day
  // of the month for Monthly; Daily does not look at it. For Weekly, 0 and 7 both name Sunday and
  // 3 names Wednesday.
  switch (Freq) {
    case Frequency::Once:
      s = QStringLiteral("Once on ") + loc.toString(DayToLocal(Day).date(), QLocale::ShortFormat);
      break;
    case Frequency::Daily: s = QStringLiteral("Daily"); break;
    case Frequency::Weekly:
      // Qt counts Monday = 1 .. Sunday = 7; the schedule counts Sunday = 0.
      s = QStringLiteral("Weekly on ") + loc.dayName(int(Day % 7) == 0 ? 7 : int(Day % 7), QLocale::ShortFormat);
      break;
    case Frequency::Monthly: s = QStringLiteral("Monthly on %1 day ").arg(Day); break;
    default: throw std::logic_error("Assertion failure");
  }
  return s + QStringLiteral(" at ") + TimeToStr(QTime(Hour, Minute, 0));  // with its seconds
}

void TBackupScheduledTaskList::Remove(TBackupScheduledTask* t) {
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [t](const auto& p) { return p.get() == t; }),
               FItems.end());
}

// Returns the first task that uses the account, which is enough to tell whether an account is
// still in use; further tasks may share it.
TBackupScheduledTask* TBackupScheduledTaskList::FindByFtpAccountId(int id) const {
  for (const auto& t : FItems)
    if (t->FtpAccountId == id) return t.get();
  return nullptr;
}

void TBackupScheduledTaskList::LoadFromVelm() {
  IPC_BackupDaemon::XBackupScheduleList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Guard {
    IPC_BackupDaemon::XBackupScheduleList* p;
    ~Guard() { IPC_BackupDaemon::XBackupScheduleList_Free(p); }
  } guard{&l};
  // A failed read keeps the tasks the scheduler list still shows.
  BD_GetBackupSchedules(&l);
  FItems.clear();
  for (unsigned i = 0; i < l.schedules_.len; ++i) {
    const auto& r = l.schedules_.val[i];
    auto t = std::make_unique<TBackupScheduledTask>();
    for (unsigned k = 0; k < r.menu_.len; ++k) t->BackupItems << bdAnsi(r.menu_.val[k].id_);
    t->FtpDir = bdAnsi(r.ftpDirectory_);
    // Read in the code page it was sent in, so that a description comes back as it was saved.
    t->Description = bdAnsi(r.description_);
    t->Freq = Frequency(r.frequency_);
    t->FtpAccountId = r.ftpAccountId_;
    t->Hour = r.timeHour_;
    t->Minute = r.timeMin_;
    t->Day = r.makeon_;
    t->FilePolicy = NamePolicy(r.backupNameType_);
    FItems.push_back(std::move(t));
  }
}

void TBackupScheduledTaskList::SaveToVelm() {
  BdTexts texts;
  std::vector<IPC_BackupDaemon::XBackupSchedule> recs(FItems.size());
  // One inner vector per schedule holds its items. The outer vector has its full size from the
  // start and each inner one is resized before its address is taken, so the menu_.val pointers
  // stay good until the call.
  std::vector<std::vector<IPC_BackupDaemon::XItem>> items(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TBackupScheduledTask& t = *FItems[i];
    auto& r = recs[i];
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    items[i].resize(size_t(t.BackupItems.size()));
    for (qsizetype k = 0; k < t.BackupItems.size(); ++k) {
      auto& it = items[i][size_t(k)];
      std::memset(static_cast<void*>(&it), 0, sizeof it);
      it.id_ = texts.add(bdSend(t.BackupItems[k]));
    }
    r.menu_.len = unsigned(items[i].size());
    r.menu_.val = items[i].data();
    r.makeon_ = std::int32_t(t.Day);
    r.timeHour_ = static_cast<short>(t.Hour);
    r.timeMin_ = static_cast<short>(t.Minute);
    r.frequency_ = IPC_BackupDaemon::BackupFrequencyEnum(t.Freq);
    r.ftpAccountId_ = static_cast<short>(t.FtpAccountId);
    r.ftpDirectory_ = texts.add(bdSend(t.FtpDir));
    r.backupNameType_ = IPC_BackupDaemon::BDBackupNameType(t.FilePolicy);
    r.description_ = texts.add(bdSend(t.Description));
  }
  IPC_BackupDaemon::XBackupScheduleList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  l.schedules_.len = unsigned(recs.size());
  l.schedules_.val = recs.data();
  BD_SetBackupSchedules(&l);
}

// ---- daemon results and helpers ----

QString GetErrorMessage(int code) {
  switch (code) {
    case 0: return QString();
    case -1: return QStringLiteral("Files are getting ready to backup");
    case -2: return QStringLiteral("Backup or restore is already running");
    case -3: return QStringLiteral("Backup creation error");
    case -4: return QStringLiteral("Invalid session handle");
    case -5: return QStringLiteral("Cannot open file");
    case -6: return QStringLiteral("Cannot read file");
    case -7: return QStringLiteral("Cannot write file");
    case -8: return QStringLiteral("Cannot create file");
    case -9: return QStringLiteral("Invalid parameter");
    case -10: return QStringLiteral("Backup daemon is busy. Try again later");
    case -11: return QStringLiteral("Operation cancelled by user");
    case -12: return QStringLiteral("Incorrect FTP account Id");
    case -13: return QStringLiteral("Cannot download file from FTP");
    default: return QStringLiteral("Unknown error. Error code: %1").arg(code);
  }
}

// For callers that want an exception instead of a code. It throws on any non-zero value, -1 for
// files still being prepared included.
void RaiseIfError(int code) {
  if (code != 0) throw EVelmError(QStringLiteral("Error occured: %1").arg(GetErrorMessage(code)));
}

// An empty result means the text can be sent. A character that does not fit is listed once however
// often it occurs: "Ω1Ω" reports a single Ω.
QString UnsendableTextError(const QString& field, const QString& text) {
  QString bad;
  for (QChar c : text) {
    unsigned char b = 0;
    if (!qtvcl::CodePage1252::ByteOf(c, b) && !bad.contains(c)) bad += c;
  }
  if (bad.isEmpty()) return QString();
  return QStringLiteral("%1 holds characters that cannot be sent to the system: %2").arg(field, bad);
}

QString CleanupFtpPath(const QString& url) {
  QString s = url;
  // Backslashes are turned before the scheme is looked for, so an address typed with them
  // throughout is still found to have "://".
  s.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const qsizetype scheme = s.indexOf(QLatin1String("://"));
  if (scheme < 0) throw std::logic_error("Assertion failure: FTP address without a scheme");
  const qsizetype from = scheme + 4;
  if (from >= s.size()) return s;
  // The part behind the scheme is cleaned separately, so its own double slash survives. The
  // replacement repeats because one pass only turns "////" into "//".
  QString rest = s.mid(from);
  while (rest.contains(QLatin1String("//"))) rest.replace(QLatin1String("//"), QLatin1String("/"));
  return s.left(from) + rest;
}

// A file that cannot be opened gives the same empty text as an empty file, so the caller cannot
// tell the two apart.
QString ReadTextFromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  // 8-bit text in the workstation's code page, each line ended by CR LF.
  QString out;
  while (!f.atEnd()) {
    QByteArray line = f.readLine();
    // LF is cut before CR, so both line-end styles are accepted, and the last line gets an end
    // even if it had none: "a", LF, "b" comes out as "a", CR LF, "b", CR LF.
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    out += qtvcl::CodePage1252::ToUnicode(line) + QLatin1String("\r\n");
  }
  return out;
}

// ---- backup items ----

TBackupItem::TBackupItem(const QString& id, const QString& name, const QString& group)
    : FName(name), FGroup(group) {
  SetId(id);
}

// Name and parameters are read as UTF-8, the id in the code page. The parameters come first
// because the group is taken from them, and SetId must run before the type is chosen, since a
// minor id of "#" marks the entry for all items of its kind. A GroupPrefix of "System-Users"
// becomes the group "System / Users".
TBackupItem::TBackupItem(const TBackupWireItem& x) : FName(QString::fromUtf8(x.Name)), FIsVirtual(false) {
  for (const auto& p : x.Params) FParams << QString::fromUtf8(p.first) + QLatin1Char('=') + QString::fromUtf8(p.second);
  SetId(qtvcl::CodePage1252::ToUnicode(x.Id));
  FItemType = FMinorId == QLatin1String("#") ? TItemType::itAllItems : TItemType::itGeneral;
  FGroup = Params(QStringLiteral("GroupPrefix")).replace(QLatin1Char('-'), QLatin1String(" / "));
}

void TBackupItem::SetId(const QString& id) {
  FId = id;
  // Split at the first dot only: "3.12.a" has major id "3" and minor id "12.a". Without a dot the
  // whole id is the major one and the minor id is empty.
  const qsizetype dot = id.indexOf(QLatin1Char('.'));
  FMajorId = dot < 0 ? id : id.left(dot);
  FMinorId = dot < 0 ? QString() : id.mid(dot + 1);
}

QString TBackupItem::Params(const QString& name) const {
  // The equals sign is part of the search text, so "Prefix" does not match an entry named
  // "PrefixOld". The first match wins, and a missing parameter looks the same as an empty one.
  const QString prefix = name + QLatin1Char('=');
  for (const QString& p : FParams)
    if (p.startsWith(prefix)) return p.mid(prefix.size());
  return QString();
}

// Links the node without taking it out of an earlier parent; use SetParent to move one. Children
// are plain pointers, the objects being owned by the store.
void TBackupItemNode::AddChild(TBackupItemNode* node) {
  node->FParent = this;
  FChildren.push_back(node);
}

// The new node is owned by the shared store, so it lives until that is cleared, even when it is
// later detached from the tree.
TBackupItemNode* TBackupItemNode::AddChild(const QString& id, const QString& name) {
  FStore->push_back(std::make_unique<TBackupItemNode>(FStore, id, name, QString()));
  TBackupItemNode* n = FStore->back().get();
  AddChild(n);
  return n;
}

// Unlinks without destroying, so the node can be attached elsewhere. A node that is not a child
// here is left alone, its parent pointer included.
void TBackupItemNode::RemoveChild(TBackupItemNode* node) {
  auto it = std::find(FChildren.begin(), FChildren.end(), node);
  if (it == FChildren.end()) return;
  FChildren.erase(it);
  node->FParent = nullptr;
}

void TBackupItemNode::DetachFromParent() {
  if (FParent) FParent->RemoveChild(this);
  FParent = nullptr;
}

void TBackupItemNode::SetParent(TBackupItemNode* p) {
  DetachFromParent();
  if (p) p->AddChild(this);
}

// Searches depth first: a child's whole subtree is visited before its next sibling, and the first
// match is returned. The node itself is not compared.
TBackupItemNode* TBackupItemNode::FindChildById(const QString& id, bool recursive) const {
  for (TBackupItemNode* c : FChildren) {
    if (c->Id() == id) return c;
    if (recursive && c->HasChildren())
      if (TBackupItemNode* r = c->FindChildById(id, true)) return r;
  }
  return nullptr;
}

// Walks down the path and creates just the missing steps, so items of the same group meet under
// one container. A container's name serves as its id. "System / Call_Flows" leads to "System" and
// below it "Call Flows"; empty parts are skipped, and an empty path returns this node.
TBackupItemNode* TBackupItemNode::CreateChildrenByPath(const QString& path, QChar delimiter) {
  TBackupItemNode* node = this;
  for (QString part : path.split(delimiter)) {
    part.replace(QLatin1Char('_'), QLatin1Char(' '));
    part = part.trimmed();
    if (part.isEmpty()) continue;
    TBackupItemNode* next = node->FindChildById(part, false);
    if (!next) {
      next = node->AddChild(part, part);
      next->SetItemType(TItemType::itContainer);
    }
    node = next;
  }
  return node;
}

QString TBackupItemNode::Path() const {
  return QLatin1Char('/') + Params(QStringLiteral("Prefix")).replace(QLatin1Char('-'), QLatin1Char('/'));
}

namespace {

// Folds ASCII letters only and compares the rest as unsigned bytes, so the order does not depend
// on the workstation's locale. If one text begins with the other, the shorter comes first.
int bdCompareFolded(const QByteArray& a, const QByteArray& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::pair<QByteArray, QByteArray> bdSplitId(const QByteArray& id) {
  const qsizetype dot = id.indexOf('.');
  if (dot < 0) return {id, QByteArray()};
  return {id.left(dot), id.mid(dot + 1)};
}

TBackupWireItem bdWireItem(const IPC_BackupDaemon::XItem& x) {
  TBackupWireItem w;
  w.Id = QByteArray(x.id_ ? x.id_ : "");
  w.Name = QByteArray(x.name_ ? x.name_ : "");
  for (unsigned k = 0; k < x.ParamList_.len; ++k) {
    const auto& p = x.ParamList_.val[k];
    w.Params.emplace_back(QByteArray(p.Name_ ? p.Name_ : ""), QByteArray(p.Value_ ? p.Value_ : ""));
  }
  return w;
}

// An in-record's item list with only ids set, ids joined by ";".
struct BdIdItems {
  // The records point into these byte arrays, so the ids are complete before the first address is
  // taken, and the object must stay alive until the daemon call returns. Empty parts are dropped:
  // "3.1;;3.2;" gives two items.
  std::vector<QByteArray> ids;
  std::vector<IPC_BackupDaemon::XItem> recs;
  explicit BdIdItems(const QString& joined) {
    for (const QString& id : joined.split(QLatin1Char(';'), Qt::SkipEmptyParts)) ids.push_back(bdSend(id));
    recs.resize(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
      std::memset(static_cast<void*>(&recs[i]), 0, sizeof recs[i]);
      recs[i].id_ = ids[i].data();
    }
  }
};

}  // namespace

// A shorter major id sorts first, so plain numbers fall in numeric order: "9" before "10". Within
// a major id the "#" entry leads and the others follow by name. LoadItems needs this, because the
// "#" entry creates the node under which the later ones are placed.
bool CompareItemIdLess(const TBackupWireItem& a, const TBackupWireItem& b) {
  const auto [amaj, amin] = bdSplitId(a.Id);
  const auto [bmaj, bmin] = bdSplitId(b.Id);
  if (amaj.size() != bmaj.size()) return amaj.size() < bmaj.size();
  if (amaj != bmaj) return amaj < bmaj;
  const bool aall = amin == "#", ball = bmin == "#";
  if (aall != ball) return aall;
  return bdCompareFolded(a.Name, b.Name) < 0;
}

TBackupItemList::TBackupItemList()
    : FRoot(std::make_unique<TBackupItemNode>(&FList, QStringLiteral("root"), QStringLiteral("root"), QString())) {}

QString TBackupItemList::GroupOf(const QString& majorId) const {
  for (const auto& g : FGroups)
    if (g.first == majorId) return g.second;
  return QString();
}

void TBackupItemList::Clear() {
  // The root's child pointers go before the nodes they point to are freed. The root is owned apart
  // from FList and survives. FGroups is kept as well; LoadItems overwrites its entries as it meets
  // them.
  FRoot->FChildren.clear();
  FList.clear();
  FSessionHandle = 0;
}

void TBackupItemList::LoadFromVelm() {
  // Read before anything is freed: a failed read keeps the nodes the tree still shows.
  IPC_BackupDaemon::XItemList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Guard {
    IPC_BackupDaemon::XItemList* p;
    ~Guard() { IPC_BackupDaemon::XItemList_Free(p); }
  } guard{&l};
  BD_GetBackupItems(&l);
  std::vector<TBackupWireItem> items;
  for (unsigned i = 0; i < l.menu_.len; ++i) items.push_back(bdWireItem(l.menu_.val[i]));
  LoadItems(std::move(items), l.sessionHandle_);
}

void TBackupItemList::LoadItems(std::vector<TBackupWireItem> items, int session) {
  Clear();
  FSessionHandle = session;
  // Stable, so entries that compare equal keep the order in which the daemon sent them.
  std::stable_sort(items.begin(), items.end(), CompareItemIdLess);
  for (const TBackupWireItem& x : items) {
    auto owned = std::make_unique<TBackupItemNode>(&FList, x);
    TBackupItemNode* node = owned.get();
    TBackupItemNode* parent = nullptr;
    // An item with a group of its own defines the group for its major id and goes into that
    // group's container. One without takes over the group remembered for its major id, which works
    // because of the sort order.
    if (!node->Group().isEmpty()) {
      bool known = false;
      for (auto& g : FGroups)
        if (g.first == node->MajorId()) {
          g.second = node->Group();
          known = true;
        }
      if (!known) FGroups.emplace_back(node->MajorId(), node->Group());
      parent = FRoot->CreateChildrenByPath(node->Group(), QLatin1Char('/'));
    } else {
      node->SetGroup(GroupOf(node->MajorId()));
      // An ordinary item goes below the "Specified" node of its major id, if a "#" entry has
      // created one: after "3.#", item "3.12" lands under "3.specified". Otherwise it hangs
      // directly from the root.
      if (node->ItemType() == TItemType::itGeneral)
        parent = FRoot->FindChildById(node->MajorId() + QLatin1String(".specified"), true);
      if (!parent) parent = FRoot.get();
    }
    const bool all = node->ItemType() == TItemType::itAllItems;
    // The "#" entry gets two made-up neighbours, and the order of calls here gives the order
    // shown: None, the entry itself, Specified. In a container "Users" the last is called
    // "Specified users".
    if (all) {
      TBackupItemNode* none = parent->AddChild(node->MajorId() + QLatin1String(".none"), QStringLiteral("None"));
      none->SetItemType(TItemType::itNoneItems);
    }
    parent->AddChild(node);
    // Ownership moves to FList, but `node` stays usable, since the object itself does not move.
    FList.push_back(std::move(owned));
    if (all) {
      TBackupItemNode* spec = parent->AddChild(node->MajorId() + QLatin1String(".specified"),
                                               QStringLiteral("Specified ") + parent->Name().toLower());
      spec->SetItemType(TItemType::itSpecifiedItems);
    }
  }
}

void TMergedBackupItemList::FillVelmItems(const TBackupItemList& list) {
  for (int i = 0; i < list.Count(); ++i) {
    const TBackupItemNode* n = list.AllItems(i);
    // Keeps the items that can be matched with a saved backup by id; containers, the made-up
    // choices and the "#" entries have no counterpart there.
    if (n->IsVirtual() || n->ItemType() == TItemType::itAllItems || n->ItemType() == TItemType::itContainer) continue;
    auto m = std::make_unique<TMergedBackupItem>(n->Id(), n->Name(), n->Group());
    m->SetIsVirtual(false);
    m->Existance = TBackupItemExistance::bieVelm;
    FItems.push_back(std::move(m));
  }
}

void TMergedBackupItemList::MergeItems(const TBackupItemList& velmItems, int accountId, const QString& path) {
  // The system's items are in the list before the daemon is asked, so they remain there when the
  // request fails.
  Clear();
  FillVelmItems(velmItems);
  // Declared outside the branches because the request points into both buffers until
  // BD_GetRestoreItems has returned.
  QByteArray ver, dir;
  IPC_BackupDaemon::XSavedItemsRequest req;
  std::memset(static_cast<void*>(&req), 0, sizeof req);
  // Account -1 means a backup on this workstation: `path` is then a file whose text is sent along.
  // With any other account `path` is a directory on that FTP server, which the daemon is asked to
  // look into.
  if (accountId == -1) {
    ver = bdSend(ReadTextFromFile(path));
    req.client_ver_file.len = unsigned(ver.size());
    req.client_ver_file.val = reinterpret_cast<unsigned char*>(ver.data());
  } else {
    dir = bdSend(path);
    req.ftpAccountID_ = accountId;
  }
  req.ftpDir_ = dir.data();
  IPC_BackupDaemon::XItemList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Guard {
    IPC_BackupDaemon::XItemList* p;
    ~Guard() { IPC_BackupDaemon::XItemList_Free(p); }
  } guard{&l};
  BD_GetRestoreItems(&l, &req);
  if (l.result_ != 0)
    throw std::runtime_error(QStringLiteral("Error occured: %1").arg(GetErrorMessage(l.result_)).toStdString());
  std::vector<TBackupWireItem> items;
  for (unsigned i = 0; i < l.menu_.len; ++i) items.push_back(bdWireItem(l.menu_.val[i]));
  MergeWith(velmItems, items);
}

// Sorts items by where they exist. With "3.1" and "3.2" on the system and "3.2" and "4.1" in the
// backup, "3.1" stays bieVelm, "3.2" becomes bieBoth and "4.1" is added as bieRestore. An added
// item takes its group from the system's list, and that is empty if its major id is unknown there.
void TMergedBackupItemList::MergeWith(const TBackupItemList& velmItems, const std::vector<TBackupWireItem>& restoreItems) {
  for (const TBackupWireItem& x : restoreItems) {
    if (TMergedBackupItem* m = FindById(qtvcl::CodePage1252::ToUnicode(x.Id))) {
      m->Existance = TBackupItemExistance::bieBoth;
      continue;
    }
    auto m = std::make_unique<TMergedBackupItem>(x);
    m->SetGroup(velmItems.GroupOf(m->MajorId()));
    m->Existance = TBackupItemExistance::bieRestore;
    FItems.push_back(std::move(m));
  }
}

TMergedBackupItem* TMergedBackupItemList::FindById(const QString& id) const {
  // Letter case is ignored here, unlike in the tree's FindChildById.
  for (const auto& m : FItems)
    if (m->Id().compare(id, Qt::CaseInsensitive) == 0) return m.get();
  return nullptr;
}

// ---- restore locations ----

TBackupInfo::TBackupInfo(const QString& name) : Name(name) {
  // Expects a name of four parts joined by dashes: prefix, system address, eight date digits and
  // six time digits, with an optional slash at the end. The time "134502" is read as 13:45:02.
  // Other names leave just Name set, and a malformed date or time still keeps the address.
  if (!name.startsWith(QLatin1String("VELMBKP-"))) return;
  const QStringList parts = name.split(QLatin1Char('-'));
  if (parts.size() <= 3) return;
  VelmIP = parts[1];
  const QString date = parts[2];
  QString time = parts[3];
  if (time.endsWith(QLatin1Char('/'))) time.chop(1);
  if (date.size() != 8 || time.size() != 6) return;
  auto num = [](const QString& t) {
    bool ok = false;
    const int v = t.toInt(&ok);
    // An unreadable number becomes 0, which as a month or day makes the date invalid, so Timestamp
    // stays unset.
    return ok ? v : 0;
  };
  const QDate d(num(date.left(4)), num(date.mid(4, 2)), num(date.mid(6, 2)));
  const QTime t(num(time.left(2)), num(time.mid(2, 2)), num(time.mid(4, 2)));
  if (d.isValid() && t.isValid()) Timestamp = QDateTime(d, t);
}

void TRestoreDirInfo::AddBackup(std::unique_ptr<TBackupInfo> info) {
  FBackups.push_back(std::move(info));
  // Adding a backup drops the selection, so the caller has to select again after filling the list.
  FSelected = nullptr;
}

void TRestoreDirInfo::AddLocalBackup(const QString& name, const QString& fullPath) {
  auto b = std::make_unique<TBackupInfo>(name);
  b->FullPath = fullPath;
  AddBackup(std::move(b));
}

void TRestoreDirInfo::Clear() {
  FBackups.clear();
  // The selected backup was just destroyed with the list; without this reset the pointer would
  // dangle.
  FSelected = nullptr;
}

QString TRestoreDirInfo::GetSelectedFtpPath() const {
  // With nothing selected the account's own path is returned as it stands. Otherwise one slash
  // separates the two: "/bk" or "/bk/" with "X" gives "/bk/X".
  if (!FSelected) return FTPPath;
  QString p = FTPPath;
  if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
  return p + FSelected->Name;
}

// ---- the manager ----

TBackupManager::TBackupManager()
    : FTaskQueue(std::make_unique<TBackupTaskQueue>()),
      FFTPAccounts(std::make_unique<TFTPAccountList>()),
      FScheduledTasks(std::make_unique<TBackupScheduledTaskList>()) {
  LoadLocalDirs();
}

TBackupManager::~TBackupManager() {
  // An exception must not leave a destructor, as that would end the program; if saving fails, the
  // folder list is lost and nothing else.
  try {
    SaveLocalDirs();
  } catch (...) {
  }
}

TBackupItemList* TBackupManager::VelmBackupItems() {
  // Created on first use; later calls return the same object, which starts empty until it is
  // loaded.
  if (!FVelmBackupItems) FVelmBackupItems = std::make_unique<TBackupItemList>();
  return FVelmBackupItems.get();
}

int TBackupManager::IndexOfLocalDir(const QString& dir) const {
  for (qsizetype i = 0; i < FLocalDirs.size(); ++i)
    if (FLocalDirs[i].compare(dir, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

// Keeps the most recently used folder in front. A known folder, compared without letter case,
// moves up and takes the new spelling. For a new one the list is first cut to four, so it holds at
// most five afterwards.
void TBackupManager::AddLocalDir(const QString& dir) {
  const int i = IndexOfLocalDir(dir);
  if (i >= 0) {
    FLocalDirs.removeAt(i);
  } else {
    while (FLocalDirs.size() > 4) FLocalDirs.removeLast();
  }
  FLocalDirs.prepend(dir);
}

void TBackupManager::DeleteLocalDir(const QString& dir) {
  const int i = IndexOfLocalDir(dir);
  if (i >= 0) FLocalDirs.removeAt(i);
}

QStringList& TBackupManager::FillLocalDirs(QStringList& strings) const {
  strings = FLocalDirs;
  return strings;
}

void TBackupManager::LoadLocalDirs() {
  FLocalDirs = qtvcl::TextRules::FromCommaText(SafeReadStringSetting(QStringLiteral("TBackupManager"), QStringLiteral("LocalDirs")));
}

void TBackupManager::SaveLocalDirs() const {
  SafeWriteStringSetting(QStringLiteral("TBackupManager"), QStringLiteral("LocalDirs"), qtvcl::TextRules::CommaText(FLocalDirs));
}

int TBackupManager::StartClientBackupOrRestore(TBackupRestoreDirection direction, const QString& ids, int& session,
                                               QStringList& outFiles) {
  // Both results are reset first, so after an error the caller holds session 0 and no file names,
  // not those of an earlier run.
  session = 0;
  outFiles.clear();
  BdIdItems items(ids);
  IPC_BackupDaemon::XItemList in, out;
  std::memset(static_cast<void*>(&in), 0, sizeof in);
  std::memset(static_cast<void*>(&out), 0, sizeof out);
  in.menu_.len = unsigned(items.recs.size());
  in.menu_.val = items.recs.data();
  // Guards the answer only: `in` points at memory owned by `items`, which the daemon's Free must
  // not touch.
  struct Guard {
    IPC_BackupDaemon::XItemList* p;
    ~Guard() { IPC_BackupDaemon::XItemList_Free(p); }
  } guard{&out};
  if (direction == TBackupRestoreDirection::brdBackup)
    BD_StartBackupToClient(&out, &in);
  else
    BD_StartRestoreFromClient(&out, &in);
  // The session handle is what EndBackupToClient or EndRestoreFromClient takes later, so the
  // caller has to keep it until the transfer is over.
  if (out.result_ == 0) {
    session = out.sessionHandle_;
    // File names come in UTF-8 and go back in the code page: kept as the code page holds them.
    for (unsigned i = 0; i < out.menu_.len; ++i)
      outFiles << qtvcl::CodePage1252::ToUnicode(bdSend(bdUtf8(out.menu_.val[i].name_)));
  }
  return int(out.result_);
}

int TBackupManager::StartBackupToClient(const QString& ids, QStringList& outFiles, int& session) {
  return StartClientBackupOrRestore(TBackupRestoreDirection::brdBackup, ids, session, outFiles);
}

int TBackupManager::StartRestoreFromClient(const QString& ids, QStringList& outFiles, int& session) {
  return StartClientBackupOrRestore(TBackupRestoreDirection::brdRestore, ids, session, outFiles);
}

int TBackupManager::EndBackupToClient(int session) { return BD_EndBackupToClient(session); }
int TBackupManager::EndRestoreFromClient(int session) { return BD_EndRestoreFromClient(session); }

// The result is the daemon's code for GetErrorMessage. No session is handed back, unlike with the
// client transfers. `items` and `dir` must live until the call returns, because the record only
// points at them.
int TBackupManager::StartBackupToFTP(int accountId, const QString& ids, const QString& ftpPath) {
  BdIdItems items(ids);
  QByteArray dir = bdSend(ftpPath);
  IPC_BackupDaemon::XItemListFTP in;
  std::memset(static_cast<void*>(&in), 0, sizeof in);
  in.menu_.len = unsigned(items.recs.size());
  in.menu_.val = items.recs.data();
  in.ftpAccountID_ = accountId;
  in.ftpDir_ = dir.data();
  return BD_BackupToFTP(&in);
}

int TBackupManager::StartRestoreFromFTP(int accountId, const QString& ftpPath, const QString& ids) {
  BdIdItems items(ids);
  QByteArray dir = bdSend(ftpPath);
  IPC_BackupDaemon::XItemListFTP in;
  std::memset(static_cast<void*>(&in), 0, sizeof in);
  in.menu_.len = unsigned(items.recs.size());
  in.menu_.val = items.recs.data();
  in.ftpAccountID_ = accountId;
  in.ftpDir_ = dir.data();
  return BD_RestoreFromFTP(&in);
}

int TBackupManager::GetFTPDirectories(QStringList& dirs, int accountId) {
  // Cleared before the request, so an empty list can mean an error as well as a server without
  // directories; the returned code tells them apart.
  dirs.clear();
  QByteArray empty("");
  IPC_BackupDaemon::XFTPDirListCmd in;
  std::memset(static_cast<void*>(&in), 0, sizeof in);
  in.ftpAccId_ = static_cast<std::int16_t>(accountId);
  in.dir_ = empty.data();
  IPC_BackupDaemon::XFTPDirListRes out;
  std::memset(static_cast<void*>(&out), 0, sizeof out);
  struct Guard {
    IPC_BackupDaemon::XFTPDirListRes* p;
    ~Guard() { IPC_BackupDaemon::XFTPDirListRes_Free(p); }
  } guard{&out};
  BD_GetFTPDirList(&out, &in);
  if (out.result_ == 0)
    for (unsigned i = 0; i < out.dirList_.len; ++i) dirs << bdAnsi(out.dirList_.val[i].name_);
  return int(out.result_);
}

void TBackupManager::CancelTask(int id) { BD_RequestCancel(id); }

}  // namespace BackupDefs
