/*
 * Reads the system's boards, plug-in modules and contact data, and turns them into an Excel XML
 * report and into a node tree of the same hardware. The board list is fetched once and kept in a
 * cache shared by the whole program until a reload is asked for. A report starts from its own copy
 * of the template's lines: the contact placeholders are filled first, then the loop row is
 * replaced by one row per device and property. Saving writes those lines out, so the report must
 * be fully built before.
 */
#include "VelmDetailsReport.h"

#include "IPC_Global.h"
#include "IPC_PSTN_resource.h"
#include "IPC_SC_Boards.h"
#include "MonitorsControlCalls.h"
#include "core/DllErrors.h"
#include "core/MessageDlg.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "qtvcl/DialogRunner.h"

#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>

namespace {

// The one board cache behind all the static methods of TVelmHardwareInfo. It is handed out by
// reference, so a later reload or SetBoardList changes the list under anyone who still holds that
// reference.
std::vector<TBoardInfo>& DetailsBoards() {
  static std::vector<TBoardInfo> boards;
  return boards;
}
// Set by NeedReload and used up by the next GetBoardList, so one request causes one fetch.
bool g_detailsNeedReload = false;

// Copies the text into a QString, so the result outlives the C structure it came from; a null
// pointer gives an empty string.
QString DetailsText(const char* s) { return QString::fromLocal8Bit(s ? s : ""); }

// Without this an ampersand or angle bracket in a company or device name would break the XML.
QString DetailsXmlEscape(const QString& v) { return v.toHtmlEscaped(); }

// The template: an XML spreadsheet with placeholders and the "Hardware" loop row.
const char* const kVelmDetailsXml = R"(<?xml version="1.0"?>
<?mso-application progid="Excel.Sheet"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:o="urn:schemas-microsoft-com:office:office"
 xmlns:x="urn:schemas-microsoft-com:office:excel"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:html="http://www.w3.org/TR/REC-html40">
 <DocumentProperties xmlns="urn:schemas-microsoft-com:office:office">
  <Title>Velm Details</Title>
 </DocumentProperties>
 <ExcelWorkbook xmlns="urn:schemas-microsoft-com:office:excel">
  <WindowHeight>12000</WindowHeight>
  <WindowWidth>18000</WindowWidth>
  <ProtectStructure>False</ProtectStructure>
  <ProtectWindows>False</ProtectWindows>
 </ExcelWorkbook>
 <Styles>
  <Style ss:ID="Default" ss:Name="Normal">
   <Alignment ss:Vertical="Bottom"/>
   <Font ss:FontName="Arial"/>
  </Style>
  <Style ss:ID="sFrame">
   <Borders>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="2"/>
   </Borders>
  </Style>
  <Style ss:ID="sBand">
   <Font ss:FontName="Arial" ss:Color="#FFFFFF" ss:Bold="1"/>
   <Interior ss:Color="#333399" ss:Pattern="Solid"/>
  </Style>
  <Style ss:ID="sGrey">
   <Font ss:FontName="Arial" ss:Bold="1" ss:Italic="1"/>
   <Interior ss:Color="#C0C0C0" ss:Pattern="Solid"/>
  </Style>
  <Style ss:ID="sText">
   <NumberFormat ss:Format="@"/>
  </Style>
 </Styles>
 <Worksheet ss:Name="Velm Details">
  <Table ss:ExpandedColumnCount="6" ss:ExpandedRowCount="9999" x:FullColumns="1" x:FullRows="1">
   <Column ss:Width="33.75"/>
   <Column ss:Width="180.75"/>
   <Column ss:Width="77.25" ss:Span="3"/>
   <Row/>
   <Row><Cell ss:Index="2" ss:MergeAcross="3" ss:StyleID="sFrame"/></Row>
   <Row><Cell ss:Index="2" ss:MergeAcross="3" ss:StyleID="sBand"><Data ss:Type="String">Contact Information</Data></Cell></Row>
   <Row><Cell ss:Index="2" ss:MergeAcross="3" ss:StyleID="sGrey"/></Row>
   <Row><Cell ss:Index="2"><Data ss:Type="String">Company</Data></Cell><Cell ss:MergeAcross="1"><Data ss:Type="String">#Company#</Data></Cell></Row>
   <Row><Cell ss:Index="2"><Data ss:Type="String">First Name</Data></Cell><Cell ss:MergeAcross="1"><Data ss:Type="String">#FirstName#</Data></Cell></Row>
   <Row><Cell ss:Index="2"><Data ss:Type="String">Last Name</Data></Cell><Cell ss:MergeAcross="1"><Data ss:Type="String">#LastName#</Data></Cell></Row>
   <Row><Cell ss:Index="2"><Data ss:Type="String">Title</Data></Cell><Cell ss:MergeAcross="1"><Data ss:Type="String">#Title#</Data></Cell></Row>
   <Row><Cell ss:Index="2"><Data ss:Type="String">Office</Data></Cell><Cell ss:MergeAcross="1"><Data ss:Type="String">#Office#</Data></Cell></Row>
   <Row><Cell ss:Index="2"><Data ss:Type="String">Mobile</Data></Cell><Cell ss:MergeAcross="1"><Data ss:Type="String">#Mobile#</Data></Cell></Row>
   <Row><Cell ss:Index="2"><Data ss:Type="String">Emergency</Data></Cell><Cell ss:MergeAcross="1"><Data ss:Type="String">#Emergency#</Data></Cell></Row>
   <Row><Cell ss:Index="2"><Data ss:Type="String">Primary E-mail</Data></Cell><Cell ss:MergeAcross="1"><Data ss:Type="String">#PrimaryEmail#</Data></Cell></Row>
   <Row><Cell ss:Index="2"><Data ss:Type="String">Secondary E-mail</Data></Cell><Cell ss:MergeAcross="1"><Data ss:Type="String">#SecondaryEmail#</Data></Cell></Row>
   <Row ss:Height="4.5"><Cell ss:Index="2" ss:MergeAcross="3" ss:StyleID="sFrame"/></Row>
   <Row/>
   <Row><Cell ss:Index="2" ss:MergeAcross="4" ss:StyleID="sFrame"/></Row>
   <Row><Cell ss:Index="2" ss:MergeAcross="2" ss:StyleID="sBand"><Data ss:Type="String">Hardware Information</Data></Cell><Cell ss:StyleID="sBand"><Data ss:Type="String">Product:</Data></Cell><Cell ss:StyleID="sBand"><Data ss:Type="String">#Product#</Data></Cell></Row>
   <Row><Cell ss:Index="2" ss:StyleID="sGrey"><Data ss:Type="String">Device</Data></Cell><Cell ss:MergeAcross="1" ss:StyleID="sGrey"><Data ss:Type="String">Property</Data></Cell><Cell ss:MergeAcross="1" ss:StyleID="sGrey"><Data ss:Type="String">Value</Data></Cell></Row>
   <Row LoopStart="Hardware">
    <Cell ss:Index="2" ss:StyleID="sText"><Data ss:Type="String">#Device#</Data></Cell>
    <Cell ss:MergeAcross="1" ss:StyleID="sText"><Data ss:Type="String">#Property#</Data></Cell>
    <Cell ss:MergeAcross="1" ss:StyleID="sText"><Data ss:Type="String">#Value#</Data></Cell>
   </Row>
   <Row ss:Height="4.5"><Cell ss:Index="2" ss:MergeAcross="4" ss:StyleID="sFrame"/></Row>
   <Row/>
  </Table>
 </Worksheet>
</Workbook>)";

}  // namespace

