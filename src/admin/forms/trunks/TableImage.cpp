/*
 * Holds a table of texts and keeps each row consistent with the rules of a table wizard. A changed
 * cell is stored, the row is derived again, and a hook on either side of the derivation lets a
 * descendant adjust rules or fill in more cells. Column numbers are global, counted across the
 * tables of the definition; a table name gives the first column and width of its part. Outside
 * rows are copied in and out through a shift. The PCM image adds its columns, its rules and
 * loading from a circuit source, with row 0 kept free of circuit data.
 */
#include "TableImage.h"

TGeneralTableImage::~TGeneralTableImage() = default;

// Drops the rows, the column definitions and the user rules, but leaves the wizard object in
// place. The wizard may not exist yet, hence the test.
void TGeneralTableImage::Clear() {
  FImage.clear();
  FColumns.Clear();
  if (FWizard) FWizard->ClearUDFRules();
}

void TGeneralTableImage::SetRowCount(int count) {
  // A negative count is taken as 0, so the shrinking loop below ends at an empty table.
  count = std::max(count, 0);
  while (int(FImage.size()) < count) FImage.emplace_back();
  // After pop_back the new size equals the number of the removed row, so going from 5 rows to 3
  // deletes groups 4 and then 3.
  while (int(FImage.size()) > count) {
    FImage.pop_back();
    if (FWizard) FWizard->DeleteGroup(int(FImage.size()));
  }
}

TTableRow& TGeneralTableImage::GetRow(int r) {
  // A bad row number throws std::out_of_range here. The reference returned points into the image
  // and must not be kept across adding or deleting rows.
  TTableRow& row = FImage.at(std::size_t(r));
  while (row.size() < FColumns.Count()) row << QString();
  return row;
}

// The user-rule groups are addressed by row number, so they are exchanged together with the texts.
// A row number out of range leaves both untouched.
void TGeneralTableImage::ExchangeRows(int a, int b) {
  if (!IsRowKosher(a) || !IsRowKosher(b)) return;
  std::swap(FImage[std::size_t(a)], FImage[std::size_t(b)]);
  FWizard->ExchangeGroups(a, b);
}

void TGeneralTableImage::DeleteRow(int r) {
  if (!IsRowKosher(r)) return;
  FImage.erase(FImage.begin() + r);
  // Erasing the group moves the later groups down by one, as the erase above did with the rows.
  FWizard->DeleteGroup(r);
}

// The order of the arguments is column, then row, the reverse of ChangeData. An unknown column
// name arrives as -1 and ends here with false.
bool TGeneralTableImage::ChangeDataInt(int colNum, int rowNum, const QString& value) {
  TTableRow& row = GetRow(rowNum);
  if (colNum < 0 || colNum >= row.size() || row.at(colNum) == value) return false;
  row[colNum] = value;
  // Runs with the new text stored but the dependent cells still old, so that a descendant can
  // replace rules before the derivation uses them.
  PreDataChanged(colNum, rowNum);
  // Naming the changed column keeps remembered choices from overwriting the text just entered. The
  // derivation may still replace it when the rules do not allow it.
  FWizard->Derivation(rowNum, GetRow(rowNum), 0, colNum);
  // Runs on the derived row and may change further cells through ChangeData, which enters this
  // method again.
  DataChanged(colNum, rowNum);
  return true;
}

bool TGeneralTableImage::ChangeData(int rowNum, int colNum, const QString& value) { return ChangeDataInt(colNum, rowNum, value); }

bool TGeneralTableImage::ChangeData(int rowNum, const QString& columnName, const QString& value) {
  return ChangeDataInt(FColumns.ColumnIndex(columnName), rowNum, value);
}

void TGeneralTableImage::Load() {
  const int rows = RowCount();
  // Going through 0 rows throws away all old texts before the rows are created anew; the row count
  // itself survives the load.
  SetRowCount(0);
  SetRowCount(rows);
  FWizard->ClearUDFRules();
  for (int t = 0; t < FColumns.TableCount(); ++t) LoadTable(FColumns.TableName(t));
  // Derivation waits until all tables are in, because rules reach across tables: TYPE in USAGE
  // decides cells in MAP, and a half-loaded row would have its later cells cleared or defaulted.
  for (int r = 0; r < RowCount(); ++r) FWizard->Derivation(r, GetRow(r), 0, 0);
}

