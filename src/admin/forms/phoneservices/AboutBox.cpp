#include "AboutBox.h"

#include "core/DeviceTypeFeatures.h"

#include "ToolServices.h"
#include "forms/monitors/AboutMediator.h"
#include "forms/monitors/VelmDetailsReport.h"
#include "grid/VedavoGrid.h"

#include "common/FileVersionInfo.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/ModelFeatures.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "qtvcl/MessageBus.h"

#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/control/ControlExports.h"
#undef SC_IsConsolePort
#include "uilib/VelmUILibA.h"
#include "uilib/files/FileExports.h"
#include "IPC_File_Info.h"
#include "uilib/queries/QueryExports.h"

#include <functional>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace about_box {

constexpr int kBuildHostColumn = 4;
constexpr std::int32_t kHiddenLanguageId = 666;
constexpr int kVirtualModel = 8;  // VELM_OWL: no hardware of its own

QString FixedText(const char* text, std::size_t size) { return QString::fromLocal8Bit(text, qsizetype(strnlen(text, size))); }
QString Text(const char* s) { return QString::fromLocal8Bit(s ? s : ""); }

// The fourth part of a file version ("2.5.31.1234" -> "1234").
QString BuildOf(const QString& fileVersion) { return fileVersion.section(QLatin1Char('.'), 3, 3); }

const char* const kNotices =
    "VelmAdmin administers Velm telephone systems.\n\n"
    "This program and its libraries are protected by copyright law and international treaties. "
    "Unauthorized reproduction or distribution of this program, or any portion of it, may result in "
    "civil and criminal penalties.\n\n"
    "Parts of this program use open-source components under their own licences; their notices are "
    "installed with the program.";

}  // namespace about_box

TfrmAboutBox::TfrmAboutBox(QWidget* parent) : TVelmDialog(parent) {
  using namespace about_box;
  setObjectName(QStringLiteral("frmAboutBox"));
  setWindowTitle(QStringLiteral("About"));
  auto* root = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  imgLogo = new QLabel(this);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  const QPixmap logo = OEMGetBitmap(rpnAboutBMP);
  if (!logo.isNull()) imgLogo->setPixmap(logo);
  else imgLogo->setText(QStringLiteral("VelmAdmin"));
  left->addWidget(imgLogo);
  lbVersion = new QLabel(this);
  lbVersion->setObjectName(QStringLiteral("lbVersion"));
  lbSerial = new QLabel(this);
  lbSerial->setObjectName(QStringLiteral("lbSerial"));
  lbSerial->setWordWrap(true);
  left->addWidget(lbVersion);
  left->addWidget(lbSerial);
  left->addStretch(1);
  auto* buttons = new QHBoxLayout;
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnDetails = new QPushButton(QStringLiteral("More Details"), this);
  btnDetails->setObjectName(QStringLiteral("btnDetails"));
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnDetails);
  left->addLayout(buttons);
  auto* leftPanel = new QWidget(this);
  leftPanel->setLayout(left);
  leftPanel->setFixedWidth(240);
  root->addWidget(leftPanel);

  pnlDetails = new QWidget(this);
  pnlDetails->setObjectName(QStringLiteral("pnlDetails"));
  auto* dl = new QVBoxLayout(pnlDetails);
  dl->setContentsMargins(0, 0, 0, 0);
  pcDetails = new QTabWidget(pnlDetails);
  pcDetails->setObjectName(QStringLiteral("pcDetails"));
  dl->addWidget(pcDetails);
  tvHardware = new VelmGrid::TVedavoGrid;
  tvHardware->setObjectName(QStringLiteral("tvHardware"));
  TAboutHardwareMediator::SetupGrid(tvHardware);
  tsHardware = tvHardware;
  sgSoftware = new QTableWidget(0, 5);
  sgSoftware->setObjectName(QStringLiteral("sgSoftware"));
  sgSoftware->setHorizontalHeaderLabels({QStringLiteral("Component Name"), QStringLiteral("Version"),
                                         QStringLiteral("Build"), QStringLiteral("Build Date"),
                                         QStringLiteral("Build Host")});
  tsSoftware = sgSoftware;
  sgLanguage = new QTableWidget(0, 5);
  sgLanguage->setObjectName(QStringLiteral("sgLanguage"));
  sgLanguage->setHorizontalHeaderLabels({QStringLiteral("Language"), QStringLiteral("Version"), QStringLiteral("Build"),
                                         QStringLiteral("Build Date"), QStringLiteral("Code")});
  tsLanguage = sgLanguage;
  for (QTableWidget* g : {sgSoftware, sgLanguage}) {
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
  }
  auto* notices = new QPlainTextEdit(QString::fromUtf8(kNotices));
  notices->setObjectName(QStringLiteral("memNotices"));
  notices->setReadOnly(true);
  tsNotices = notices;
  root->addWidget(pnlDetails, 1);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDetails, &QPushButton::clicked, this, &TfrmAboutBox::ToggleDetails);
  auto* ctrlI = new QShortcut(QKeySequence(QStringLiteral("Ctrl+I")), this);
  connect(ctrlI, &QShortcut::activated, this, &TfrmAboutBox::ToggleBuildHost);
  LoadInfo();
}

