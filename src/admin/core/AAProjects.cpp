#include "core/AAProjects.h"

#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/FileIO.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "qtvcl/CodePage1252.h"
#include "core/AnsiText.h"

#include <cstring>

namespace {

using ansi_text::ansi;
using ansi_text::fromAnsi;

}  // namespace

QString GetRelativePath(const QString& name, bool isUser) {
  return (isUser ? QStringLiteral("AutoAttendant/") : QStringLiteral("AutoAttendantSystem/")) + name;
}

void TAAProjectList::Clear() {
  FProjects.clear();
  FDescriptions.clear();
}

QString TAAProjectList::GetFullProjectPath(const QString& name, bool isUser) {
  return GetRelativePath(name, isUser) + QLatin1Char('/') + name + QStringLiteral(".vxml");
}

QString TAAProjectList::GetProjectNameFromPath(const QString& fullPath) {
  QString name = fullPath.mid(fullPath.lastIndexOf(QLatin1Char('/')) + 1);
  name.chop(5);
  return name;
}

int TAAProjectList::IndexOfProject(const QString& name) const {
  for (size_t i = 0; i < FProjects.size(); ++i)
    if (FProjects[i]->Name == name) return int(i);
  return -1;
}

int TAAProjectList::IndexOfDescription(const QString& name) const {
  for (size_t i = 0; i < FDescriptions.size(); ++i)
    if (FDescriptions[i]->Path == name) return int(i);
  return -1;
}

bool TAAProjectList::IsProjectUser(const QString& fullPath) const {
  const int i = IndexOfProject(GetProjectNameFromPath(fullPath));
  return i < 0 || FProjects[size_t(i)]->User;
}

bool TAAProjectList::GetIsProjectAdvanced(const QString& name) const {
  const int i = IndexOfDescription(name);
  return i >= 0 && FDescriptions[size_t(i)]->IsAdvanced;
}

void TAAProjectList::Velm_GetProjectFileList() {
  Clear();
  try {
    for (const QString& n : VelmGetDirListSys(QStringLiteral("/")))
      FProjects.push_back(std::make_unique<TAAProject>(TAAProject{n, false}));
    for (const QString& n : VelmGetDirListUser(QStringLiteral("/")))
      FProjects.push_back(std::make_unique<TAAProject>(TAAProject{n, true}));
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return;
  }
  Velm_GetDescriptions();
  try {
    SyncDescriptionsWithFileList();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void TAAProjectList::Velm_GetDescriptions() {
  FDescriptions.clear();
  ScriptDescriptionList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    ScriptDescriptionList* l;
    ~Release() { ScriptDescriptionList_Free(l); }
  } release{&l};
  try {
    GetScriptDescriptionList(l);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return;
  }
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) {
    const ScriptDescription& s = l.List.val[i];
    const QString path = fromAnsi(s.info.Path);
    auto d = std::make_unique<TAAProjectDescription>();
    d->Id = Id(s.Script_Desc_ID);
    d->IsAdvanced = s.info.IsAdvanced;
    d->Path = GetProjectNameFromPath(path);
    d->IsUser = IsProjectUser(path);
    FDescriptions.push_back(std::move(d));
  }
}

void TAAProjectList::SyncDescriptionsWithFileList() {
  QStringList gone;
  for (const auto& d : FDescriptions)
    if (IndexOfProject(d->Path) < 0) gone << d->Path;
  if (gone.isEmpty()) return;
  StartTransaction();
  try {
    for (const QString& name : gone) Velm_DeleteDescription(name);
    CommitTransaction();
  } catch (const EVelmDllException&) {
    AbandonTransaction();
    throw;
  }
}

void TAAProjectList::Velm_SetDescription(const TAAProjectDescription& d) {
  const QByteArray path = ansi(GetFullProjectPath(d.Path, d.IsUser));
  ScriptDescription s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.Script_Desc_ID = Rec(d.Id);
  s.info.IsAdvanced = d.IsAdvanced;
  s.info.Path = const_cast<char*>(path.constData());
  try {
    SetScriptDescription(s);
  } catch (const EVelmDllException&) {
  }
}

DB_ID TAAProjectList::Velm_AddDescription(const QString& path, bool isAdvanced, bool isUser) {
  const QByteArray full = ansi(GetFullProjectPath(path, isUser));
  ScriptDescriptionInfo info;
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  info.IsAdvanced = isAdvanced;
  info.Path = const_cast<char*>(full.constData());
  DB_ID id = NullDB_ID;
  try {
    id = AddScriptDescription(info);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return NullDB_ID;
  }
  FDescriptions.push_back(std::make_unique<TAAProjectDescription>(TAAProjectDescription{id, path, isUser, isAdvanced}));
  return id;
}

void TAAProjectList::Velm_DeleteDescription(const QString& name) {
  const int i = IndexOfDescription(name);
  if (i < 0) return;
  try {
    DeleteScriptDescription(FDescriptions[size_t(i)]->Id);
    FDescriptions.erase(FDescriptions.begin() + i);
  } catch (const EVelmDllException& e) {
    // Nothing changed: telling the windows would have them reload the list and meet the same
    // refusal again.
    ShowDLLException(e);
    return;
  }
  NotifyAllForms(VELM_AA_PROJECT_DESC_CHANGE, 0, 0);
}

DB_ID TAAProjectList::AddNewDescAndSave(const QString& name, bool isAdvanced) {
  const int p = IndexOfProject(name);
  return Velm_AddDescription(name, isAdvanced, p < 0 || FProjects[size_t(p)]->User);
}

void TAAProjectList::SetIsProjectAdvanced(const QString& name, bool flag) {
  StartTransaction();
  const int i = IndexOfDescription(name);
  if (i >= 0) {
    TAAProjectDescription& d = *FDescriptions[size_t(i)];
    d.IsAdvanced = flag;
    d.IsUser = true;
    Velm_SetDescription(d);
  } else {
    Velm_AddDescription(name, flag, true);
  }
  CommitTransaction();
}