// Copies one table's part of an outside row into the image without deriving it. dataShift is the
// position of the table's first column in dataRow: with VOICE starting at column 7 and a shift of
// 1, column 9 is read from position 3. Positions missing in dataRow count as empty and so clear
// the cell.
bool TGeneralTableImage::RowImport(const QString& tableName, const TTableRow& dataRow, int dataShift, int rowNum) {
  int first = 0, last = 0;
  FColumns.TableRange(tableName, first, last);
  TTableRow& row = GetRow(rowNum);
  bool changed = false;
  for (int c = first; c <= last; ++c) {
    const int at = dataShift + c - first;
    const QString text = at >= 0 && at < dataRow.size() ? dataRow.at(at) : QString();
    if (row.at(c) != text) {
      row[c] = text;
      changed = true;
    }
  }
  return changed;
}

// The reverse of RowImport with the same shift. dataRow grows as far as needed, and the result
// tells whether a text in it differed, not whether it grew.
bool TGeneralTableImage::RowExport(const QString& tableName, TTableRow& dataRow, int dataShift, int rowNum) {
  int first = 0, last = 0;
  FColumns.TableRange(tableName, first, last);
  const TTableRow& row = GetRow(rowNum);
  bool changed = false;
  for (int c = first; c <= last; ++c) {
    const int at = dataShift + c - first;
    if (at < 0) continue;
    while (dataRow.size() <= at) dataRow << QString();
    if (dataRow.at(at) != row.at(c)) {
      dataRow[at] = row.at(c);
      changed = true;
    }
  }
  return changed;
}

// Takes the outside row in, derives, and writes the result back, so dataRow ends up with the
// derived texts. With force the import is skipped: the image's own texts are derived and overwrite
// those in dataRow. True means that the rules changed something the caller has to show; false also
// covers an accepted edit that needed no correction.
bool TGeneralTableImage::RowCheck(const QString& tableName, TTableRow& dataRow, int dataShift, int rowNum, bool force) {
  const bool imported = !force && RowImport(tableName, dataRow, dataShift, rowNum);
  if (!imported && !force) return false;
  FWizard->Derivation(rowNum, GetRow(rowNum), 0, FColumns.TableFstCol(tableName));
  return RowExport(tableName, dataRow, dataShift, rowNum);
}

bool TGeneralTableImage::RowExportAndCheck(const QString& tableName, TTableRow& dataRow, int dataShift, int rowNum) {
  RowExport(tableName, dataRow, dataShift, rowNum);
  return RowCheck(tableName, dataRow, dataShift, rowNum, false);
}

bool TGeneralTableImage::ImportData(const QString& tableName, TTableRow& dataRow, int dataShift, int rowNum,
                                    const QString& columnName, const QString& value) {
  const int col = FColumns.ColumnIndex(columnName);
  const bool changed = ChangeDataInt(col, rowNum, value);
  // Turns the global column into a position in dataRow: column 9 of VOICE with a shift of 1 gives
  // 1 + 9 - 7 = 3.
  const int at = dataShift + col - FColumns.TableFstCol(tableName);
  if (col >= 0 && at >= 0) {
    while (dataRow.size() <= at) dataRow << QString();
    // The value is written even when the image held it already, since dataRow may lag behind.
    // After a real change the export below replaces it with the derived text.
    dataRow[at] = value;
  }
  if (changed) RowExport(tableName, dataRow, dataShift, rowNum);
  return changed;
}

bool TGeneralTableImage::GetChoices(int rowNum, int wizColNum, QStringList& choices) {
  // The value set found belongs to a rule of the wizard and is merely borrowed here. No choices
  // exist when no applied rule sets the column for this row.
  const TAbstrValue* v = nullptr;
  if (!FWizard->GetValue(rowNum, GetRow(rowNum), 0, wizColNum, v) || !v) return false;
  v->GetChoices(choices);
  return true;
}

bool TGeneralTableImage::GetChoices(const QString& tableName, int rowNum, int colNum, QStringList& choices) {
  // colNum counts from the table's first column; the wizard needs the global number.
  return GetChoices(rowNum, FColumns.TableFstCol(tableName) + colNum, choices);
}

