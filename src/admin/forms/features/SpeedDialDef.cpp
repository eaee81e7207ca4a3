#include "SpeedDialDef.h"

#include <algorithm>
#include <cstring>

#include "common/IPDomainUtils.h"
#include "core/DBMgrConnection.h"
#include "core/MessageDlg.h"
#include "core/ServerRecords.h"
#include "core/VelmExceptions.h"
#include "qtvcl/CodePage1252.h"
#include "uilib/dbmgr/DMC_Exports.h"

namespace speeddial_detail {

QString FromServer(const char* s) {
  return s ? qtvcl::CodePage1252::ToUnicode(s, qsizetype(std::strlen(s))) : QString();
}

// Owns a server reply until the end of the scope.
struct TSpeedDialReply {
  SpeedDialList l;
  TSpeedDialReply() {
    std::memset(static_cast<void*>(&l), 0, sizeof l);
    DMC_GetSpeedDialList(&l);
  }
  ~TSpeedDialReply() { SpeedDialList_Free(&l); }
  TSpeedDialReply(const TSpeedDialReply&) = delete;
  TSpeedDialReply& operator=(const TSpeedDialReply&) = delete;
};

// The record's texts in the server's code page, kept alive for one call.
struct TSpeedDialTexts {
  QByteArray name, phone, sip;
  explicit TSpeedDialTexts(const TSpeedDialRec& r)
      : name(qtvcl::CodePage1252::FromUnicode(r.Name)),
        phone(qtvcl::CodePage1252::FromUnicode(r.Phone)),
        sip(qtvcl::CodePage1252::FromUnicode(r.SIP_Address)) {}
};

void SetRecord(const TSpeedDialRec& r, int number) {
  TSpeedDialTexts t(r);
  SpeedDial d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.No = number;
  d.Name = t.name.data();
  d.Phone = t.phone.data();
  d.SIP_Address = t.sip.data();
  d.ID = Rec(r.ID);
  DMC_SetSpeedDial(&d);
}

DB_ID AddRecord(const TSpeedDialRec& r) {
  TSpeedDialTexts t(r);
  SpeedDialInfo d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.No = r.Num;
  d.Name = t.name.data();
  d.Phone = t.phone.data();
  d.SIP_Address = t.sip.data();
  RecDB_ID id = Rec(NullDB_ID);
  DMC_AddSpeedDial(&id, &d);
  return Id(id);
}

bool IsPhoneSymbol(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || u == '#' || u == '(' || u == ')' || u == '*' || u == '-' || (u >= '0' && u <= '9');
}

}  // namespace speeddial_detail


TSpeedDialRec* TSpeedDialList::Add(std::unique_ptr<TSpeedDialRec> r) {
  FItems.push_back(std::move(r));
  return FItems.back().get();
}

std::unique_ptr<TSpeedDialRec> TSpeedDialList::Extract(int i) {
  std::unique_ptr<TSpeedDialRec> r = std::move(FItems[size_t(i)]);
  FItems.erase(FItems.begin() + i);
  return r;
}

void TSpeedDialList::UpdateNums() {
  for (int i = 0; i < Count(); ++i) FItems[size_t(i)]->Num = i;
}

bool TSpeedDialList::Velm_GetSpeedDialList() {
  try {
    speeddial_detail::TSpeedDialReply reply;
    std::vector<std::unique_ptr<TSpeedDialRec>> items;
    for (xrpc_uint32_t i = 0; i < reply.l.List.len; ++i) {
      const SpeedDial& s = reply.l.List.val[i];
      auto r = std::make_unique<TSpeedDialRec>();
      r->ID = Id(s.ID);
      r->Num = s.No;
      r->Name = speeddial_detail::FromServer(s.Name);
      r->Phone = speeddial_detail::FromServer(s.Phone);
      r->SIP_Address = speeddial_detail::FromServer(s.SIP_Address);
      items.push_back(std::move(r));
    }
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->Num < b->Num; });
    FItems = std::move(items);
    return true;
  } catch (const std::exception& e) {
    ShowErrorDlg(QStringLiteral("Could not read Speed Dial list from DB\r\nError: \"%1\"")
                     .arg(QString::fromStdString(e.what())));
    return false;
  }
}

