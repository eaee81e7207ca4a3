/*
 * Shows a profile's visible codecs in a grid, one row each, and edits them in place. The grid asks
 * TCodecsMediator for rows, values and editors; the mediator works on the codecs of the list given
 * to SetCodecs and reports edits through CodecChanged. Move trades a codec's contents with its
 * neighbour's, while the priorities stay with the rows. Switching a codec on or off posts an event
 * to the frame, which then renumbers the priorities and refreshes the grid.
 */
#include "VoiceCodecsSettingsFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include <stdexcept>

#include "DPFrame.h"
#include "grid/DisplayControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "grid/VelmSpin.h"

using namespace VelmGrid;

namespace {
// The constructor adds the columns in this order and tags them with the same numbers; its captions
// and widths must follow it too.
enum { colDisabled = 0, colName = 1, colPayload = 2, colMinJit = 3, colMaxJit = 4 };

class TAdjustEvent : public QEvent {
 public:
  TAdjustEvent() : QEvent(Type()) {}
  static QEvent::Type Type() {
    // Registered once, on first use, so the sender and event() compare the same number.
    static const int t = QEvent::registerEventType();
    return QEvent::Type(t);
  }
};
}  // namespace

// Rows are the visible codecs, in order.
class TCodecsMediator : public TVedavoGridMediator {
 public:
  explicit TCodecsMediator(TVoiceCodecsSettingsFrame* frame) : F(frame) {}
  TVoiceCodecsSettingsFrame* F;

  // Without a list there are no rows, which is why GetRootChild can use FCodecs unchecked.
  int GetRootChildrenCount(TVedavoGrid*) override { return F->FCodecs ? F->FCodecs->VisibleCount() : 0; }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override {
    // The row data points at the list's own item, so SetCellValue changes the codec itself, not a
    // copy.
    info.Data = &F->FCodecs->VisibleItems(i);
  }
  static TVoiceCodec* codec(TRowData row) { return static_cast<TVoiceCodec*>(row); }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData row, TGetCellValuePurpose) override {
    TVoiceCodec* c = codec(row);
    switch (col) {
      case colDisabled: return c->Disabled();
      case colName: return QString::fromLatin1(VoiceCodecKeys(c->CodecType, kvtKey));
      // The blanks for an unused codec are for display; its numbers are not touched here.
      case colPayload: return c->Disabled() ? QVariant(QString()) : QVariant(c->Payload);
      case colMinJit: return c->Disabled() ? QVariant(QString()) : QVariant(c->MinJit);
      case colMaxJit: return c->Disabled() ? QVariant(QString()) : QVariant(c->MaxJit);
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid*, int col, TRowData row, const QVariant& value) override {
    TVoiceCodec* c = codec(row);
    switch (col) {
      case colDisabled:
        c->SetDisabled(value.toBool());
        // Posted rather than called, so renumbering waits until the grid has finished this call
        // and does not disturb the rows under it. postEvent takes ownership of the event, hence
        // the heap object.
        QCoreApplication::postEvent(F, new TAdjustEvent);
        break;
      case colPayload: c->Payload = value.toInt(); break;
      case colMinJit: c->MinJit = value.toInt(); break;
      case colMaxJit: c->MaxJit = value.toInt(); break;
      default: throw std::logic_error("Assertion failure");
    }
    F->CodecChanged();
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData row, TEditType& type) override {
    const TVoiceCodec* c = codec(row);
    // For an unused codec this leaves the check box as the one editable cell.
    if (F->ReadOnly() || col == colName || col == colPayload || ((col == colMinJit || col == colMaxJit) && c->Disabled()))
      type = TEditType::etNone;
    else if (col == colDisabled)
      type = TEditType::etCheckBox;
    else
      type = TEditType::etVelmSpinEdit;
  }
  void SetCellEditControl(TVedavoGrid*, int col, TRowData, TEditType, QWidget*& control) override {
    if (col == colMinJit || col == colMaxJit) {
      // One spin edit serves both columns, so its limit is set again each time: 290 for the
      // minimum, one increment of 10 below the 300 of the maximum.
      F->velmseJitBuf->SetMaxValue(col == colMinJit ? 290 : 300);
      control = F->velmseJitBuf;
    }
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int col, TRowData row, TVedavoGridCellDrawState, TFont&, TBrush& brush,
                                 TCellDrawAttributes&) override {
    const bool greyed = col == colPayload || ((col == colMinJit || col == colMaxJit) && codec(row)->Disabled());
    if (greyed) brush.Color = qRgb(0xF0, 0xF0, 0xF0);
  }
};