// The type is used directly as the index, so the order of both tables must match the board type
// numbers. System type 0 takes the first table and all others the second; only the first two names
// differ: type 1 is "TDM" in one and "Main Board (TDM)" in the other. A type outside 0 to 6 gives
// an empty name.
QString BoardTypeName(int type, int systemType) {
  static const char* const kCondor[] = {"System Controller", "TDM", "Switch & Router", "IP Telephony", "DSP", "FXS", "FXO"};
  static const char* const kOther[] = {"Main Board (SC)", "Main Board (TDM)", "Switch & Router", "IP Telephony", "DSP", "FXS", "FXO"};
  if (type < 0 || type >= 7) return {};
  return QString::fromLatin1(systemType == 0 ? kCondor[type] : kOther[type]);
}

// Returns the cached list while it has entries and no reload is pending. An empty list does not
// count as cached, so a system that reported no boards is asked again on each call.
const std::vector<TBoardInfo>& TVelmHardwareInfo::GetBoardList() {
  std::vector<TBoardInfo>& boards = DetailsBoards();
  if (!boards.empty() && !g_detailsNeedReload) return boards;
  g_detailsNeedReload = false;
  IPC_SC::t_board_list list{};
  // Set up before the fetch, so the list is released on every way out, including an exception.
  // Everything kept from it must therefore be copied, which DetailsText does.
  struct Free {
    IPC_SC::t_board_list& l;
    ~Free() { IPC_SC::t_board_list_Free(&l); }
  } free{list};
  MonitorsGetBoards(&list);
  // Emptied only once the fetch has returned, so an exception from it leaves the previous boards
  // in place.
  boards.clear();
  const int systemType = GetSystemType();
  for (std::uint32_t i = 0; i < list.items.len; ++i) {
    const auto& item = list.items.val[i];
    TBoardInfo b;
    b.BoardType = item.type;
    b.Name = BoardTypeName(item.type, systemType);
    b.ManufacturedDate = DetailsText(item.info.date);
    b.Revision = DetailsText(item.info.hw_revision);
    b.BootCode = DetailsText(item.info.boot.version);
    b.SerialNo = DetailsText(item.info.serial_number);
    const std::uint32_t n = item.info.hdd.len;
    for (std::uint32_t k = 0; k < n; ++k) {
      const auto& h = item.info.hdd.val[k];
      THddInfo d;
      d.Name = DetailsText(h.vendor) + QLatin1Char(' ') + DetailsText(h.prod_id);
      // The side is named only for exactly two disks, the first being left; with one disk or three
      // the name stays vendor and product.
      if (n == 2) d.Name += k == 0 ? QStringLiteral(" [left]") : QStringLiteral(" [right]");
      d.Revision = DetailsText(h.rev);
      d.SerialNo = DetailsText(h.sn);
      b.Hdd.push_back(d);
    }
    boards.push_back(std::move(b));
  }
  return boards;
}