// The pointer handed out is owned by a rule and becomes invalid when that rule is parsed again, as
// the profile rules are.
bool TGeneralTableImage::GetValue(const QString& tableName, int rowNum, int colNum, const TAbstrValue*& value) {
  return FWizard->GetValue(rowNum, GetRow(rowNum), 0, FColumns.TableFstCol(tableName) + colNum, value) && value;
}

bool TGeneralTableImage::GetRange(const QString& tableName, int rowNum, int colNum, QString& inf, QString& sup) {
  const TAbstrValue* v = nullptr;
  if (!GetValue(tableName, rowNum, colNum, v)) return false;
  inf = v->Inf();
  sup = v->Sup();
  return true;
}

// The list is indexed by global column from 0 to the table's last one, not by position in the
// table. The result speaks for the last column alone; the list is filled either way.
bool TGeneralTableImage::GetValues(const QString& tableName, int rowNum, std::vector<const TAbstrValue*>& values) {
  int first = 0, last = 0;
  FColumns.TableRange(tableName, first, last);
  return FWizard->GetValues(rowNum, GetRow(rowNum), last, values);
}

int TGeneralTableImage::GetRowValueCount(int rowNum, const QString& firstColName, const QString& lastColName,
                                         const QString& value) {
  const TTableRow& row = GetRow(rowNum);
  const int from = FColumns.ColumnIndex(firstColName), to = FColumns.ColumnIndex(lastColName);
  int n = 0;
  // Both ends are included and the comparison is case-sensitive. An unknown first or last column
  // gives -1 and thus a count of 0.
  for (int c = std::max(from, 0); from >= 0 && c <= to && c < row.size(); ++c) n += row.at(c) == value;
  return n;
}

std::vector<bool> CommonValueColumns(TGeneralTableImage& image, const QString& tableName, const std::vector<int>& rows) {
  const int first = image.Columns().TableFstCol(tableName);
  const int width = image.Columns().TableWidth(tableName);
  std::vector<bool> common(std::size_t(std::max(0, width)), false);
  if (rows.empty() || first < 0) return common;
  std::vector<std::vector<const TAbstrValue*>> values(rows.size());
  // The result is ignored on purpose of the loop: it concerns the table's last column, while the
  // list holds what was found for the others.
  for (std::size_t i = 0; i < rows.size(); ++i) image.GetValues(tableName, rows[i], values[i]);
  auto at = [&](std::size_t row, int column) -> const TAbstrValue* {
    // A column beyond the list reads as having no value set, which makes it not common.
    return column < int(values[row].size()) ? values[row][std::size_t(column)] : nullptr;
  };
  for (int c = 0; c < width; ++c) {
    const TAbstrValue* v = at(0, first + c);
    // The first row sets the measure and the others are compared with it, so with a single row
    // each column with a non-trivial set counts as common.
    bool same = v && !v->IsTrivial();
    for (std::size_t i = 1; same && i < rows.size(); ++i) {
      const TAbstrValue* other = at(i, first + c);
      same = other && v->Equal(*other);
    }
    common[std::size_t(c)] = same;
  }
  return common;
}

// ---- the PCM table -------------------------------------------------------------------------

QString PCMColumnsDefinition() {
  // The order here fixes the global column numbers and must agree with the tci_ constants: USAGE
  // takes 0 to 6, VOICE 7 to 12, DATA 13 and 14, and MAP 15 to 46.
  QString map;
  for (int i = 0; i < 32; ++i) map += (i ? QStringLiteral(",M") : QStringLiteral("M")) + QString::number(i);
  return QStringLiteral("USAGE(TYPE,PRESENT,ENABLED,FRAME,LINE,SERVICE,VelmNAME_PCM),"
                        "VOICE(SIGNALING,PROTOCOL,SIDE,BCALLOC,GROUP,PROFILE),DATA(DPROT,CHRATE),MAP(") +
         map + QLatin1Char(')');
}

bool IsCircuitTable(const QString& name) {
  return name == QLatin1String("USAGE") || name == QLatin1String("VOICE") || name == QLatin1String("DATA") ||
         name == QLatin1String("MAP");
}