void TfrmAboutBox::LoadInfo() {
  using namespace about_box;
  ShowDetails(false);
  FSoftwareRetrieved = false;
  lbVersion->setText(QStringLiteral("Version ") + GetProductVersion2());
  QStringList serials;
  try {
    TVelmHardwareInfo::NeedReload();  // the board list is read anew
    for (const TBoardInfo& b : TVelmHardwareInfo::GetBoardList())
      if (b.BoardType == BT_SC) serials << b.SerialNo;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  lbSerial->setText(QStringLiteral("Serial Number ") + serials.join(QStringLiteral(", ")));
  // The tabs of this model.
  pcDetails->clear();
  const bool virtualModel = GetSystemType() == kVirtualModel;
  if (!virtualModel) pcDetails->addTab(tsHardware, QStringLiteral("&Hardware"));
  pcDetails->addTab(tsSoftware, QStringLiteral("&Software"));
  if (ThisModelSupportsLanguagePacks()) pcDetails->addTab(tsLanguage, QStringLiteral("&Language"));
  pcDetails->addTab(tsNotices, QStringLiteral("Legal Notices"));
  pcDetails->setCurrentIndex(0);
}

void TfrmAboutBox::ShowDetails(bool show) {
  FDetailsShown = show;
  pnlDetails->setVisible(show);
  btnDetails->setText(show ? QStringLiteral("Less Details") : QStringLiteral("More Details"));
  if (!isVisible()) return;
  adjustSize();
  if (show) {
    // Wider now: kept on the screen, else centred on it.
    const QScreen* screen = this->screen();
    const QRect avail = screen ? screen->availableGeometry() : QRect();
    if (avail.isValid() && frameGeometry().right() > avail.right())
      move(avail.left() + (avail.width() - frameGeometry().width()) / 2, y());
  }
}

void TfrmAboutBox::ToggleDetails() {
  if (!FDetailsShown && !FSoftwareRetrieved) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = FillDetails();
    QApplication::restoreOverrideCursor();
    // A library error was shown; the next showing tries again.
    FSoftwareRetrieved = ok;
  }
  ShowDetails(!FDetailsShown);
}

void TfrmAboutBox::ToggleBuildHost() {
  FFullInfo = !FFullInfo;
  sgSoftware->setColumnHidden(about_box::kBuildHostColumn, !FFullInfo);
}

void TfrmAboutBox::AddSoftwareRow(const QString& name, const QString& version, const QString& build,
                                  const QString& date, const QString& host) {
  const int r = sgSoftware->rowCount();
  sgSoftware->insertRow(r);
  const QString cells[] = {name, version, build, date, host};
  for (int c = 0; c < 5; ++c) sgSoftware->setItem(r, c, new QTableWidgetItem(cells[c]));
}

