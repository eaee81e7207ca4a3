// The system's boards (a cache read after login), the About window's hardware tree, and the
// system details report: an XML spreadsheet filled from a template with the customer contact and
// the hardware list.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct THddInfo {
  QString Name, Revision, SerialNo;
};
struct TBoardInfo {
  QString Name;
  int BoardType = 0;
  QString ManufacturedDate, Revision, BootCode, SerialNo;
  std::vector<THddInfo> Hdd;
};
// One telephony module in a slot (1-15; slot k belongs to board k div 4).
struct TModuleInfo {
  int Slot = 0;
  QString Board, Date, Revision, SerialNo;
};
struct TContactInfo {
  QString Company, FirstName, LastName, Title, Office, Mobile, Emergency, PrimaryEmail, SecondaryEmail;
};

QString BoardTypeName(int boardType, int systemType);

class TVelmHardwareInfo {
public:
  // The cached boards, read from the system when empty or after NeedReload; a library error
  // passes to the caller.
  static const std::vector<TBoardInfo>& GetBoardList();
  static void NeedReload();
  static int GetBoardCount();
  // Sets the cache (tests and readers of another source).
  static void SetBoardList(std::vector<TBoardInfo> boards);
};

// One row of the About window's hardware tree.
struct TNodeData {
  enum TNodeType { ntRoot, ntProperty, ntMainBoard, ntHDD, ntPSTN };
  TNodeType NodeType = ntRoot;
  int Level = 0;
  QString Name, Value;
  std::vector<std::unique_ptr<TNodeData>> Children;
  TNodeData* AddChild(TNodeType type, const QString& name, const QString& value);
};
// The system's telephony modules (slots 1-15 that hold one); a library error passes to the caller.
std::vector<TModuleInfo> ReadModulesInfo();
// The boards, their disks and their modules; IP switch boards are left out on a VELM_FINCH
// outside system mode 4.
std::unique_ptr<TNodeData> BuildAboutHardwareTree(const std::vector<TBoardInfo>& boards,
                                                  const std::vector<TModuleInfo>& modules, int systemType, int systemMode);

struct TXmlLoopInfo {
  int StartIndex = -1, EndIndex = -1;
  QString Body;
};

class TXmlReportHelper {
public:
  TXmlReportHelper();  // the details template
  explicit TXmlReportHelper(QStringList lines) : FReport(std::move(lines)) {}
  QStringList& Report() { return FReport; }
  static QString GetXmlElement(const QString& line);
  TXmlLoopInfo GetLoopInfo(const QString& name) const;
  // Replaces #name# (any case) in every line by the value as XML character data; a data type
  // replaces ss:Type="String" of those lines.
  void SetValue(const QString& name, const QString& value, const QString& dataType = QString());

private:
  QStringList FReport;
};

// "#name#" (any case) in a row text replaced by the value as XML character data.
QString ReportSetValue(const QString& row, const QString& name, const QString& value);

class QWidget;

class TVelmDetailsReport {
public:
  TVelmDetailsReport(const TContactInfo& contact, const std::vector<TModuleInfo>& modules, const QString& product);
  // Reads the contact and the modules from the system (a library error is shown; what was not
  // read stays empty).
  static TVelmDetailsReport FromSystem();
  const QStringList& Lines() { return FHelper.Report(); }
  // "Velm_Details_<serials>_<YYMMdd>.xml".
  static QString ProposedFileName(const std::vector<TBoardInfo>& boards, const QDate& date);
  // Writes the report in UTF-8; false with the reason.
  bool Save(const QString& path, QString* error);
  // The whole command: reads the system, asks where to save under the proposed name (asking
  // before overwriting) and writes the file; the path written, or empty when cancelled or failed
  // (the failure shown).
  static QString Generate(QWidget* parent);

private:
  void GenerateHardwareSection(const std::vector<TModuleInfo>& modules);
  TXmlReportHelper FHelper;
};