TVoiceCodecsSettingsFrame::TVoiceCodecsSettingsFrame(QWidget* parent)
    : TBasePluginSettingsFrame(parent), FMediator(std::make_unique<TCodecsMediator>(this)) {
  auto* layout = new QVBoxLayout(this);
  auto* divider = new TVelmDivider(this);
  divider->SetCaption(QStringLiteral("Codecs"));
  divider->setMinimumHeight(divider->CaptionLabel()->sizeHint().height() + 6);
  layout->addWidget(divider);
  tbCodecs = new QToolBar(this);
  aIncPriority = tbCodecs->addAction(QStringLiteral("Increase Priority"));
  aIncPriority->setObjectName(QStringLiteral("aIncPriority"));
  aDecPriority = tbCodecs->addAction(QStringLiteral("Decrease Priority"));
  aDecPriority->setObjectName(QStringLiteral("aDecPriority"));
  layout->addWidget(tbCodecs);
  pvgCodecs = new TVedavoGrid(this);
  pvgCodecs->setObjectName(QStringLiteral("pvgCodecs"));
  const char* captions[] = {"Do not use", "Codec Name", "Payload Size", "Min Jitter Buffer (ms)", "Max Jitter Buffer (ms)"};
  const int widths[] = {80, 100, 90, 150, 150};
  for (int i = 0; i < 5; ++i) {
    TVedavoGridColumn* c = pvgCodecs->AddColumn();
    c->SetTag(i);
    c->SetHeaderCaption(QString::fromLatin1(captions[i]));
    c->SetWidth(widths[i]);
  }
  pvgCodecs->SetOptionOn(VelmGrid::pvgEditing, true);
  // The mediator already exists, made in the initialiser list, and FCodecs is still null, so the
  // grid starts without rows.
  pvgCodecs->SetMediator(FMediator.get());
  layout->addWidget(pvgCodecs, 1);
  velmseJitBuf = new TVelmSpinEdit(this);
  velmseJitBuf->setObjectName(QStringLiteral("velmseJitBuf"));
  velmseJitBuf->SetIncrement(10);
  velmseJitBuf->SetMinValue(10);
  velmseJitBuf->SetMaxValue(500);
  velmseJitBuf->Edit()->setMaxLength(3);
  // Stays out of the layout; the grid receives it as a cell editor through SetCellEditControl.
  velmseJitBuf->hide();
  cbSRTP = new QCheckBox(QStringLiteral("Voice encryption (SRTP)"), this);
  cbSRTP->setObjectName(QStringLiteral("cbSRTP"));
  layout->addWidget(cbSRTP);
  // The priority buttons follow the codec picked.
  pvgCodecs->OnCurrentCellChanged = [this](TVedavoGrid*) { EnDisableControls(); };
  connect(aIncPriority, &QAction::triggered, this, [this] { Move(-1); });
  connect(aDecPriority, &QAction::triggered, this, [this] { Move(+1); });
}

// Members are destroyed before the base class deletes the child widgets, so the grid outlives
// FMediator and would be left with a dangling pointer.
TVoiceCodecsSettingsFrame::~TVoiceCodecsSettingsFrame() { pvgCodecs->SetMediator(nullptr); }