// Each rule reads "conditions=>settings" in the language that TTableWizardRule::Parse accepts. The
// position in the list matters: ParseColumnsAndRules finds the two profile rules at indexes 22 and
// 23, so inserting a rule before them means adjusting those numbers.
QStringList PCMTableRules(const TPCMRuleTexts& t) {
  const QString s = t.SupportSTEbutNotPCM ? QStringLiteral("Voice (fractional)") : QStringLiteral("Voice (full),Voice (fractional)");
  // Both forms hold the same three letters in a different order. They serve the first ten channels
  // of fractional voice, M0 to M9 for T1 and M1 to M10 for E1.
  const QString f = t.SupportSTEbutNotPCM ? QStringLiteral("I,V,N") : QStringLiteral("N,V,I");
  // Quotes names containing blanks, commas or quotes, so that the rule parser reads each protocol
  // name back as one item.
  auto list = [](const QStringList& l) { return CommaText(l); };
  return {
      QStringLiteral("TYPE:{T1,E1}=>PRESENT:{YES,NO}"),
      QStringLiteral("PRESENT:YES=>ENABLED:{YES,NO}"),
      QStringLiteral("TYPE:T1,ENABLED:YES=>FRAME:{ESF,D4(SF)},LINE:{B8ZS,AMI}"),
      QStringLiteral("TYPE:E1,ENABLED:YES=>FRAME:{16 Frame,16 Frame CRC,2 Frame,<16 Frame CRC>},LINE:{HDB3,AMI}"),
      QStringLiteral("ENABLED:YES=>VelmNAME_PCM:*"),
      QStringLiteral("TYPE:{T1},ENABLED:YES=>SERVICE:{") + s + QLatin1Char('}'),
      QStringLiteral("TYPE:{E1},ENABLED:YES=>SERVICE:{") + s + QLatin1Char('}'),
      QStringLiteral("TYPE:E1,SERVICE:{Voice (full),Voice (fractional),Mixed}=>SIGNALING:{MFCR2,ISDN,<ISDN>}"),
      QStringLiteral("TYPE:T1,SERVICE:{Voice (full),Voice (fractional),Mixed}=>SIGNALING:{CAS,ISDN,<ISDN>}"),
      QStringLiteral("SERVICE:{Voice (full),Voice (fractional),Mixed}=>GROUP:[1..") + QString::number(26) + QLatin1Char(']'),
      QStringLiteral("SIGNALING:CAS=>PROTOCOL:{") + list(t.CasT1) + QLatin1Char('}'),
      QStringLiteral("PROTOCOL:{") + list(t.CasT1User) + QStringLiteral("}=>SIDE:{") + QStringLiteral("User") + QLatin1Char('}'),
      QStringLiteral("PROTOCOL:{") + list(t.CasT1Network) + QStringLiteral("}=>SIDE:{") + QStringLiteral("Network") +
          QLatin1Char('}'),
      QStringLiteral("SIGNALING:MFCR2=>PROTOCOL:{") + list(t.MfcR2) + QStringLiteral("}, SIDE:{") + QStringLiteral("Network") +
          QLatin1Char('}'),
      QStringLiteral("TYPE:{E1},SIGNALING:ISDN=>PROTOCOL:{") + list(t.PriE1) + QLatin1Char('}'),
      QStringLiteral("TYPE:{T1},SIGNALING:ISDN=>PROTOCOL:{") + list(t.PriT1) + QStringLiteral(",<NI2>}"),
      QStringLiteral("SIGNALING:ISDN=>SIDE:{User,Network}"),
      QStringLiteral("SIGNALING:ISDN,SIDE:User=>BCALLOC:{First available from top,First available from bottom}"),
      QStringLiteral("SIGNALING:ISDN,SIDE:Network=>BCALLOC:{First available from bottom,First available from top}"),
      QStringLiteral("SERVICE:{Data (full),Data (fractional),Mixed}=>DPROT:{Single Link PPP}"),
      QStringLiteral("TYPE:T1,DPROT:Single Link PPP=>CHRATE:{64}"),
      QStringLiteral("TYPE:E1,DPROT:Single Link PPP=>CHRATE:{64}"),
      QLatin1String(TPCMTableImage::kVoiceProfileRule1Definition) + QLatin1Char('*'),
      QLatin1String(TPCMTableImage::kVoiceProfileRule2Definition) + QLatin1Char('*'),
      QStringLiteral("TYPE:T1,SERVICE:Voice (full),SIGNALING:ISDN=>[M0..M22]:{V}"),
      QStringLiteral("TYPE:T1,SERVICE:Voice (fractional),SIGNALING:ISDN=>[M0..M9]:{") + f + QStringLiteral("},[M10..M22]:{") +
          QStringLiteral("N,V,I") + QLatin1Char('}'),
      QStringLiteral("TYPE:T1,SERVICE:Mixed,SIGNALING:ISDN=>[M0..M22]:{N,D,V,I}"),
      QStringLiteral("TYPE:T1,SERVICE:{Voice (full),Voice (fractional),Mixed},SIGNALING:ISDN=>M23:N"),
      QStringLiteral("TYPE:T1,SERVICE:Voice (full),SIGNALING:CAS=>[M0..M23]:{V}"),
      QStringLiteral("TYPE:T1,SERVICE:Voice (fractional),SIGNALING:CAS=>[M0..M9]:{") + f + QStringLiteral("},[M10..M23]:{") +
          QStringLiteral("N,V,I") + QLatin1Char('}'),
      QStringLiteral("TYPE:T1,SERVICE:Mixed,SIGNALING:CAS=>[M0..M23]:{N,D,V,I}"),
      QStringLiteral("TYPE:T1,SERVICE:Data (full)=>[M0..M23]:{D}"),
      QStringLiteral("TYPE:T1,SERVICE:Data (fractional)=>[M0..M23]:{N,D}"),
      QStringLiteral("TYPE:T1=>[M24..M31]:N"),
      QStringLiteral("TYPE:E1,SERVICE:Voice (full),SIGNALING:{MFCR2,ISDN,<ISDN>}=>{M1..M15,M17..M31}:{V}"),
      QStringLiteral("TYPE:E1,SERVICE:Voice (fractional),SIGNALING:{MFCR2,ISDN,<ISDN>}=>{M1..M10}:{") + f +
          QStringLiteral("},{M11..M15,M17..M31}:{") + QStringLiteral("N,V,I") + QLatin1Char('}'),
      QStringLiteral("TYPE:E1,SERVICE:Mixed,SIGNALING:{MFCR2,ISDN,<ISDN>}=>{M1..M15,M17..M31}:{N,D,V,I}"),
      QStringLiteral("TYPE:E1,SERVICE:{Voice (full),Voice (fractional),Mixed},SIGNALING:{MFCR2,ISDN,<ISDN>}=>M16:N"),
      QStringLiteral("TYPE:E1,SERVICE:Data (full)=>[M1..M31]:{D}"),
      QStringLiteral("TYPE:E1,SERVICE:Data (fractional)=>[M1..M31]:{N,D}"),
      QStringLiteral("TYPE:E1,SERVICE:{") + s + QStringLiteral("}=>M0:") + QStringLiteral("N"),
      QStringLiteral("TYPE:E1,SERVICE:Data (unstructured)=>[M0..M31]:D"),
  };
}