// Fetches nothing itself: the old boards stay in the cache, and in GetBoardCount, until the next
// GetBoardList.
void TVelmHardwareInfo::NeedReload() { g_detailsNeedReload = true; }
// Counts what is cached without asking the system, so it is 0 until a list has been loaded or set.
int TVelmHardwareInfo::GetBoardCount() { return int(DetailsBoards().size()); }
// Replaces the cache and drops a pending reload, so that the next GetBoardList returns these
// boards instead of fetching over them. This holds for a list with entries; after an empty one the
// system is asked.
void TVelmHardwareInfo::SetBoardList(std::vector<TBoardInfo> boards) {
  DetailsBoards() = std::move(boards);
  g_detailsNeedReload = false;
}

// The new node belongs to Children and the returned pointer is only for adding to it. It stays
// valid when more siblings are added, because the vector then moves the owning pointers and not
// the nodes, but it dies with the parent.
TNodeData* TNodeData::AddChild(TNodeType type, const QString& name, const QString& value) {
  auto c = std::make_unique<TNodeData>();
  c->NodeType = type;
  c->Level = Level + 1;
  c->Name = name;
  c->Value = value;
  Children.push_back(std::move(c));
  return Children.back().get();
}

// Builds root, boards, then disks and modules, each with its property nodes. A module is placed by
// its slot number against the board's position in the list, so the boards must come in the order
// in which the system reports them.
std::unique_ptr<TNodeData> BuildAboutHardwareTree(const std::vector<TBoardInfo>& boards, const std::vector<TModuleInfo>& modules,
                                                  int systemType, int systemMode) {
  auto root = std::make_unique<TNodeData>();
  for (int j = 0; j < int(boards.size()); ++j) {
    const TBoardInfo& b = boards[std::size_t(j)];
    // Leaves the board out together with the modules in its slots. The index j still advances, so
    // the boards after it keep their own slots.
    if (b.BoardType == BT_IPSWITCH && systemType == 9 && systemMode != 4) continue;
    TNodeData* n = root->AddChild(TNodeData::ntMainBoard, b.Name, QString());
    n->AddChild(TNodeData::ntProperty, QStringLiteral("Manufactured"), b.ManufacturedDate);
    n->AddChild(TNodeData::ntProperty, QStringLiteral("Revision"), b.Revision);
    n->AddChild(TNodeData::ntProperty, QStringLiteral("Boot Code"), b.BootCode);
    n->AddChild(TNodeData::ntProperty, QStringLiteral("Serial #"), b.SerialNo);
    for (const THddInfo& h : b.Hdd) {
      TNodeData* d = n->AddChild(TNodeData::ntHDD, h.Name, QString());
      d->AddChild(TNodeData::ntProperty, QStringLiteral("Revision"), h.Revision);
      d->AddChild(TNodeData::ntProperty, QStringLiteral("Serial #"), h.SerialNo);
    }
    for (const TModuleInfo& m : modules) {
      // Four slot numbers belong to each board position: slots 1 to 3 go to board 0, 4 to 7 to
      // board 1, 8 to 11 to board 2 and 12 to 15 to board 3. Slot 6, for example, gives 6 / 4 = 1.
      // A module whose board is not in the list does not appear.
      if (m.Slot < 1 || m.Slot > 15 || m.Slot / 4 != j) continue;
      TNodeData* p = n->AddChild(TNodeData::ntPSTN, QStringLiteral("%1 (Slot %2)").arg(m.Board).arg(m.Slot), QString());
      p->AddChild(TNodeData::ntProperty, QStringLiteral("Manufactured"), m.Date);
      p->AddChild(TNodeData::ntProperty, QStringLiteral("Revision"), m.Revision);
      p->AddChild(TNodeData::ntProperty, QStringLiteral("Serial #"), m.SerialNo);
    }
  }
  return root;
}

