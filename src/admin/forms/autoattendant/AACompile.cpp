/*
 * Turns a project into its VoiceXML document and works out which files travel with it.
 * AA_CompileProject gets the project text from AA_StoredProjectXml, hands it to CreateVXML and
 * converts the returned rows to error entries, which TVXMLErrorList ranks and formats.
 * AA_ProjectFiles collects files from the dialogs first and from the folder second, so entries
 * that know where they are used win over plain folder entries. Renaming and counting prompts both
 * walk AA_AllPromptLists, so a new kind of prompt list has to be added there and in
 * AA_ProjectFiles.
 */
#include "AACompile.h"

#include "AAProjectFile.h"

#include "qtvcl/CodePage1252.h"
#include "uilib/vxml/VXML_Builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

// Needed beside LowestSeverity, which hides a file error behind any other entry: severities 2 and
// 3 together give 2.
bool TVXMLErrorList::IsFileError() const {
  return std::any_of(Errors.begin(), Errors.end(), [](const TErrorRecord& e) { return e.Severity == 3; });
}

int TVXMLErrorList::LowestSeverity() const {
  // One above the highest severity in use, so an empty list cannot be mistaken for one with
  // entries.
  int s = 4;
  for (const TErrorRecord& e : Errors) s = std::min(s, e.Severity);
  return s;
}

QStringList TVXMLErrorList::FormatErrors(const TAAScript& script) const {
  QStringList lines;
  for (const TErrorRecord& e : Errors) {
    static const char* const kinds[] = {"Error   ", "Warning ", "Hint    ", "File error "};
    // A severity outside 0 to 3 is shown as an error, which also keeps the index inside the table.
    QString l = QLatin1String(e.Severity >= 0 && e.Severity <= 3 ? kinds[e.Severity] : kinds[0]);
    // The name is looked up again, so an entry whose dialog is no longer in the script prints
    // without it. A full line reads: Error    dialog "Main" Row 2 : text.
    if (!e.DialogName.isEmpty() && script.Dialogs.GetDialogByName(e.DialogName))
      l += QStringLiteral(" dialog \"%1\"").arg(e.DialogName);
    if (e.Row >= 0) l += QStringLiteral(" Row %1").arg(e.Row);
    l += QStringLiteral(" : ") + e.ErrorStr;
    lines << l;
  }
  return lines;
}

bool AA_CompileProject(const TAAScript& script, const QString& vxmlPath, TVXMLErrorList& errors) {
  QByteArray text;
  QString error;
  if (!AA_StoredProjectXml(script, text, error)) {
    TErrorRecord e;
    e.Severity = 3;  // a file error: nothing was compiled
    e.Row = -1;
    e.ErrorStr = error;
    errors.Errors.push_back(e);
    return false;
  }
  // The pointer leads into `text`, so `text` must stay unchanged until CreateVXML has returned.
  VXML_ProjectText block{text.constData(), quint32(text.size())};
  TVXML_BUILD_ERR_ROW* rows = nullptr;
  int count = 0;
  const int written = CreateVXML(nullptr, &block, QFile::encodeName(vxmlPath).constData(), &rows, &count);
  for (int i = 0; rows && i < count; ++i) {
    const TVXML_BUILD_ERR_ROW& r = rows[i];
    TErrorRecord e;
    e.Error_Code = r.Error_Code;
    e.DialogID = r.DialogID;
    // DialogID serves as an index into the script's dialogs. A value outside the list leaves the
    // name empty, and FormatErrors then prints no dialog.
    e.DialogName = r.DialogID >= 0 && r.DialogID < script.Dialogs.Count() ? script.Dialogs.GetDialog(r.DialogID)->Name : QString();
    e.Severity = r.Severity;
    e.Row = r.Row;
    // strnlen stops at the size of the field, so a text that fills it without a closing zero is
    // not read past its end.
    e.ErrorStr = qtvcl::CodePage1252::ToUnicode(r.ErrorStr, qsizetype(strnlen(r.ErrorStr, sizeof r.ErrorStr)));
    errors.Errors.push_back(e);
  }
  // Must follow the loop, which reads the error texts straight from the rows.
  if (rows && count > 0) VXML_FreeErrors(rows);
  // Only the builder's result counts, so `errors` can hold entries even when this is true.
  return written == 1;
}

void TFileList::AddFile(const QString& localName, const QString& remoteName, TVXMLFileType type,
                        const QString& whereUsed, int row, int promptN) {
  // The first entry for a local name wins and keeps its WhereUsed, Row and PromptN. The comparison
  // is case-sensitive.
  for (const TFileItem& i : Items)
    if (i.LocalName == localName) return;
  Items.push_back({localName, remoteName.isEmpty() ? QFileInfo(localName).fileName() : remoteName, type, whereUsed,
                   row, promptN});
}

