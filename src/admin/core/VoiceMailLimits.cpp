/*
 * Carries voice-mail limits from the server to editable entries and back. The list turns each
 * record of a server reply into an entry, which copies the eight limits into its own array and
 * keeps the record as a prototype for everything else. Edits change the array, and the checks and
 * storage estimates read it. Saving starts from the prototype, puts the current id, name,
 * mirroring flag and limits over it, and sends one record per entry. Two helpers tie array indexes
 * to record fields and must agree on the field for each index.
 */
#include "core/VoiceMailLimits.h"

#include "qtvcl/CodePage1252.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

void assertLimit(bool condition) {
  if (!condition) throw std::logic_error("Assertion failure");
}

// The record field of each of the eight values (the record is packed: fields are copied, never
// pointed to).
qint32 getField(const VmSettings& r, int i) {
  switch (i) {
    case TVoiceMailLimits::MgsCountLimit: return r.messageCountLimit;
    case TVoiceMailLimits::MessTimeLimit: return r.singleMessageTimeLimitSec;
    case TVoiceMailLimits::DurationLimit: return r.totalDurationLimitSec;
    case TVoiceMailLimits::FaxLimit: return r.Fax_Limit;
    case TVoiceMailLimits::MaxPagesPerFax: return r.Max_Pages_Per_Fax;
    case TVoiceMailLimits::MaxFaxPagesTotal: return r.Max_Pages_Total;
    case TVoiceMailLimits::DeleteMessagesInDays: return r.MessageSaved_MaxAgeDays;
    // Index 7 lands here, as would a stray index; the callers loop from 0 to below ValueCount.
    default: return r.FaxSaved_MaxAgeDays;
  }
}

void setField(VmSettings& r, int i, qint32 v) {
  switch (i) {
    case TVoiceMailLimits::MgsCountLimit: r.messageCountLimit = v; break;
    case TVoiceMailLimits::MessTimeLimit: r.singleMessageTimeLimitSec = v; break;
    case TVoiceMailLimits::DurationLimit: r.totalDurationLimitSec = v; break;
    case TVoiceMailLimits::FaxLimit: r.Fax_Limit = v; break;
    case TVoiceMailLimits::MaxPagesPerFax: r.Max_Pages_Per_Fax = v; break;
    case TVoiceMailLimits::MaxFaxPagesTotal: r.Max_Pages_Total = v; break;
    case TVoiceMailLimits::DeleteMessagesInDays: r.MessageSaved_MaxAgeDays = v; break;
    default: r.FaxSaved_MaxAgeDays = v; break;
  }
}

// Owns a server reply until the end of the scope.
struct TVmSettingsReply {
  VmSettingsList l;
  TVmSettingsReply() {
    // Zeroed first, so that the destructor finds no stray pointer or length in anything the call
    // leaves unfilled.
    std::memset(static_cast<void*>(&l), 0, sizeof l);
    DMC_AdminGetVmSettingsList(&l);
  }
  ~TVmSettingsReply() { VmSettingsList_Free(&l); }
  // A copy would share the reply's pointers, and both destructors would free them.
  TVmSettingsReply(const TVmSettingsReply&) = delete;
  TVmSettingsReply& operator=(const TVmSettingsReply&) = delete;
};

QString nameOf(const VmSettings& r) {
  return r.Name ? qtvcl::CodePage1252::ToUnicode(r.Name, qsizetype(std::strlen(r.Name))) : QString();
}

}  // namespace

TVoiceMailLimits::TVoiceMailLimits(const VmSettings& r) : TErrorProneObject(nullptr), FPrototype(r) {
  // The struct copy took a pointer into the caller's reply, which the list frees after reading;
  // FName keeps the decoded text instead.
  FPrototype.Name = nullptr;
  FID = Id(r.boxSettingsId);
  FName = nameOf(r);
  for (int i = 0; i < ValueCount; ++i) FData[size_t(i)] = getField(FPrototype, i);
  FMirroring = r.Mirroring;
}

qint32 TVoiceMailLimits::GetData(int index) const {
  assertLimit(index >= 0 && index < ValueCount);
  return FData[size_t(index)];
}

void TVoiceMailLimits::SetData(int index, qint32 value) {
  assertLimit(index >= 0 && index < ValueCount);
  // Only the current value is compared: going from 10 to 20 and back to 10 still leaves the entry
  // modified.
  if (FData[size_t(index)] == value) return;
  FData[size_t(index)] = value;
  FIsModified = true;
}

QString TVoiceMailLimits::ObjectType() const {
  return IsUserProfile() ? QStringLiteral("User profile") : QStringLiteral("Call group");
}

