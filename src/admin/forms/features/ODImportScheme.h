// The import schema dialog: which column of a contact-record file holds the main number, each
// alternative number, the call time and each custom field of the campaign's call list.
#pragma once

#include <QStringList>

#include <memory>
#include <vector>

#include "core/MessageDlg.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
namespace VelmGrid {
class TVelmSpinEdit;
}
class QTableWidget;

namespace KDB_Occ {
class TImportConversion;
class TCustomFieldList;
}  // namespace KDB_Occ

enum TVLEGroup { gPhoneNumber = 0, gStandard = 1, gCustom = 2 };
enum TVLEItemType { itGroup = 0, itMainNum = 1, itAltNum = 2, itAltNumX = 3, itAddAltNum = 4, itCallAt = 5, itCustomProp = 6 };

struct TVLEItem {
  QString Name;
  QString Value;
  TVLEGroup Group = gPhoneNumber;
  TVLEItemType ItemType = itGroup;
  int Tag = 0;  // custom field id
  bool Mandatory = false;
};

inline constexpr const char* kNewSchemaName = "<new schema>";

class TdlgODImportScheme : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgODImportScheme(QWidget* parent = nullptr);
  ~TdlgODImportScheme() override;

  QLineEdit* edName = nullptr;
  QRadioButton *rbName = nullptr, *rbIndex = nullptr;
  VelmGrid::TVelmSpinEdit *velmsePhoneMin = nullptr, *velmsePhoneMax = nullptr;
  QTableWidget* vleMapping = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;

  bool Editable() const { return FEditable; }
  void SetEditable(bool v);
  bool Modified() const { return FModified; }
  void UpdateControls(const KDB_Occ::TImportConversion& schema, const KDB_Occ::TCustomFieldList* fields);
  void SetUsedNames(const QStringList& names) { FUsedNames = names; }
  void ReadFromControls(KDB_Occ::TImportConversion& schema) const;

  // Rows (0-based here): the items in order.
  int RowCount() const { return int(FItems.size()); }
  const TVLEItem& Item(int row) const { return *FItems[size_t(row)]; }
  int FindRowByType(TVLEItemType type) const;
  int AltNumberCount() const;
  // The "add number" link: adds an empty alternative number (editable dialog, fewer than three).
  bool ClickAddNumber();
  // The delete sign of an alternative row.
  bool ClickDeleteAltNumber(int row);
  // Sets a row's value as the cell editor does; false when refused (invalid index).
  bool SetRowValue(int row, const QString& text);
  // The problem Validate reports ("" when the schema may be stored).
  QString ValidationError() const;
  void OKClick();
  // Asked before the match type changes (a user's click): false keeps the current type.
  bool BeforeChangePropertyType();

private:
  void AddItem(std::unique_ptr<TVLEItem> item, int before = -1);
  bool AddAltNumber(const QString& value);
  void FillGrid();
  void SetTitle();
  void EnDisableControls();
  void SetModified();
  void MatchTypeChanged();
  bool IsIndex() const;

  std::vector<std::unique_ptr<TVLEItem>> FItems;
  bool FEditable = true;
  bool FModified = false;
  int FSilentMode = 0;
  bool FTypeGuard = false;
  QStringList FUsedNames;
};