void TVoiceCodecsSettingsFrame::SetCodecs(TVoiceCodecs* codecs) {
  // The list is kept by pointer, so it must outlive its use here. Null empties the grid.
  FCodecs = codecs;
  UpdateControls();
}

void TVoiceCodecsSettingsFrame::UpdateControls() {
  pvgCodecs->UpdateRowCount();
  // Repaints even if the row count is unchanged, as the values may differ.
  pvgCodecs->viewport()->update();
  EnDisableControls();
}

int TVoiceCodecsSettingsFrame::CurrentRow() const { return pvgCodecs->DataRow(); }
void TVoiceCodecsSettingsFrame::SetCurrentRow(int row) {
  pvgCodecs->SetDataRow(row);
  EnDisableControls();
}

TVoiceCodec* TVoiceCodecsSettingsFrame::CurrentCodec() const {
  const int row = CurrentRow();
  // A current row outside the list, such as a negative one, counts as no codec.
  return FCodecs && row >= 0 && row < FCodecs->VisibleCount() ? &FCodecs->VisibleItems(row) : nullptr;
}

void TVoiceCodecsSettingsFrame::EnDisableControls() {
  const int row = CurrentRow();
  TVoiceCodec* c = CurrentCodec();
  // Say rows 0 and 1 are in use and row 2 is not. On row 1 the codec can go up but not down, as
  // row 2 is unused; on row 0 it cannot go up, as row -1 is out of range.
  auto enabledAt = [&](int r) { return FCodecs && r >= 0 && r < FCodecs->VisibleCount() && !FCodecs->VisibleItems(r).Disabled(); };
  aIncPriority->setEnabled(!ReadOnly() && c && !c->Disabled() && enabledAt(row - 1));
  aDecPriority->setEnabled(!ReadOnly() && c && !c->Disabled() && enabledAt(row + 1));
}

void TVoiceCodecsSettingsFrame::Move(int delta) {
  const int row = CurrentRow();
  if (!FCodecs || row < 0 || row + delta < 0 || row + delta >= FCodecs->VisibleCount() || ReadOnly()) return;
  // A value still typed into a cell belongs to the codec it was typed for, whose contents move.
  if (pvgCodecs->EditorMode()) pvgCodecs->SetEditorMode(false);
  // Only codecs in use change places: an unused one keeps its place after them.
  if (FCodecs->VisibleItems(row).Disabled() || FCodecs->VisibleItems(row + delta).Disabled()) return;
  // The contents change places; each row keeps its priority, so the order stays the priority order.
  const int p1 = FCodecs->VisibleItems(row).Priority, p2 = FCodecs->VisibleItems(row + delta).Priority;
  // With priorities 1 and 2 in the two rows, the swapped contents carry 2 and 1; the next two
  // lines put 1 and 2 back.
  FCodecs->SwapVisibleItems(row, row + delta);
  FCodecs->VisibleItems(row).Priority = p1;
  FCodecs->VisibleItems(row + delta).Priority = p2;
  // The selection follows the codec, so pressing the button again moves it one place further.
  pvgCodecs->SetDataRow(row + delta);
  pvgCodecs->viewport()->update();
  if (GetPluginFrame()) ValidateSetModified();
  EnDisableControls();
  DoChange();
}

void TVoiceCodecsSettingsFrame::CodecChanged() {
  // Outside a plugin frame this step is skipped, but DoChange still runs.
  if (GetPluginFrame()) ValidateSetModified();
  EnDisableControls();
  DoChange();
}

bool TVoiceCodecsSettingsFrame::event(QEvent* e) {
  if (e->type() == TAdjustEvent::Type()) {
    // The event arrives later, when SetCodecs may already have replaced the list with null.
    if (FCodecs) FCodecs->AdjustPriorities();
    UpdateControls();
    return true;
  }
  return TBasePluginSettingsFrame::event(e);
}