qint64 TVoiceMailLimits::MaximumTime() const {
  // The tighter cap counts for each user: 100 messages of 180 s make 18000 s, a total cap of 3600
  // s is lower, and 4 users give 14400 s. Widening before the multiplication keeps large limits
  // from overflowing 32 bits.
  return std::min(qint64(FData[MgsCountLimit]) * FData[MessTimeLimit], qint64(FData[DurationLimit])) * NUsers();
}

qint64 TVoiceMailLimits::MaximumFaxes() const {
  // With 10 faxes of 20 pages the product is 200; a total cap of 150 is lower, so 4 users may hold
  // 600 pages.
  return std::min(qint64(FData[MaxFaxPagesTotal]), qint64(FData[MaxPagesPerFax]) * FData[FaxLimit]) * NUsers();
}

// keepName owns the bytes that the record's Name points to, so the caller must keep it alive and
// unchanged until the record is sent. The limits in the result are still those read at
// construction.
VmSettings TVoiceMailLimits::record(QByteArray& keepName) const {
  VmSettings r = FPrototype;
  keepName = qtvcl::CodePage1252::FromUnicode(FName);
  r.boxSettingsId = Rec(FID);
  r.Name = keepName.data();
  r.Mirroring = FMirroring;
  return r;
}

void TVoiceMailLimits::Save() const {
  QByteArray name;
  VmSettings r = record(name);
  for (int i = 0; i < ValueCount; ++i) setField(r, i, FData[size_t(i)]);
  DMC_AdminSetVmSettings(&r);
}

void TVoiceMailLimits::Save2() const {
  QByteArray name;
  VmSettings r = record(name);
  {
    // The inner scope frees the reply before the send. Only integers are copied out of it, so r
    // holds no pointer into it.
    TVmSettingsReply current;
    for (xrpc_uint32_t i = 0; i < current.l.List.len; ++i) {
      VmSettings& e = current.l.List.val[i];
      // The first entry with this name wins. When none matches, r keeps the prototype's limits,
      // not the edits in FData.
      if (nameOf(e) != FName) continue;
      for (int k = 0; k < ValueCount; ++k) setField(r, k, getField(e, k));
      break;
    }
  }
  DMC_AdminSetVmSettings(&r);
}

void TVoiceMailLimits::CheckErrors(TErrorProneObject* changedChild) {
  TErrorProneObject::CheckErrors(changedChild);
  // The sum is 64-bit so that two large limits cannot wrap. 1000 messages with 500 faxes pass at
  // exactly 1500; one more of either is an error.
  AddSimpleErr(QStringLiteral("Values in \"Total Messages\" and \"Total Faxes\" fields combined should not exceed the %1")
                   .arg(kMaxVoiceMailMessagesAndFaxes),
               qint64(FData[MgsCountLimit]) + FData[FaxLimit] > kMaxVoiceMailMessagesAndFaxes);
}

void TVoiceMailLimits::AddSimpleErr(const QString& message, bool condition) {
  if (condition) AddError(new TVoiceMailLimitsError(elError, message));
}

// ---- the list ----------------------------------------------------------------------------------

void TVoiceMailList::ReadVMLimitsListFromDM() {
  // Frees the entries, so pointers obtained from GetVMLimits become invalid here and unsaved edits
  // are lost.
  FItems.clear();
  TVmSettingsReply reply;
  for (xrpc_uint32_t i = 0; i < reply.l.List.len; ++i)
    FItems.push_back(std::make_unique<TVoiceMailLimits>(reply.l.List.val[i]));
}

void TVoiceMailList::WriteVMLimitsListToDB(bool onlyModified) const {
  for (const auto& l : FItems)
    if (!onlyModified || l->IsModified()) l->Save();
}

qint64 TVoiceMailList::TheorSumTime() const {
  qint64 sum = 0;
  for (const auto& l : FItems) sum += l->MaximumTime();
  return sum;
}

qint64 TVoiceMailList::TheorSumPages() const {
  qint64 sum = 0;
  for (const auto& l : FItems) sum += l->MaximumFaxes();
  return sum;
}

void TVoiceMailList::CheckErrors() {
  for (const auto& l : FItems) l->CheckErrors(nullptr);
}

bool TVoiceMailList::GetErrors(qtvcl::StringList* lines) const {
  assertLimit(lines != nullptr);
  for (const auto& l : FItems) l->GetErrors(*lines);
  // Text the caller left in lines also makes this true; pass an empty list to learn about these
  // entries alone.
  return !lines->IsEmpty();
}

bool TVoiceMailList::HasErrors() const {
  return std::any_of(FItems.begin(), FItems.end(), [](const auto& l) { return l->HasErrors(); });
}