TPCMTableImage::TPCMTableImage(const TPCMRuleTexts& texts, TCircuitRowSource source, int circuitCount,
                               const QString& circuitTypeName)
    : FTexts(texts), FSource(std::move(source)), FCircuitCount(circuitCount), FCircuitTypeName(circuitTypeName) {
  // The base constructor cannot do this, since the virtual parsing method would not reach this
  // class from there, and FTexts has to be filled first.
  Init();
}

void TPCMTableImage::ParseColumnsAndRules() {
  FWizard = std::make_unique<TTableWizard>();
  // Columns come before rules because parsing a rule looks up every column name it mentions.
  FColumns.Parse(PCMColumnsDefinition());
  const QStringList rules = PCMTableRules(FTexts);
  for (int i = 0; i < rules.size(); ++i) {
    TTableWizardRule* r = FWizard->NewRule();
    r->Parse(rules.at(i), FColumns);
    if (i == 22) FVoiceProfileRule1 = r;
    if (i == 23) FVoiceProfileRule2 = r;
  }
  // Keeps the wizard from merging these rules away and destroying them while the two pointers are
  // still in use. Rule 1 has the condition SIGNALING:ISDN, the same as the SIDE rule, and would
  // otherwise be folded into it.
  FVoiceProfileRule1->Undropable = true;
  FVoiceProfileRule2->Undropable = true;
}

