// Import sources: an opened data source hands out its header row and its data rows one at a time
// as lists of texts. The only kind is comma-separated text (a file, or any seekable device).
//
// The reader is bounded (file, row and field sizes, fields per row) and strict about quoting: an
// unterminated quoted field makes the source refuse to open. Text is UTF-8 (a leading byte-order
// mark is dropped); a file that is not valid UTF-8 is read as Windows-1252 throughout. The
// separator is the comma, always.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QIODevice;
class QFile;

enum TImportWarning { iwNone = 0, iwSuspiciousFormat = 1 };

class TImportSource {
public:
  virtual ~TImportSource() = default;

  // Opens and closes the source; true when both succeed.
  virtual bool CheckSource();
  virtual bool OpenSource() = 0;
  virtual bool CloseSource() = 0;
  virtual void GetHeaders(QStringList& headers) = 0;
  virtual void GetCurrentRow(QStringList& row) = 0;
  virtual void GetNextRow(QStringList& row) = 0;
  virtual bool EOS() = 0;
  virtual void First() = 0;
  virtual void Prev() = 0;
  virtual void Next() = 0;
  virtual void Last() = 0;
  virtual int RowCount() = 0;
  virtual int RowNo() = 0;
  virtual QString LastErrorText() = 0;
  virtual void ClearWarnings() = 0;
  virtual TImportWarning LastWarning() = 0;
};

// Limits of the reader; exceeding one refuses the source with a message naming the line.
struct TCSVLimits {
  qint64 MaxFileBytes = qint64(256) << 20;
  int MaxRowBytes = 1 << 20;
  int MaxFieldBytes = 64 << 10;
  int MaxFields = 1024;
};

enum class TCSVEncoding { Utf8, Windows1252 };

class TStreamCSVImportSource : public TImportSource {
public:
  TStreamCSVImportSource();
  ~TStreamCSVImportSource() override;

  QIODevice* Stream() const { return FStream; }
  void SetStream(QIODevice* stream) { FStream = stream; }
  int HeadersCount() const { return FHeadersCount; }
  TCSVEncoding Encoding() const { return FEncoding; }
  TCSVLimits Limits;

  // Scans the open stream once: content check, encoding, limits and quoting, row
  // count. False with the error text when the content is refused.
  bool ScanStream(const QString& sourceName);

  void GetHeaders(QStringList& headers) override;
  void GetCurrentRow(QStringList& row) override;
  void GetNextRow(QStringList& row) override;
  bool EOS() override;
  void First() override;
  void Prev() override;
  void Next() override;
  void Last() override;
  int RowCount() override;
  int RowNo() override;
  QString LastErrorText() override { return FErrorText; }
  void ClearWarnings() override { FWarning = iwNone; }
  TImportWarning LastWarning() override { return FWarning; }

  // True when the first 4096 bytes look like text (few control bytes).
  static bool CheckForCommaSeparated(QIODevice& stream);

protected:
  QIODevice* FStream = nullptr;
  // A call on a source that is not open raises std::logic_error.
  void RequireOpened() const;
  bool FOpened = false;
  int FHeadersCount = -1;
  int FRowCount = 0;
  int FRowNo = 0;
  QStringList FCurrentRow;
  QString FErrorText;
  TImportWarning FWarning = iwNone;
  TCSVEncoding FEncoding = TCSVEncoding::Utf8;

private:
  enum class FieldEnd { Separator, Row, Error };
  // Reads one field's bytes; FieldEnd::Error with FReadError set when a limit is crossed or a
  // quoted field runs to the end of the stream.
  FieldEnd ReadField(QByteArray& bytes);
  bool ReadRowBytes(QList<QByteArray>& fields);
  void ReadRow(QStringList& row);
  QString Decode(const QByteArray& bytes) const;
  void SkipBom();

  QString FReadError;
  int FLine = 1;       // line of the stream position, for messages
  int FRowBytes = 0;
};

class TCSVImportSource : public TStreamCSVImportSource {
public:
  explicit TCSVImportSource(const QString& fileName);
  ~TCSVImportSource() override;

  const QString& FileName() const { return FFileName; }
  bool CheckSource() override;
  bool OpenSource() override;
  bool CloseSource() override;

private:
  QString FFileName;
  std::unique_ptr<QFile> FFile;
};
