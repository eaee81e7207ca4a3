// Abstract receiver of a table exported row by row as texts.
#pragma once

#include "AdminKitExport.h"

#include <QString>
#include <QStringList>

namespace VelmGrid {

enum class TTableRowType : quint8 { rtHeader = 0, rtData = 1 };

struct TTableRowInfo {
  TTableRowType RowType = TTableRowType::rtData;
  // Null for a header row, which has no data object behind it.
  void* RowData = nullptr;
};

// ExportData calls BeginExport, SetColumnIDs, then BeginRow, one SetValue per column and EndRow
// for each row, and EndExport last; false from any step ends the export with an exception.
class VELM_ADMINKIT_EXPORT IStringTableExport {
 public:
  virtual ~IStringTableExport() = default;
  virtual bool BeginExport() = 0;
  virtual bool SetColumnIDs(const QStringList& ids) = 0;
  virtual bool BeginRow(const TTableRowInfo& row) = 0;
  virtual bool SetValue(const TTableRowInfo& row, const QString& columnId, const QString& value) = 0;
  virtual bool EndRow(const TTableRowInfo& row) = 0;
  virtual bool EndExport() = 0;
};

}  // namespace VelmGrid