// Split into lines because loops and placeholders are looked up line by line; a placeholder must
// not be broken across two lines of the template.
TXmlReportHelper::TXmlReportHelper() : FReport(QString::fromUtf8(kVelmDetailsXml).split(QLatin1Char('\n'))) {}

// Returns the name of the first tag on the line, ending at the first blank after it, so "Row
// LoopStart=..." yields "Row". With no blank, the tag must be the last thing on the line, as its
// closing bracket is cut off by position.
QString TXmlReportHelper::GetXmlElement(const QString& line) {
  const int lt = line.indexOf(QLatin1Char('<'));
  if (lt < 0) return {};
  const int blank = line.indexOf(QLatin1Char(' '), lt + 1);
  return blank < 0 ? line.mid(lt + 1, line.size() - lt - 2) : line.mid(lt + 1, blank - lt - 1);
}

// Finds the lines of a loop, both ends included. The start is the line with the LoopStart marker,
// whose element name tells which closing tag to look for. The closing tag is searched from the
// next line on, so a loop element must not open and close on one line.
TXmlLoopInfo TXmlReportHelper::GetLoopInfo(const QString& name) const {
  TXmlLoopInfo info;
  QString element;
  int firstClose = -1, loopEnd = -1;
  const QString start = QStringLiteral("LoopStart=\"%1\"").arg(name), end = QStringLiteral("LoopEnd=\"%1\"").arg(name);
  for (int i = 0; i < FReport.size(); ++i) {
    const QString& line = FReport[i];
    if (info.StartIndex < 0) {
      if (line.contains(start)) {
        info.StartIndex = i;
        element = GetXmlElement(line);
      }
      continue;
    }
    // Tested before the closing tag, so an end marker on the same line as that tag already counts.
    if (loopEnd < 0 && line.contains(end)) loopEnd = i;
    if (line.contains(QStringLiteral("</") + element + QLatin1Char('>'))) {
      if (firstClose < 0) firstClose = i;
      // With an explicit end, the loop runs to the first closing tag at or after it.
      if (loopEnd >= 0) {
        info.EndIndex = i;
        break;
      }
    }
  }
  // Without an end marker the loop is a single element and ends at its first closing tag. The
  // "Hardware" loop works this way: it covers the row's opening line, its three cells and its
  // closing line. If nothing was found, the index stays -1.
  if (loopEnd < 0) info.EndIndex = firstClose;
  Q_ASSERT_X(info.StartIndex >= 0 && info.EndIndex >= 0, "GetLoopInfo", "template without the loop");
  if (info.StartIndex >= 0 && info.EndIndex >= info.StartIndex)
    info.Body = FReport.mid(info.StartIndex, info.EndIndex - info.StartIndex + 1).join(QStringLiteral("\r\n"));
  return info;
}

// Works on a copy, so the same row text can be filled again and again. The name matches in any
// letter case and the value is escaped here, so callers pass plain text.
QString ReportSetValue(const QString& row, const QString& name, const QString& value) {
  QString r = row;
  return r.replace(QLatin1Char('#') + name + QLatin1Char('#'), DetailsXmlEscape(value), Qt::CaseInsensitive);
}

