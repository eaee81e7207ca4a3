// The "SPM IPTables" window: the iptables updates recorded in the policy database, numbered in
// the order of their ids, the selected update's command logs and listing, the listing of the
// latest update, and "Clear", which deletes every update in a write of the iptables file.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
namespace VelmGrid {
class TVedavoGrid;
}

namespace SPM {

class TSPMITUpdatesMediator;

enum class TSPMITUpdatesColumnId : int { spmituciNumber = 0 };

class TfrmSPMIPTables : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSPMIPTables(QWidget* parent = nullptr);
  ~TfrmSPMIPTables() override;

  bool Load();
  // Deletes every update; the list is read again afterwards in every case.
  void ClearUpdates();
  bool EditAllowed() const;
  // The record id of a row position (1-based), 0 when there is none.
  std::int32_t RecPosToRecId(int pos) const;
  int RecordCount() const;

  VelmGrid::TVedavoGrid* grUpdates = nullptr;
  QPlainTextEdit* meUpdate = nullptr;
  QPlainTextEdit* meFullUpdate = nullptr;
  QPlainTextEdit* meListing = nullptr;
  QPlainTextEdit* meContents = nullptr;
  QPushButton* btClear = nullptr;
  QPushButton* btApply = nullptr;
  QPushButton* btClose = nullptr;

protected:
  bool event(QEvent* e) override;

private:
  void UpdateITUpdateFields();
  std::unique_ptr<TSPMITUpdatesMediator> FMediator;
  bool FClearUpdatesFlag = false;
};

TfrmSPMIPTables* frmSPMIPTables();

}  // namespace SPM
