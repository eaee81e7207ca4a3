// The table wizard's building blocks: the value sets a cell may take (a single text pattern, an
// integer range, an enumeration with a default), the column definition of a table written in a
// small language, and column/value pairs kept in column order. Non-visual.
#pragma once

#include <QString>
#include <QStringList>

#include <bitset>
#include <memory>
#include <stdexcept>
#include <vector>

// Whether a cell text matches a single-value pattern: "" only "", "*" everything, "abc*" every
// text that starts with "abc", anything else only itself; case counts.
bool Match(const QString& value, const QString& pattern);

// An error of the wizard's definitions; the message is the text as shown.
class ETableWizardError : public std::runtime_error {
public:
  explicit ETableWizardError(const QString& text) : std::runtime_error(text.toStdString()), FText(text) {}
  const QString& Text() const { return FText; }

private:
  QString FText;
};

class TAbstrValue {
public:
  virtual ~TAbstrValue() = default;
  virtual const char* ClassName() const = 0;
  virtual void SetDefaultValue(const QString& value) { FDefaultValue = value; }
  // The explicit default, else the lowest value.
  virtual QString GetDefaultValue() const { return FDefaultValue.isEmpty() ? Inf() : FDefaultValue; }
  // A new, empty value of the same class.
  virtual std::unique_ptr<TAbstrValue> Create() const = 0;
  std::unique_ptr<TAbstrValue> CopyOf() const;
  // The source must be of this value's class (ETableWizardError otherwise); the default is the
  // kinds' own business.
  virtual void Assign(const TAbstrValue& source);
  virtual bool Equal(const TAbstrValue& other) const = 0;
  virtual QString Inf() const = 0;
  virtual QString Sup() const = 0;
  virtual bool IsTrivial() const = 0;
  virtual QString asString() const = 0;
  virtual bool IsCorrectValue(const QString& value) const = 0;
  virtual void GetChoices(QStringList& list) const = 0;
  const QString& ExplicitDefault() const { return FDefaultValue; }

protected:
  QString FDefaultValue;
};

class TSingleValue : public TAbstrValue {
public:
  explicit TSingleValue(const QString& value = QString()) : FValue(value) {}
  const char* ClassName() const override { return "TSingleValue"; }
  std::unique_ptr<TAbstrValue> Create() const override { return std::make_unique<TSingleValue>(); }
  void Assign(const TAbstrValue& source) override;
  bool Equal(const TAbstrValue& other) const override;
  QString Inf() const override { return FValue; }
  QString Sup() const override { return FValue; }
  bool IsTrivial() const override { return true; }
  QString asString() const override { return FValue; }
  bool IsCorrectValue(const QString& value) const override { return Match(value, FValue); }
  void GetChoices(QStringList& list) const override { list = QStringList{FValue}; }
  const QString& Value() const { return FValue; }

private:
  QString FValue;
};

class TRangeValue : public TAbstrValue {
public:
  TRangeValue(std::int32_t a = 0, std::int32_t b = 0) : F_n1(std::min(a, b)), F_n2(std::max(a, b)) {}
  const char* ClassName() const override { return "TRangeValue"; }
  std::unique_ptr<TAbstrValue> Create() const override { return std::make_unique<TRangeValue>(); }
  void Assign(const TAbstrValue& source) override;
  bool Equal(const TAbstrValue& other) const override;
  QString Inf() const override { return QString::number(F_n1); }
  QString Sup() const override { return QString::number(F_n2); }
  bool IsTrivial() const override { return F_n1 == F_n2; }
  QString asString() const override;
  bool IsCorrectValue(const QString& value) const override;
  void GetChoices(QStringList& list) const override;
  std::int32_t n1() const { return F_n1; }
  std::int32_t n2() const { return F_n2; }

private:
  std::int32_t F_n1, F_n2;
};

class TEnumValue : public TAbstrValue {
public:
  TEnumValue() = default;
  TEnumValue(const QStringList& values, const QString& defaultValue) : FValues(values) { SetDefaultValue(defaultValue); }
  const char* ClassName() const override { return "TEnumValue"; }
  std::unique_ptr<TAbstrValue> Create() const override { return std::make_unique<TEnumValue>(); }
  void Assign(const TAbstrValue& source) override;
  bool Equal(const TAbstrValue& other) const override;
  QString Inf() const override { return FValues.isEmpty() ? QString() : FValues.first(); }
  QString Sup() const override { return FValues.isEmpty() ? QString() : FValues.last(); }
  bool IsTrivial() const override { return FValues.size() <= 1; }
  QString asString() const override;
  bool IsCorrectValue(const QString& value) const override;
  void GetChoices(QStringList& list) const override { list = FValues; }
  const QStringList& Values() const { return FValues; }
  static QString ValuesListToString(const QStringList& values, const QString& defaultValue);

private:
  QStringList FValues;
};