// Goes through all lines, so a placeholder used in several places is filled everywhere. An empty
// dataType leaves the cells as strings.
void TXmlReportHelper::SetValue(const QString& name, const QString& value, const QString& dataType) {
  const QString key = QLatin1Char('#') + name + QLatin1Char('#');
  for (QString& line : FReport) {
    if (!line.contains(key, Qt::CaseInsensitive)) continue;
    line = ReportSetValue(line, name, value);
    if (!dataType.isEmpty()) line.replace(QStringLiteral("ss:Type=\"String\""), QStringLiteral("ss:Type=\"%1\"").arg(dataType));
  }
}

TVelmDetailsReport::TVelmDetailsReport(const TContactInfo& c, const std::vector<TModuleInfo>& modules, const QString& product) {
  FHelper.SetValue(QStringLiteral("Product"), product);
  FHelper.SetValue(QStringLiteral("Company"), c.Company);
  FHelper.SetValue(QStringLiteral("FirstName"), c.FirstName);
  FHelper.SetValue(QStringLiteral("LastName"), c.LastName);
  FHelper.SetValue(QStringLiteral("Title"), c.Title);
  FHelper.SetValue(QStringLiteral("Office"), c.Office);
  FHelper.SetValue(QStringLiteral("Mobile"), c.Mobile);
  FHelper.SetValue(QStringLiteral("Emergency"), c.Emergency);
  FHelper.SetValue(QStringLiteral("PrimaryEmail"), c.PrimaryEmail);
  FHelper.SetValue(QStringLiteral("SecondaryEmail"), c.SecondaryEmail);
  // Comes last, so that text from the devices is never searched for the contact placeholders
  // above.
  GenerateHardwareSection(modules);
}

std::vector<TModuleInfo> ReadModulesInfo() {
  std::vector<TModuleInfo> modules;
  t_module_info_list m{};
  struct Free {
    t_module_info_list& l;
    ~Free() { t_module_info_list_Free(&l); }
  } free{m};
  MonitorsGetModules(&m);
  // The index is the slot number and is kept in the module, since the slot later decides which
  // board it is listed under. Entry 0 is passed over, and empty slots are left out.
  for (int k = 1; k < 16; ++k) {
    const t_module_info& i = m.info[k];
    if (i.type == PSTN_NONE) continue;
    modules.push_back({k, DetailsText(i.board), DetailsText(i.date), DetailsText(i.revision), DetailsText(i.serial_number)});
  }
  return modules;
}

