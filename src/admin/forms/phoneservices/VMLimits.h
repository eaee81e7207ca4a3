// The "Fax and Voice Mail Limits" window: the mailbox limits of each user profile and call group
// (the voice-mail settings records, `TVoiceMailList`), their totals, the combined limit check,
// and Apply of the changed rows in one transaction.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TVoiceMailLimits;
class TVoiceMailList;
class TVMLimitsMediator;

namespace VelmGrid {
class TDialogPanel;
class TErrorList;
class TVedavoGrid;
}  // namespace VelmGrid

class QCheckBox;
class QHBoxLayout;

namespace vm_limits {
// The "Delete saved after" choices, in order, with their days.
struct TDeleteChoice {
  const char* text;
  int days;
};
extern const TDeleteChoice kDeleteChoices[17];
// The text of a stored number of days: the choice's, else the number followed by " days".
QString DeleteChoiceText(int days);
// The days of a choice's text (or of "N days"); none for another text.
std::optional<int> DeleteChoiceDays(const QString& text);
// hh:mm:ss of a time editor: hours × 3600 + minutes × 60 + seconds, raised to 10 when below.
int EditorSeconds(int hours, int minutes, int seconds);
// "Quick filter:" with its two boxes (both checked), made in `owner`.
QHBoxLayout* MakeQuickFilter(QWidget* owner, const QString& usersCaption, QCheckBox*& users, QCheckBox*& groups);
}  // namespace vm_limits

class TfrmVMLimits : public QWidget {
  Q_OBJECT
public:
  explicit TfrmVMLimits(QWidget* parent = nullptr);
  ~TfrmVMLimits() override;

  // Grid column tags.
  enum TVMColumn { vcName = 0, vcUsers = 1, vcTotalMessages = 2, vcPerMessage = 3, vcTotalTime = 4, vcMaxTime = 5,
                   vcStatus = 6, vcDelete = 7, vcType = 8 };
  enum TFaxColumn { fcName = 0, fcTotalFaxes = 1, fcPagesPerFax = 2, fcTotalPages = 3, fcMaxPages = 4, fcStatus = 9,
                    fcDelete = 10, fcType = 11 };

  QCheckBox *chbUsers, *chbGroups;
  QTabWidget* PageControl;
  QWidget *tsVoiceMail, *tsFaxes;
  VelmGrid::TVedavoGrid *pvgMailLimits, *pvgStats, *pvgMailLimits2, *pvgStats2;
  VelmGrid::TErrorList* elConflicts;
  VelmGrid::TDialogPanel* DialogPanel;
  QPushButton* btnUsage;
  // In-cell editors: the "Delete saved after" lists of the two grids, the voice-mail grid's spin
  // edit ("Total Messages"), the fax grid's one spin edit (the range of the column edited) and the
  // time editor of the two time columns.
  QComboBox *cbDeleteMessages, *cbDeleteFaxes;
  QSpinBox *seMessages, *seFaxes;
  QWidget* pnlTimeEditor;
  QSpinBox *seTEHour, *seTEMin, *seTESec;

  void Load();
  bool Apply();
  void CancelClick();
  bool Changed() const { return FChanged; }
  bool CanEdit() const { return FCanEdit; }
  const TVoiceMailList& List() const { return *FList; }
  // The rows shown (after the filter).
  const std::vector<TVoiceMailLimits*>& Filtered() const { return FFiltered; }
  // Writes a cell of a limits grid as the cell's editor would; false for a text it cannot take.
  bool SetCell(VelmGrid::TVedavoGrid* grid, int tag, TVoiceMailLimits* row, const QString& text);
  // The time editor opened on a time cell of the voice-mail grid (the spin edit to focus is
  // returned), and its value taken into it.
  QSpinBox* PrepareTimeEditor(int tag, TVoiceMailLimits* row);
  void TakeTimeEditor(int tag, TVoiceMailLimits* row);
  void ApplyFilter();
  QString TotalText(bool faxes) const;

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  friend class TVMLimitsMediator;
  void SetChanged(bool value);
  void SetValue(TVoiceMailLimits* row, int index, int value);
  void ApplyRights();
  void Repaint();

  std::unique_ptr<TVoiceMailList> FList;
  std::vector<TVoiceMailLimits*> FFiltered;
  std::unique_ptr<TVMLimitsMediator> FVoiceMail, FFaxes, FVoiceTotal, FFaxTotal;
  bool FChanged = false;
  bool FCanEdit = true;
};

void RegisterVMLimits();
