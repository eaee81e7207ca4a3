// "Security Certificate Management": the system's security key, its certificate (self-signed or
// from a certificate request), the certificate chain, the trusted certificates and the HTTPS
// provisioning option. The system does the cryptography; the window sends texts and shows answers.
#pragma once

#include "CertFiles.h"
#include "core/MessageDlg.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
namespace KDB_Settings {
class TWebSettings;
}
namespace VelmGrid {
class TVedavoGrid;
}
class THostMediator;


// Every address of every routed interface of the system, the last interface first.
QStringList GetVelmIPs();

struct TCertCustomerInfo {
  QString CountryCode, StateProvince, Locality, Organization, OrganizationUnit;
  QStringList Hosts;  // the host address first, then the alternative addresses
  int Days = 365;
};

struct TTrustedData {
  int Idx = 0;
  QString Name, Body, Info;
  bool CanRemove = false;
};

enum TCertDialogType { cdtGenerate = 0, cdtRequest = 1 };

class TfrmCertManagement;

// "Certificate info": a trusted certificate's details, beside the window and above it.
class TdlgTrustedCertificateInfo : public QDialog {
  Q_OBJECT
public:
  explicit TdlgTrustedCertificateInfo(QWidget* parent);
  ~TdlgTrustedCertificateInfo() override;
  QPlainTextEdit* mmInfo;
  QPushButton* btnClose;
};

class TdlgCertCustomerInfo : public TVelmDialog {
  Q_OBJECT
public:
  TdlgCertCustomerInfo(TCertDialogType type, TfrmCertManagement* owner);
  ~TdlgCertCustomerInfo() override;
  QComboBox *cbCountryCode, *cbStates, *cbHostAddress;
  QLineEdit *edState, *edLocality, *edOrganization, *edOrganizationUnit;
  QSpinBox* seDays;
  // The alternative addresses: one column, each cell edited with a drop-down of the known hosts.
  VelmGrid::TVedavoGrid* pvgAltHosts;
  QPushButton *btnAdd, *btnDelete, *btnAction, *btnClose;

  void LoadFrom(const TCertCustomerInfo& info);
  TCertCustomerInfo Info() const;
  // The action button: generate the certificate or fetch and save the request; false when it
  // stopped (a question answered No, a failure).
  bool ActionClick();

private:
  void UpdateControls();
  void CountryChange();
  void AddHost();
  void DeleteHost();
  TCertDialogType FType;
  TfrmCertManagement* FOwner;
  QStringList FAltHosts;
  std::unique_ptr<THostMediator> FHostMediator;
  bool FDone = false;
};

class TfrmCertManagement : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmCertManagement(QWidget* parent = nullptr);
  ~TfrmCertManagement() override;

  QTabWidget* pcCertificates;
  QWidget *tsCertificate, *tsChain, *tsTrusted, *tsHTTPS;
  QPlainTextEdit *mmCertificate, *mmChain;
  QTreeWidget* lvTrusted;
  QCheckBox* chbCNValidation;
  QLabel *lblKeyStatus, *lblCNWarning;
  QToolButton *btnGenerate, *btnUpload, *btnDownload, *btnRemove;
  QPushButton* btnClose;
  QAction *aGenerateKey, *aGenerateRequest, *aGenerateCertificate, *aUploadKey, *aUploadCertificate, *aUploadChain,
      *aDownloadCertificate, *aDownloadChain, *aRemoveKey, *aRemoveCertificate, *aRemoveChain, *aAddTrusted, *aShowTrusted,
      *aRemoveTrusted;

  // Chooses a file: (save, filter, proposed name) -> path, empty when cancelled. A file dialog
  // unless replaced (tests).
  std::function<QString(bool save, const QString& filter, const QString& proposed)> ChooseFile;

  void ShowHTTPSSettings();
  void LoadData();
  void UpdateActions();
  bool KeyExists() const { return FKeyExists; }
  const QStringList& KnownHosts() const { return FKnownHosts; }
  TCertCustomerInfo& CustomerInfo() { return FCustomer; }
  const TTrustedData* SelectedTrusted() const;
  QString TrustedInfoShown() const { return FTrustedInfo; }
  TdlgTrustedCertificateInfo* TrustedInfoWindow() const { return FInfoWindow; }

  void GenerateKey();
  void UploadKey();
  void RemoveKey();
  void Upload(int what);  // 0 certificate, 1 chain, 2 trusted
  void Download(bool chain);
  void RemoveCertificate(bool chain);
  void RunCustomerDialog(TCertDialogType type);
  void ShowTrusted();
  void RemoveTrusted();
  void CNValidationClick();

protected:
  bool event(QEvent* e) override;

private:
  // A message box titled with the window's caption.
  int Box(const QString& text, TMsgDlgType type, unsigned buttons);
  bool AskYes(const QString& text, TMsgDlgType type = mtConfirmation) { return Box(text, type, mbYes | mbNo) == mrYes; }
  void FillDefaultCustomerInfo();
  bool HasCertificate() const;
  bool HasChain() const;
  bool FKeyExists = false;
  bool FLoading = false;
  QString FCertBody, FChainBody, FTrustedInfo;
  QStringList FKnownHosts;
  TCertCustomerInfo FCustomer;
  std::vector<TTrustedData> FTrusted;
  std::unique_ptr<KDB_Settings::TWebSettings> FWeb;
  QPointer<TdlgTrustedCertificateInfo> FInfoWindow;
};