TFileList AA_ProjectFiles(const TAAScript& script, const QString& projectDir, bool withVxml,
                          const QString& projectFile) {
  TFileList files;
  const QDir dir(projectDir);
  const QString xml = projectFile.isEmpty() ? dir.filePath(script.Name + QStringLiteral(".xml")) : projectFile;
  // A difference in case alone keeps the file's own name; any other difference sends it as the
  // project's name + ".xml".
  const QString xmlRemote = AA_ProjectNameFromFile(xml).compare(script.Name, Qt::CaseInsensitive) == 0
                                ? QFileInfo(xml).fileName()
                                : script.Name + QStringLiteral(".xml");
  files.AddFile(xml, xmlRemote, ftScriptFile);
  QStringList seen;
  auto addList = [&](const TMsgList& list, const QString& dialog, int row, int promptBase) {
    for (int i = 0; i < list.Count(); ++i) {
      const TMsgItem& m = list.Items[size_t(i)];
      if (m.MsgType != msgLocalFile && m.MsgType != msgText) continue;
      const QString name = AA_PlainPromptName(m.Path);
      // Prompts used in several places are listed once, for the first place found; "Hello.wav" and
      // "hello.wav" count as one.
      if (name.isEmpty() || seen.contains(name, Qt::CaseInsensitive)) continue;
      seen << name;
      // Only the last suffix is cut, so a text prompt "a.b.txt" is listed as "a.b.wav".
      const QString base = QFileInfo(name).completeBaseName();
      const QString wav = m.MsgType == msgText ? base + QStringLiteral(".wav") : name;
      // PromptN is the prompt's position for a dialog's own prompts (promptBase -1), but the
      // action's index for prompts of an action.
      files.AddFile(dir.filePath(wav), wav, ftWavFile, dialog, row, promptBase < 0 ? i : promptBase);
      const QString desc = base + QStringLiteral(".desc");
      if (QFile::exists(dir.filePath(desc))) files.AddFile(dir.filePath(desc), desc, ftWavDescFile, dialog, row);
    }
  };
  for (const auto& d : script.Dialogs.Items) {
    addList(d->Prompt, d->Name, -1, -1);
    for (int a = 0; a < d->ActList.Count(); ++a) {
      const TDialogAction& act = *d->ActList.GetItemByIndex(a);
      for (const TMsgList* l : {&act.Prompt, &act.PromptTr, &act.PromptWrong, &act.PromptTrFail})
        addList(*l, d->Name, act.Row, a);
    }
  }
  // The folder's other prompt files stay with the project, and so do the descriptions of its
  // text-to-speech prompts.
  auto listed = [&](const QString& name) {
    // Ignoring case matters here: a prompt written "Hello.wav" and a folder entry "hello.wav"
    // differ as local names, so AddFile alone would list both.
    for (const TFileItem& f : files.Items)
      if (f.RemoteName.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  const QStringList wavs = dir.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
  for (const QString& w : wavs)
    if (!listed(w)) files.AddFile(dir.filePath(w), w, ftWavFile);
  for (const QString& d : dir.entryList({QStringLiteral("*.desc")}, QDir::Files, QDir::Name)) {
    const QString base = QFileInfo(d).completeBaseName();
    // In this pass a description is taken only when the folder has a ".wav" of the same base name,
    // case included.
    const bool hasWav = std::any_of(wavs.begin(), wavs.end(),
                                    [&](const QString& w) { return QFileInfo(w).completeBaseName() == base; });
    if (hasWav && !listed(d)) files.AddFile(dir.filePath(d), d, ftWavDescFile);
  }
  // The document is listed without a look at the disk, so it has to be compiled before the list is
  // used.
  if (withVxml) files.AddFile(dir.filePath(script.Name + QStringLiteral(".vxml")), {}, ftScriptFile);
  return files;
}

// The pointers lead into the script and hold only while its dialogs and actions exist; collect
// them again after adding or removing any.
std::vector<TMsgList*> AA_AllPromptLists(TAAScript& script) {
  std::vector<TMsgList*> lists;
  for (auto& d : script.Dialogs.Items) {
    lists.push_back(&d->Prompt);
    for (auto& a : d->ActList.Items)
      for (TMsgList* l : {&a->Prompt, &a->PromptTr, &a->PromptWrong, &a->PromptTrFail}) lists.push_back(l);
  }
  return lists;
}

int AA_RenamePromptFile(TAAScript& script, const QString& oldPath, const QString& newPath) {
  // Copied before the loop, so the comparison holds even if `oldPath` refers to the Path of an
  // item changed below.
  const QString oldName = AA_ExtractFileName(oldPath);
  int updated = 0;
  for (TMsgList* l : AA_AllPromptLists(script)) {
    for (TMsgItem& m : l->Items)
      if (m.MsgType != msgSystem && AA_ExtractFileName(m.Path).compare(oldName, Qt::CaseInsensitive) == 0) {
        m.Path = newPath;
        ++updated;
      }
    if (newPath.isEmpty())
      l->Items.erase(std::remove_if(l->Items.begin(), l->Items.end(),
                                    [](const TMsgItem& m) { return m.MsgType != msgSystem && m.Path.isEmpty(); }),
                     l->Items.end());
  }
  return updated;
}

// Compares the whole path and includes system prompts, unlike AA_RenamePromptFile: for "a.wav", a
// prompt "x/a.wav" is not counted here but would be renamed there.
int AA_CountPromptReferences(const TAAScript& script, const QString& path) {
  int n = 0;
  // The cast only allows the shared walk to be reused; the loop must stay read-only.
  for (TMsgList* l : AA_AllPromptLists(const_cast<TAAScript&>(script)))
    for (const TMsgItem& m : l->Items)
      if (m.Path.compare(path, Qt::CaseInsensitive) == 0) ++n;
  return n;
}