// A failed read is shown to the user and the report is still built from what was read before it.
// If the modules fail, the contact data is not asked for either; if only the contact data fails,
// the modules are kept and the contact fields are blank.
TVelmDetailsReport TVelmDetailsReport::FromSystem() {
  TContactInfo c;
  std::vector<TModuleInfo> modules;
  IPC_SC::t_csinfo cs{};
  try {
    modules = ReadModulesInfo();
    MonitorsGetContactInfo(&cs);
    c = {DetailsText(cs.company), DetailsText(cs.firstname), DetailsText(cs.lastname), DetailsText(cs.title), DetailsText(cs.office),
         DetailsText(cs.mobile), DetailsText(cs.emergency), DetailsText(cs.primary_email), DetailsText(cs.secondary_email)};
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  // Reached after a caught error too; cs was zeroed at the start, so its fields are defined even
  // if it was never filled.
  IPC_SC::t_csinfo_Free(&cs);
  return TVelmDetailsReport(c, modules, GetVelmSystemName());
}

// Can expand the loop once per report, because the marked row is taken out of the lines here.
void TVelmDetailsReport::GenerateHardwareSection(const std::vector<TModuleInfo>& modules) {
  const TXmlLoopInfo loop = FHelper.GetLoopInfo(QStringLiteral("Hardware"));
  // Q_ASSERT_X does nothing in release builds, so a template without the loop is caught here and
  // left unchanged.
  if (loop.StartIndex < 0 || loop.EndIndex < loop.StartIndex) return;
  QStringList& lines = FHelper.Report();
  // Removed from the end backwards, so the indexes still to be removed do not shift.
  for (int i = loop.EndIndex; i >= loop.StartIndex; --i) lines.removeAt(i);
  // The loop row without its marker attribute.
  const QString body = QString(loop.Body).remove(QStringLiteral(" LoopStart=\"Hardware\""));
  QString rows;
  // Fills all three placeholders on each call; an empty argument blanks its cell instead of
  // leaving the placeholder in the report. A device gets a row with its name only, and its
  // properties follow with the device cell empty.
  auto addRow = [&rows, &body](const QString& device, const QString& property, const QString& value) {
    rows += ReportSetValue(ReportSetValue(ReportSetValue(body, QStringLiteral("Device"), device), QStringLiteral("Property"), property),
                           QStringLiteral("Value"), value) +
            QStringLiteral("\r\n");
  };
  const std::vector<TBoardInfo>& boards = TVelmHardwareInfo::GetBoardList();
  for (int j = 0; j < int(boards.size()); ++j) {
    const TBoardInfo& b = boards[std::size_t(j)];
    addRow(b.Name, QString(), QString());
    addRow(QString(), QStringLiteral("Manufactured"), b.ManufacturedDate);
    addRow(QString(), QStringLiteral("Revision"), b.Revision);
    addRow(QString(), QStringLiteral("Boot Code"), b.BootCode);
    addRow(QString(), QStringLiteral("Serial #"), b.SerialNo);
    for (const THddInfo& h : b.Hdd) {
      addRow(h.Name, QString(), QString());
      addRow(QString(), QStringLiteral("Revision"), h.Revision);
      addRow(QString(), QStringLiteral("Serial #"), h.SerialNo);
    }
    for (const TModuleInfo& m : modules) {
      // The same slot rule as in BuildAboutHardwareTree, but no board is skipped here, so the
      // report can list a board that the tree leaves out.
      if (m.Slot < 1 || m.Slot > 15 || m.Slot / 4 != j) continue;
      addRow(QStringLiteral("%1 (Slot %2)").arg(m.Board).arg(m.Slot), QString(), QString());
      addRow(QString(), QStringLiteral("Manufactured"), m.Date);
      addRow(QString(), QStringLiteral("Revision"), m.Revision);
      addRow(QString(), QStringLiteral("Serial #"), m.SerialNo);
    }
  }
  // All rows go in as one list entry with its own line breaks, so from here on an entry of the
  // report is not always a single line.
  lines.insert(loop.StartIndex, rows);
}

// Joins the serial numbers of all BT_SC boards with "-": two boards A1 and B2 give
// "Velm_Details_A1-B2_" and then the date as year, month and day. Without such a board that part
// is empty. Both texts go into one arg call, so a percent sign in a serial number is not taken for
// a placeholder.
QString TVelmDetailsReport::ProposedFileName(const std::vector<TBoardInfo>& boards, const QDate& date) {
  QStringList serials;
  for (const TBoardInfo& b : boards)
    if (b.BoardType == BT_SC) serials << b.SerialNo;
  return QStringLiteral("Velm_Details_%1_%2.xml").arg(serials.join(QLatin1Char('-')), date.toString(QStringLiteral("yyMMdd")));
}

// QSaveFile writes to a temporary file and replaces the target only in commit, so a failure leaves
// an existing report as it was. The error text is set only on failure, and error may be null.
bool TVelmDetailsReport::Save(const QString& path, QString* error) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  // The results of the writes need no check here, since QSaveFile remembers a failed write and
  // commit then returns false. The text must be UTF-8, which XML assumes when its declaration
  // names no encoding.
  for (const QString& line : FHelper.Report()) f.write((line + QStringLiteral("\r\n")).toUtf8());
  if (!f.commit()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

// Returns the path of the saved file, or an empty string when the user cancels or saving fails.
// The data is read before the dialog opens, so the file shows the system as it was then, however
// long the dialog stays open.
QString TVelmDetailsReport::Generate(QWidget* parent) {
  TVelmDetailsReport report = FromSystem();
  std::vector<TBoardInfo> boards;
  try {
    // A copy, normally from the cache that building the report has just filled. If the read fails
    // the list stays empty and the dialog still opens, with a proposed name that has no serial
    // number.
    boards = TVelmHardwareInfo::GetBoardList();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  QFileDialog dlg(parent, QStringLiteral("Save System Details"));
  dlg.setObjectName(QStringLiteral("dlgSaveDetails"));
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setNameFilter(QStringLiteral("Excel XML files (*.xml)"));
  // Added when the user types a name without an extension, so "report" is saved as "report.xml".
  dlg.setDefaultSuffix(QStringLiteral("xml"));
  dlg.selectFile(ProposedFileName(boards, QDate::currentDate()));
  if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  const QString path = dlg.selectedFiles().first();
  QString error;
  if (!report.Save(path, &error)) {
    ShowErrorDlg(QStringLiteral("Could not save the report to \"%1\".\r\n%2").arg(path, error));
    return {};
  }
  return path;
}
