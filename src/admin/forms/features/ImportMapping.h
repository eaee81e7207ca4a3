// The mapping editor: destination fields with their formulas beside the source's columns; a
// column is dragged into a formula (or appended with "<--"); demo mode shows every formula's value
// for a row of the source.
#pragma once

#include <QStringList>
#include <QWidget>

class QPushButton;
class QTableWidget;
class TImportSource;
class TMappingEnv;

class TMappingSetup : public QWidget {
  Q_OBJECT
public:
  explicit TMappingSetup(QWidget* parent = nullptr);

  QTableWidget *sgMap = nullptr, *sgSource = nullptr;
  QPushButton* btnAppend = nullptr;

  // Shows the environment's fields, formulas and source columns (the environment is not owned).
  void Init(TMappingEnv* env);
  // Copies the formulas back into the environment.
  void SaveMapping();
  QString MapCaption() const;
  void SetMapCaption(const QString& caption);
  QString SourceCaption() const;
  void SetSourceCaption(const QString& caption);
  // The border width of both panels (the fields' and the source's).
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int width);
  QStringList& Mandatory() { return FMandatory; }
  bool IsMandatoryField(const QString& name) const { return FMandatory.contains(name); }

  // Inserts the reference of source column `sourceRow` (0-based) into the formula of field
  // `mapRow` (0-based) before character `pos` (1-based; 0 or 1: at the start).
  void DropSource(int sourceRow, int mapRow, int pos);
  // The "<--" button: appends the current source column to the current field's formula.
  void AppendCurrentSource();
  // The 1-based drop position in the formula of `mapRow` for a mouse at `x` pixels within the cell.
  int DropPosition(int mapRow, int x) const;

  // The field row a source column is dragged over (-1: none) and the 1-based character before
  // which the drop caret stands.
  int DragRow() const { return FDragRow; }
  // The format of a dragged source column (its 0-based row as text).
  static QString MimeType();
  int DragPos() const { return FDragPos; }

  bool InDemo() const { return FDemoSrc != nullptr; }
  // Demo mode over a source (not owned): checks the mapping (raises its error) and shows the
  // first row's values read-only.
  void DemoStart(TImportSource* source);
  void DemoFirst();
  void DemoPrev();
  void DemoNext();
  void DemoLast();
  void DemoStop();

protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  void AdjustGrids();
  void ShowDemoRow();
  QString Formula(int mapRow) const;
  void SetFormula(int mapRow, const QString& formula);

  TMappingEnv* FEnv = nullptr;
  TImportSource* FDemoSrc = nullptr;
  QStringList FDemoBuf;
  QStringList FMandatory;
  QStringList FSavedFormulas;  // the formulas while the demo shows values
  int FDragRow = -1;
  int FDragPos = 0;
  int FPressRow = -1;
  int FBorderWidth = 0;
  QWidget* FLeftPanel = nullptr;
  QWidget* FRightPanel = nullptr;
};
