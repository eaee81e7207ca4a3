// Table images: an editable table of texts kept consistent by a table wizard (every cell change
// derives its row; the allowed values of a cell can be asked for), and the PCM table's columns
// and rules. Non-visual.
#pragma once

#include "TableWizard.h"

#include <functional>
#include <optional>

class TGeneralTableImage {
public:
  virtual ~TGeneralTableImage();
  TGeneralTableImage(const TGeneralTableImage&) = delete;
  TGeneralTableImage& operator=(const TGeneralTableImage&) = delete;

  const TtwTableColumns& Columns() const { return FColumns; }
  TTableWizard& Wizard() const { return *FWizard; }
  void Clear();
  bool IsRowKosher(int r) const { return r >= 0 && r < RowCount(); }
  int RowCount() const { return int(FImage.size()); }
  // Appends empty rows, or removes rows (and their user-rule groups) from the end.
  void SetRowCount(int count);
  // The row, padded with empty texts to the column count.
  TTableRow& GetRow(int r);
  void ExchangeRows(int a, int b);
  void DeleteRow(int r);
  // A new text and the row's derivation; false (and nothing done) when the cell holds it already.
  virtual bool ChangeData(int rowNum, int colNum, const QString& value);
  virtual bool ChangeData(int rowNum, const QString& columnName, const QString& value);
  // Every table loaded in definition order, then every row derived.
  void Load();
  virtual bool ImportData(const QString& tableName, TTableRow& dataRow, int dataShift, int rowNum,
                          const QString& columnName, const QString& value);
  virtual bool RowCheck(const QString& tableName, TTableRow& dataRow, int dataShift, int rowNum, bool forceDerivation);
  virtual bool RowImport(const QString& tableName, const TTableRow& dataRow, int dataShift, int rowNum);
  virtual bool RowExport(const QString& tableName, TTableRow& dataRow, int dataShift, int rowNum);
  virtual bool RowExportAndCheck(const QString& tableName, TTableRow& dataRow, int dataShift, int rowNum);
  virtual bool GetChoices(const QString& tableName, int rowNum, int colNum, QStringList& choices);
  virtual bool GetChoices(int rowNum, int wizColNum, QStringList& choices);
  virtual bool GetRange(const QString& tableName, int rowNum, int colNum, QString& inf, QString& sup);
  virtual bool GetValue(const QString& tableName, int rowNum, int colNum, const TAbstrValue*& value);
  bool GetValues(const QString& tableName, int rowNum, std::vector<const TAbstrValue*>& values);
  // How many columns from the first to the last named hold exactly the text.
  int GetRowValueCount(int rowNum, const QString& firstColName, const QString& lastColName, const QString& value);

protected:
  TGeneralTableImage() = default;
  // Descendants call this at the end of their construction.
  void Init() { ParseColumnsAndRules(); }
  virtual void ParseColumnsAndRules() = 0;
  virtual void PreDataChanged(int, int) {}
  virtual void DataChanged(int, int) {}
  virtual void SaveTable(const QString& tableName) = 0;
  virtual void LoadTable(const QString& tableName) = 0;
  virtual QString HistorySectionName() const = 0;
  bool ChangeDataInt(int colNum, int rowNum, const QString& value);
  TtwTableColumns FColumns;
  std::unique_ptr<TTableWizard> FWizard;

private:
  std::vector<TTableRow> FImage;
};

// For each column of a table (by position in it), whether every row given has the same value
// set there and that set is not trivial: the columns whose header button offers a choice.
std::vector<bool> CommonValueColumns(TGeneralTableImage& image, const QString& tableName, const std::vector<int>& rows);

// ---- the PCM table -------------------------------------------------------------------------

enum : int {
  tci_PCM_TYPE = 0, tci_PCM_PRESENT = 1, tci_PCM_ENABLED = 2, tci_PCM_FRAME = 3, tci_PCM_LINE = 4, tci_PCM_SERVICE = 5,
  tci_PCM_VelmNAME = 6, tci_VOICE_TYPE = 7, tci_VOICE_PROTOCOL = 8, tci_VOICE_SIDE = 9, tci_VOICE_BCALLOC = 10,
  tci_VOICE_GROUP = 11, tci_VOICE_PROFILE = 12, tci_DATA_DPROT = 13, tci_DATA_CHRATE = 14, tci_DATA_MAP0 = 15
};

// The texts the PCM rules take from the connected system: the protocol display names of each
// list, and whether the model supports S/T but not PCM interfaces.
struct TPCMRuleTexts {
  bool SupportSTEbutNotPCM = false;
  QStringList CasT1, CasT1User, CasT1Network, MfcR2, PriE1, PriT1;
};

QString PCMColumnsDefinition();
// The 42 rules of the PCM table, in the order they are added.
QStringList PCMTableRules(const TPCMRuleTexts& texts);
bool IsCircuitTable(const QString& name);

class TPCMTableImage : public TGeneralTableImage {
public:
  // One circuit position's data row in global column order; nothing where the adapter has no
  // circuit.
  using TCircuitRowSource = std::function<std::optional<TTableRow>(int position)>;
  TPCMTableImage(const TPCMRuleTexts& texts, TCircuitRowSource source, int circuitCount, const QString& circuitTypeName);

  static constexpr const char* kVoiceProfileRule1Definition = "SIGNALING:ISDN=>PROFILE:";
  static constexpr const char* kVoiceProfileRule2Definition = "TYPE:E1,SIGNALING:MFCR2=>PROFILE:";
  bool rbE1_Checked = false;
  // TYPE, SIGNALING or PROTOCOL changed in a row (the window refreshes the profile rules).
  std::function<void(int column, int row)> OnNeedUpdateVoiceProfileRules;
  // The default profile of a row after TYPE, SIGNALING or PROTOCOL changed (none: unchanged).
  std::function<std::optional<QString>(const TTableRow& row)> DefaultProfileOf;

  void UpdateVoiceProfileRule1(const QStringList& values);
  void UpdateVoiceProfileRule2(const QStringList& values);
  QStringList GetColumnValues(int wizColNum);
  QStringList GetFilteredColumnValues(int wizColNum, int filterColNum, const QString& filterValue);
  // The node of the circuit at a position (nothing where the adapter has no circuit).
  std::function<std::optional<int>(int position)> CircuitNodeOf;
  // Rows of enabled circuits of that node whose column holds exactly the text.
  int GetValueCountInColumn(int wizColNum, int nodeId, const QString& value);
  void SetDefaultProfile(int rowNum);

protected:
  void ParseColumnsAndRules() override;
  void PreDataChanged(int colNum, int rowNum) override;
  void DataChanged(int colNum, int rowNum) override;
  void SaveTable(const QString&) override {}
  void LoadTable(const QString& tableName) override;
  QString HistorySectionName() const override { return QString(); }

private:
  TPCMRuleTexts FTexts;
  TCircuitRowSource FSource;
  int FCircuitCount;
  QString FCircuitTypeName;
  TTableWizardRule* FVoiceProfileRule1 = nullptr;
  TTableWizardRule* FVoiceProfileRule2 = nullptr;
};