// Both present and equal, or both absent.
bool ValuesEqual(const TAbstrValue* first, const TAbstrValue* second);
// The items joined by commas, quoted where they hold blanks, control characters, commas or quotes.
QString CommaText(const QStringList& items);

// Named tables, each a run of named columns; a column's index counts over all tables.
class TtwTableColumns {
public:
  virtual ~TtwTableColumns() = default;
  virtual const char* ClassName() const { return "TtwTableColumns"; }
  // Clears, then reads a definition such as "VOICE(SIGNALING,PROTOCOL),DATA(DPROT,CHRATE)".
  void Parse(const QString& definition);
  void Clear();
  void AddTable(const QString& name);
  void AddColumn(const QString& name);
  int TableCount() const { return int(FTables.size()); }
  int Count() const { return int(FColumns.size()); }
  int TableIndex(const QString& name) const;
  QString TableName(int index) const { return FTables.at(std::size_t(index)).Name; }
  int TableFstCol(const QString& name) const;
  int TableWidth(const QString& name) const;
  void TableRange(const QString& name, int& first, int& last) const;
  int ColumnIndex(const QString& name) const;
  QString ColumnName(int index) const { return FColumns.at(std::size_t(index)); }
  QString ColumnName(const QString& tableName, int indexInTable) const {
    return ColumnName(TableFstCol(tableName) + indexInTable);
  }
  void GetColRange(int from, int to, QStringList& list) const;
  // Raises "<class name>: <text>".
  [[noreturn]] virtual void Error(const QString& text) const;

  static constexpr int kMaxColumns = 255;

private:
  struct Table {
    QString Name;
    int Width = 0;
  };
  int TableAt(const QString& name) const;
  std::vector<Table> FTables;
  std::vector<QString> FColumns;
};

using TColumnSet = std::bitset<256>;

class TPair {
public:
  TPair(int k, std::unique_ptr<TAbstrValue> value) : F_k(k), FValue(std::move(value)) {}
  virtual ~TPair() = default;
  // The same kind of pair for another column and value (pair lists make their pairs with it).
  virtual std::unique_ptr<TPair> Create(int k, std::unique_ptr<TAbstrValue> value) const {
    return std::make_unique<TPair>(k, std::move(value));
  }
  virtual void ReplaceValue(std::unique_ptr<TAbstrValue> newValue) { FValue = std::move(newValue); }
  int k() const { return F_k; }
  TAbstrValue* Value() const { return FValue.get(); }
  bool Equal(const TPair& x) const { return F_k == x.F_k && ValuesEqual(FValue.get(), x.FValue.get()); }

private:
  int F_k;
  std::unique_ptr<TAbstrValue> FValue;
};

// Pairs in ascending column order, one per column at most.
class TPairList {
public:
  // `prototype` makes the pairs (a plain TPair when none is given).
  explicit TPairList(std::unique_ptr<TPair> prototype = nullptr);
  virtual ~TPairList() = default;
  void Clear() { FPairs.clear(); }
  int PairCount() const { return int(FPairs.size()); }
  TPair* GetPair(int i) const { return FPairs.at(std::size_t(i)).get(); }
  TPair* GetPair_By_k(int k) const;
  // The list takes the value; a pair of that column gets it in place of its own.
  TPair* AddPair(int k, std::unique_ptr<TAbstrValue> value);
  int Min_k() const { return FPairs.empty() ? -1 : FPairs.front()->k(); }
  int Max_k() const { return FPairs.empty() ? -1 : FPairs.back()->k(); }
  TColumnSet AffectedParamSet() const;
  bool IsTrivial() const;
  bool Equal(const TPairList& x) const;
  bool SameParamSet(const TPairList& x) const;
  bool CanBeDerivedFrom(const TPairList& x) const;

private:
  std::unique_ptr<TPair> FPrototype;
  std::vector<std::unique_ptr<TPair>> FPairs;
};

// ---- rules ---------------------------------------------------------------------------------

// A conclusion's pair: the text written into a cell its value does not accept.
class TConcPair : public TPair {
public:
  using TPair::TPair;
  std::unique_ptr<TPair> Create(int k, std::unique_ptr<TAbstrValue> value) const override {
    return std::make_unique<TConcPair>(k, std::move(value));
  }
  void ReplaceValue(std::unique_ptr<TAbstrValue> newValue) override;
  // The explicit text, else (once) the value's default.
  QString GetDefaultValue();
  QString FDefaultValue;
};

// What a derivation reports of the values a column may take.
struct TValueRangeInfo {
  const TAbstrValue* Value = nullptr;
  std::vector<const TAbstrValue*>* Values = nullptr;  // by column; optional
  bool Valid = false;
};

using TTableRow = QStringList;

class TAntecedent : public TPairList {
public:
  // Every pair's column is in the row, approved, and holds a text the pair accepts.
  bool ApplicableTo(const TTableRow& row, const TColumnSet& approved) const;
};

