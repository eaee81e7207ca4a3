// "Reply suggestions" of a web-chat call group and "Edit reply template" for one of them. The
// list dialog edits a working copy of the group's suggestions; OK hands it back to the group's
// record (nothing reaches the system before the call-group window's Apply).
#pragma once

#include "core/MessageDlg.h"

#include <memory>

class QListWidget;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
namespace VelmGrid {
class TUtf8Edit;
}
namespace KDB_Acd {
class TWebchat;
class TWebchatAutoReplyTemplate;
class TWebchatAutoReplyTemplateList;
}  // namespace KDB_Acd

inline constexpr int kMaxReplySuggestions = 10;

class TfrmWebChatAgentTemplates : public TVelmDialog {
  Q_OBJECT
public:
  TfrmWebChatAgentTemplates(QWidget* owner, KDB_Acd::TWebchat* webchat);
  ~TfrmWebChatAgentTemplates() override;

  KDB_Acd::TWebchat* Webchat() const { return FWebchat; }
  KDB_Acd::TWebchatAutoReplyTemplateList* EditedTemplates() const { return FEditedTemplates.get(); }
  bool Modified() const { return FModified; }
  void SetModified(bool value);
  void FillTemplatesListBox();
  void UpdateButtons();
  // The list entry of a suggestion.
  static QString EntryText(const KDB_Acd::TWebchatAutoReplyTemplate& t);

  QListWidget* lbTemplates;
  QPushButton* btNew;
  QPushButton* btEdit;
  QPushButton* btDelete;
  QPushButton* btUp;
  QPushButton* btDown;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

public slots:
  void btNewClick();
  void btEditClick();
  void btDeleteClick();
  void btUpClick();
  void btDownClick();
  void btnOkClick();

private:
  void Move(int delta);
  std::unique_ptr<KDB_Acd::TWebchatAutoReplyTemplateList> FEditedTemplates;
  KDB_Acd::TWebchat* FWebchat;  // not owned
  bool FModified = false;
};

class TfrmWebChatAgentTemplateEdit : public TVelmDialog {
  Q_OBJECT
public:
  TfrmWebChatAgentTemplateEdit(QWidget* owner, KDB_Acd::TWebchatAutoReplyTemplate* tmpl,
                               KDB_Acd::TWebchatAutoReplyTemplateList* list);
  ~TfrmWebChatAgentTemplateEdit() override;

  KDB_Acd::TWebchatAutoReplyTemplate* Template() const { return FTemplate; }
  bool Modified() const { return FModified; }
  void SetModified(bool value);
  // Inserts " placeholder " at the caret, replacing the selection.
  void InsertVariable(const QString& placeholder);
  // False (with the message shown and the focus on the name) when another suggestion of the
  // list has the name.
  bool Validate(const QString& name);

  VelmGrid::TUtf8Edit* edName;
  QPlainTextEdit* edText;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  QMenu* pmVariables;

public slots:
  void btnOkClick();

private:
  KDB_Acd::TWebchatAutoReplyTemplate* FTemplate;        // not owned
  KDB_Acd::TWebchatAutoReplyTemplateList* FTemplateList;  // not owned
  bool FModified = false;
};