// Parses the rule again in place with a new list of profiles, for example PROFILE:{A,"B C"}. The
// condition stays the same, so the sorted order of the rules still holds. Rows already in the
// image keep their texts until their next derivation.
void TPCMTableImage::UpdateVoiceProfileRule1(const QStringList& values) {
  FVoiceProfileRule1->Parse(QLatin1String(kVoiceProfileRule1Definition) + TEnumValue::ValuesListToString(values, QString()),
                            FColumns);
}

void TPCMTableImage::UpdateVoiceProfileRule2(const QStringList& values) {
  FVoiceProfileRule2->Parse(QLatin1String(kVoiceProfileRule2Definition) + TEnumValue::ValuesListToString(values, QString()),
                            FColumns);
}

void TPCMTableImage::PreDataChanged(int colNum, int rowNum) {
  if ((colNum == tci_PCM_TYPE || colNum == tci_VOICE_TYPE || colNum == tci_VOICE_PROTOCOL) && OnNeedUpdateVoiceProfileRules)
    OnNeedUpdateVoiceProfileRules(colNum, rowNum);
}

void TPCMTableImage::DataChanged(int colNum, int rowNum) {
  // These three columns decide the default profile. Setting the profile itself comes back through
  // this hook with another column, which ends the recursion.
  if (colNum == tci_PCM_TYPE || colNum == tci_VOICE_TYPE || colNum == tci_VOICE_PROTOCOL) SetDefaultProfile(rowNum);
}

void TPCMTableImage::SetDefaultProfile(int rowNum) {
  if (!DefaultProfileOf) return;
  // Goes through ChangeData, so a profile that the current rule does not allow is replaced by the
  // derivation.
  if (std::optional<QString> profile = DefaultProfileOf(GetRow(rowNum))) ChangeData(rowNum, tci_VOICE_PROFILE, *profile);
}

void TPCMTableImage::LoadTable(const QString& tableName) {
  if (!IsCircuitTable(tableName)) throw ETableWizardError(QStringLiteral("UnknownTable"));
  int first = 0, last = 0;
  FColumns.TableRange(tableName, first, last);
  // Circuit i belongs to row i + 1. With 4 circuits and 3 rows, circuits 0 and 1 fill rows 1 and 2
  // and the rest are left out.
  for (int i = 0; i < FCircuitCount && i + 1 < RowCount(); ++i) {
    std::optional<TTableRow> data = FSource ? FSource(i) : std::nullopt;
    if (!data) {
      // A position without a circuit still gets its type and PRESENT = NO, from which the
      // derivation can work out the remaining cells.
      data = TTableRow{FCircuitTypeName, QStringLiteral("NO")};
      while (data->size() <= last) *data << QString();
    }
    // The source delivers rows in global column order, so the shift equals the table's first
    // column and each position maps to itself.
    RowImport(tableName, *data, first, i + 1);
  }
}

QStringList TPCMTableImage::GetColumnValues(int wizColNum) {
  QStringList out;
  // Starts at row 1, as do the other column queries, because circuits are loaded from there on.
  for (int r = 1; r < RowCount(); ++r) out << GetRow(r).at(wizColNum);
  return out;
}

QStringList TPCMTableImage::GetFilteredColumnValues(int wizColNum, int filterColNum, const QString& filterValue) {
  QStringList out;
  for (int r = 1; r < RowCount(); ++r)
    if (GetRow(r).at(filterColNum) == filterValue) out << GetRow(r).at(wizColNum);
  return out;
}

int TPCMTableImage::GetValueCountInColumn(int wizColNum, int nodeId, const QString& value) {
  int n = 0;
  for (int r = 1; r < RowCount(); ++r) {
    const TTableRow& row = GetRow(r);
    const std::optional<int> node = CircuitNodeOf ? CircuitNodeOf(r - 1) : std::nullopt;
    // An empty node is unequal to every number, so positions without a circuit are not counted,
    // and without CircuitNodeOf the result is 0.
    n += node == nodeId && row.at(wizColNum) == value && row.at(tci_PCM_ENABLED) == QLatin1String("YES");
  }
  return n;
}