class TConclusion : public TPairList {
public:
  TConclusion() : TPairList(std::make_unique<TConcPair>(-1, nullptr)) {}
  TConcPair* GetConcPair(int i) const { return static_cast<TConcPair*>(GetPair(i)); }
  TConcPair* GetConcPair_By_k(int k) const { return static_cast<TConcPair*>(GetPair_By_k(k)); }
  // Keeps the texts the pairs accept; others become the user's value (when the pair accepts it)
  // or the pair's default. Every column handled is approved.
  void ApplicateTo(TTableRow& row, const TTableRow* userValues, TColumnSet& approved) const;
  void AddPairs(const TConclusion& from);
  bool Intersected(const TConclusion& other) const;
  bool Conflicted(const TConclusion& other) const;
  bool GetRange(int k, TValueRangeInfo& range) const;
};

// When the antecedent's columns hold what it accepts, the conclusion's columns may hold only what
// the conclusion accepts. Written as "TYPE:T1,ENABLED:YES=>FRAME:{ESF,D4(SF)},LINE:{B8ZS,AMI}".
class TTableWizardRule {
public:
  // Clears the rule and reads the text against the table's columns; raises ETableWizardError.
  bool Parse(const QString& definition, const TtwTableColumns& columns);
  TPair* AddAntcPair(int k, std::unique_ptr<TAbstrValue> value) { return FAntecedent.AddPair(k, std::move(value)); }
  TConcPair* AddConcPair(int k, std::unique_ptr<TAbstrValue> value) {
    return static_cast<TConcPair*>(FConclusion.AddPair(k, std::move(value)));
  }
  bool ApplicableTo(const TTableRow& row, const TColumnSet& approved) const { return FAntecedent.ApplicableTo(row, approved); }
  bool ApplicateTo(TTableRow& row, const TTableRow* userValues, TColumnSet& approved) const;
  bool CanBeMerged(const TTableWizardRule& other) const;
  bool Merge(const TTableWizardRule& other);
  bool GetRange(int k, TValueRangeInfo& range) const { return FConclusion.GetRange(k, range); }
  bool Undropable = false;
  TAntecedent& Antecedent() { return FAntecedent; }
  TConclusion& Conclusion() { return FConclusion; }
  const TAntecedent& Antecedent() const { return FAntecedent; }
  const TConclusion& Conclusion() const { return FConclusion; }

private:
  TAntecedent FAntecedent;
  TConclusion FConclusion;
};

// ---- the rule set and derivation -----------------------------------------------------------

// The rules of one table, and the user's choices remembered per group of rows ("user rules"):
// a derivation brings a row into agreement with the rules, offering the remembered choices first.
class TTableWizard {
public:
  using TRuleList = std::vector<std::unique_ptr<TTableWizardRule>>;
  // An empty rule at the end (the caller parses text into it); the set is sorted again later.
  TTableWizardRule* NewRule();
  TTableWizardRule* GetRule(int i) const { return FRules.at(std::size_t(i)).get(); }
  int RuleCount() const { return int(FRules.size()); }
  void DropRule(int i) { FRules.erase(FRules.begin() + i); }
  void ClearRules() { FRules.clear(); }
  void StartDerivation() { CheckRules(); }
  // Orders the rules by their antecedents' last column and merges rules of equal antecedents.
  void CheckRules();
  bool RulesChecked() const { return FRulesChecked; }
  // One group per row, the remembered texts written straight into the row; otherwise all rows
  // share group 0 and the remembered texts are only offered.
  bool Retentive = false;

  int UDFGroupCount() const { return int(FUDFGroups.size()); }
  TRuleList* UDFGroup(int g);
  TTableWizardRule* UDFRule(int g, int i) { return UDFGroup(g)->at(std::size_t(i)).get(); }
  int AddUDFRule(int g, std::unique_ptr<TTableWizardRule> rule);
  void SetUDFValues(int g, const TTableWizardRule& baseRule, const TTableRow& row);
  void ExchangeGroups(int a, int b);
  void DeleteGroup(int g);
  void ClearUDFRules() { FUDFGroups.clear(); }

  // Brings the row into agreement; `fstChangedParam` is the column the user changed (0: none);
  // `range` (optional) gets the values the last applied rule allows in column k (-1: none).
  void DoDerivation(int group, TTableRow& row, int fstChangedParam, int k, TValueRangeInfo* range);
  void Derivation(int group, TTableRow& row, int fromColumn, int fstChangedParam);
  // The values column k may take (owned by a rule); the row is left as it is.
  bool GetValue(int group, const TTableRow& row, int fromColumn, int k, const TAbstrValue*& value);
  bool GetValues(int group, const TTableRow& row, int toCol, std::vector<const TAbstrValue*>& values);

private:
  TRuleList FRules;
  std::vector<TRuleList> FUDFGroups;
  bool FRulesChecked = true;
};
