// The auto-attendant projects on the system (folders of the system and user project areas) and
// their stored descriptions (identity, advanced flag, full project path). The central lists keep
// one copy, AA_Projects.
#pragma once

#include "core/ServerRecords.h"

#include "common/VelmTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Sent to all windows after a description was deleted.
enum : std::uint32_t { VELM_AA_PROJECT_DESC_CHANGE = 2363 };

struct TAAProject {
  QString Name;
  bool User = false;  // found among the user projects
};

struct TAAProjectDescription {
  DB_ID Id = NullDB_ID;
  QString Path;  // the project's name, not its path
  bool IsUser = false;
  bool IsAdvanced = false;
};

// Folder + "/" + name: "AutoAttendant/Main" for a user project, "AutoAttendantSystem/Main" else.
QString GetRelativePath(const QString& name, bool isUser);

class TAAProjectList {
public:
  TAAProjectList() = default;
  TAAProjectList(const TAAProjectList&) = delete;
  TAAProjectList& operator=(const TAAProjectList&) = delete;

  int Count() const { return int(FProjects.size()); }
  TAAProject* Projects(int i) const { return FProjects.at(size_t(i)).get(); }
  TAAProject* operator[](int i) const { return Projects(i); }
  int DescriptionCount() const { return int(FDescriptions.size()); }
  TAAProjectDescription* Descriptions(int i) const { return FDescriptions.at(size_t(i)).get(); }
  void Clear();

  // Lists the system projects, then the user projects, reads the descriptions and deletes those
  // whose project is gone. A library error is shown and ends the operation before the deletions.
  void Velm_GetProjectFileList();
  // Replaces the descriptions with the system's; a library error is shown and leaves none.
  void Velm_GetDescriptions();
  // Deletes, in one transaction, every description whose project is not in the list.
  void SyncDescriptionsWithFileList();
  // Stores the description; errors of the call are ignored.
  void Velm_SetDescription(const TAAProjectDescription& d);
  // Stores a new description and appends it; the system's identity, or null after a library
  // error (which is shown).
  DB_ID Velm_AddDescription(const QString& path, bool isAdvanced, bool isUser);
  // Deletes the description of that project and tells all windows; a library error is shown and
  // keeps it (the windows are not told); nothing when there is none.
  void Velm_DeleteDescription(const QString& name);
  // A description for a project that has none, its user flag from the project list.
  DB_ID AddNewDescAndSave(const QString& name, bool isAdvanced);

  // "AutoAttendant/Main/Main.vxml" for the user project Main.
  static QString GetFullProjectPath(const QString& name, bool isUser);
  // The text after the last "/" without ".vxml".
  static QString GetProjectNameFromPath(const QString& fullPath);
  // The user flag of the project named in the path; true when it is not in the list.
  bool IsProjectUser(const QString& fullPath) const;
  // Exact (case-sensitive) comparison; -1 when absent.
  int IndexOfProject(const QString& name) const;
  int IndexOfDescription(const QString& name) const;
  bool GetIsProjectAdvanced(const QString& name) const;
  // Marks the project (as a user project) advanced or not, in one transaction.
  void SetIsProjectAdvanced(const QString& name, bool flag);

private:
  std::vector<std::unique_ptr<TAAProject>> FProjects;
  std::vector<std::unique_ptr<TAAProjectDescription>> FDescriptions;
};