bool Velm_SetSpeedDialLists(TSpeedDialList& deleted, TSpeedDialList& list) {
  // Records given an id in this apply: taken back when the transaction is abandoned.
  std::vector<TSpeedDialRec*> added;
  QString failure;
  const TSpeedDialRec* current = nullptr;
  try {
    StartTransaction();
    for (int i = 0; i < deleted.Count(); ++i) {
      current = deleted.Records(i);
      failure = QStringLiteral("Could not delete record \"%1\"");
      if (!current->IsNew()) {
        RecDB_ID id = Rec(current->ID);
        DMC_DeleteSpeedDial(&id);
      }
    }
    for (int i = 0; i < list.Count(); ++i) {
      TSpeedDialRec* r = list.Records(i);
      r->Name.truncate(kSpeedDialNameLen);
      r->Phone.truncate(kSpeedDialPhoneLen);
      r->SIP_Address.truncate(kSpeedDialSipLen);
    }
    // One pass in list order: the numbers are unique on the server once the transaction ends, so
    // exchanged rows take each other's numbers here.
    for (int i = 0; i < list.Count(); ++i) {
      TSpeedDialRec* r = list.Records(i);
      current = r;
      if (!r->IsDeleted() && !r->IsNew()) {
        failure = QStringLiteral("Could not save record \"%1\"");
        speeddial_detail::SetRecord(*r, r->Num);
      } else if (r->IsDeleted() && !r->IsNew()) {
        failure = QStringLiteral("Could not delete record \"%1\"");
        RecDB_ID id = Rec(r->ID);
        DMC_DeleteSpeedDial(&id);
      } else if (r->IsNew() && !r->IsDeleted()) {
        failure = QStringLiteral("Could not add record \"%1\"");
        r->ID = speeddial_detail::AddRecord(*r);
        r->SetIsNew(false);
        added.push_back(r);
      }
    }
    current = nullptr;
    failure = QStringLiteral("Could not save Speed Dial list\r\nError: \"%1\"");
    CommitTransaction();
  } catch (const std::exception& e) {
    AbandonTransaction();
    for (TSpeedDialRec* r : added) {
      r->ID = NullDB_ID;
      r->SetIsNew(true);
    }
    ShowErrorDlg(failure.arg(current ? current->Name : QString::fromStdString(e.what())));
    return false;
  }
  for (int i = list.Count() - 1; i >= 0; --i)
    if (list.Records(i)->IsDeleted()) list.Extract(i);
  for (int i = 0; i < list.Count(); ++i) {
    TSpeedDialRec* r = list.Records(i);
    r->SetIsModified(false);
  }
  deleted.Clear();
  return true;
}

QString CheckSpeedDialSipAddress(const QString& address) {
  if (address.trimmed().isEmpty()) return QString();
  const QString malformed = QStringLiteral("\"%1\" is not a well-formed SIP address.").arg(address);
  QString host = address, port;
  const qsizetype colon = address.indexOf(QLatin1Char(':'));
  if (colon >= 0) {
    if (address.left(colon).compare(QLatin1String("sip"), Qt::CaseInsensitive) == 0) {
      host = address.mid(colon + 1);
      const qsizetype second = host.indexOf(QLatin1Char(':'));
      if (second >= 0) {
        port = host.mid(second + 1);
        host = host.left(second);
      }
    } else {
      host = address.left(colon);
      port = address.mid(colon + 1);
    }
  }
  if (colon >= 0 && !port.isNull()) {
    // Strictly decimal digits: no sign, no spaces, no hexadecimal.
    bool ok = !port.isEmpty() && std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const qlonglong value = ok ? port.toLongLong(&ok) : 0;
    if (!ok) return malformed;
    if (value > 65535) return QStringLiteral("Value \"%1\" is not a valid port number!").arg(value);
  }
  const qsizetype at = host.indexOf(QLatin1Char('@'));
  if (at == 0) return malformed;
  if (at > 0) host = host.mid(at + 1);
  QString err;
  if (!IsValidHostName(host, err, ipMandatory)) return err.isEmpty() ? malformed : err;
  return QString();
}

int ValidateSpeedDials(const TSpeedDialList& list, QString& error) {
  for (int i = 0; i < list.Count(); ++i) {
    const TSpeedDialRec* r = list.Records(i);
    if (r->Name.trimmed().isEmpty()) {
      error = QStringLiteral("Empty Name is not allowed!");
      return i;
    }
    if (r->Phone.trimmed().isEmpty()) {
      error = QStringLiteral("Empty Phone Number is not allowed!");
      return i;
    }
    for (QChar c : r->Phone)
      if (!speeddial_detail::IsPhoneSymbol(c)) {
        error = QStringLiteral("Invalid symbol \"%1\" in the phone number!").arg(c);
        return i;
      }
    error = CheckSpeedDialSipAddress(r->SIP_Address);
    if (!error.isEmpty()) return i;
  }
  error.clear();
  return -1;
}

std::vector<int> MoveSpeedDialRows(TSpeedDialList& list, std::vector<int> rows, int step) {
  Q_ASSERT(step == -1 || step == 1);
  if (rows.empty() || (step != -1 && step != 1)) return rows;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  auto move = [&](int row) {
    const int to = row + step;
    if (row < 0 || row >= list.Count() || to < 0 || to >= list.Count()) return;
    list.Records(row)->SetIsModified(true);
    list.Records(to)->SetIsModified(true);
    list.Exchange(row, to);
  };
  if (step < 0)
    for (int r : rows) move(r);
  else
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) move(*it);
  std::vector<int> selected;
  for (int r : rows)
    if (r + step >= 0 && r + step < list.Count()) selected.push_back(r + step);
  return selected;
}

bool MergeSpeedDialLists(TSpeedDialList& list, const TSpeedDialList& imported) {
  for (int i = 0; i < imported.Count(); ++i) {
    if (list.Count() >= kMaxSpeedDials) return true;
    auto r = std::make_unique<TSpeedDialRec>();
    imported.Records(i)->CopyTo(*r);
    list.Add(std::move(r));
  }
  return false;
}