TfrmAboutBox::~TfrmAboutBox() {
  // The grid goes with the window after the tree it shows.
  if (tvHardware) tvHardware->SetMediator(nullptr);
}

bool TfrmAboutBox::FillDetails() {
  using namespace about_box;
  sgSoftware->setRowCount(0);
  sgLanguage->setRowCount(0);
  tvHardware->SetMediator(nullptr);
  FHardware.reset();
  // 1. The program's own files and the loaded plug-ins.
  QStringList files{QCoreApplication::applicationFilePath(), GetProgramFolder() + QStringLiteral("libVelmUILibA.so"),
                    TVelmCDRLibWrapper::LibName()};
  // The device plug-ins the program loaded.
  files << LoadedDevicePluginFiles();
  for (const QString& f : files)
    AddSoftwareRow(QFileInfo(f).fileName(), GetProductVersion2(f), BuildOf(GetFileVersion(f)),
                   FileVersionItem(f, fviBuildDate), FileVersionItem(f, fviBuildHost));
  FLocalRows = sgSoftware->rowCount();
  sgSoftware->setColumnHidden(kBuildHostColumn, false);
  bool ok = true;
  try {
    // 2. The system's components.
    IPC_File_Info::t_info_list info{};
    IPC_File_Info::t_info_list_Construct(&info);
    try {
      FM_GetFileInfoList(&info);
    } catch (...) {
      IPC_File_Info::t_info_list_Free(&info);
      throw;
    }
    for (std::uint32_t i = 0; i < info.list.len; ++i) {
      const t_file_info& fi = info.list.val[i];
      AddSoftwareRow(Text(fi.appName), Text(fi.version), Text(fi.build), Text(fi.date), Text(fi.buildHost));
    }
    IPC_File_Info::t_info_list_Free(&info);
    // 3. The mobile client.
    if (ThisModelSupportsVelmmobile())
      AddSoftwareRow(QStringLiteral("Velmmobile"), GetVelmmobileVersion(), QStringLiteral("---"), QStringLiteral("---"),
                     QStringLiteral("---"));
    // 4. The language packs; a pack built for another version than this program's library is red.
    if (ThisModelSupportsLanguagePacks()) {
      IPC_TTS_Mgr::t_language_list langs{};
      TTS_GetLanguageList(&langs);
      const int expected = ADLL_Get_TTS_LangPack_Version();
      for (std::uint32_t i = 0; i < langs.items.len; ++i) {
        const IPC_TTS_Mgr::t_language_info& l = langs.items.val[i];
        if (l.id == kHiddenLanguageId) continue;
        const int r = sgLanguage->rowCount();
        sgLanguage->insertRow(r);
        const QString cells[] = {FixedText(l.description, sizeof l.description), FixedText(l.version, sizeof l.version),
                                 FixedText(l.build, sizeof l.build), FixedText(l.build_date, sizeof l.build_date),
                                 FixedText(l.code, sizeof l.code)};
        bool numeric = false;
        int packVersion = FixedText(l.lp_version, sizeof l.lp_version).trimmed().toInt(&numeric);
        if (!numeric) packVersion = 0;
        for (int c = 0; c < 5; ++c) {
          auto* item = new QTableWidgetItem(cells[c]);
          item->setData(Qt::UserRole, packVersion);
          if (packVersion != expected) item->setForeground(Qt::red);
          sgLanguage->setItem(r, c, item);
        }
      }
      IPC_TTS_Mgr::t_language_list_Free(&langs);
    }
    // 5. The hardware: the boards of the program's cache, their disks and telephony modules.
    FHardware = std::make_unique<TAboutHardwareMediator>();
    tvHardware->SetMediator(FHardware.get());
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    ok = false;
  }
  sgSoftware->resizeColumnsToContents();
  sgLanguage->resizeColumnsToContents();
  sgSoftware->setColumnHidden(kBuildHostColumn, !FFullInfo);
  return ok;
}

bool TfrmAboutBox::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType() &&
      static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_ADMIN_DISPATH_RECONNECT) {
    LoadInfo();
    return true;
  }
  return TVelmDialog::event(e);
}
