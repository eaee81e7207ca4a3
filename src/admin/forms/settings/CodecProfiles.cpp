/*
 * Lets an administrator edit codec profiles and choose which profile and video quality apply
 * within a location, between locations and for listed pairs of locations. The window edits a clone
 * of the stored profiles and lends it by pointer to the frame, which holds its own copy of the
 * location settings. Changes in the frame run through DataChanged and UpdateErrors to OnChange,
 * from which the window derives its modified state; profile edits go through a modal editor and
 * are then pushed to the frame. Apply queues both objects in one transaction, and the wrappers at
 * the end let UI tests drive the same controls.
 */
#include "CodecProfiles.h"
#include "common/AdminGlyphs.h"

#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/ModelFeatures.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "grid/ErrorList.h"
#include "grid/VedavoGrid.h"
#include "kdb/KDBUtils.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/StringList.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace KDB_CallRouting;
using namespace VelmGrid;

namespace {

constexpr int kRightCodecs = 52;          // artCodecs
// Adding and deleting exceptions needs this right as well as the one that makes the window
// editable; see SetReadOnly.
constexpr int kRightSystemSettingsCodecs = 23;  // artSystemSettings
constexpr int kMaxCodecExceptions = 256;
// Column tags of the exceptions grid. The mediator chooses by tag, and the frame's column table
// gives each tag its caption and width.
enum : int { cdcError = 0, cdcLocation1 = 1, cdcLocation2 = 2, cdcProfile = 3, cdcVideo = 4 };

// A text's position is the numeric value of its TVideoQuality, and the code casts both ways:
// picking "Medium" gives index 2 and stores TVideoQuality(2). The order here must therefore follow
// the enum, and a new level needs its text at the matching place.
const QStringList& VideoQualityTexts() {
  static const QStringList t = {QStringLiteral("None"), QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")};
  return t;
}

// An id that no longer has a location gives an empty text, the same as when there is no location
// list at all.
QString CdcLocationName(int id) {
  TLocations* l = GlobalLocations();
  if (!l || !l->GetLocationById(id)) return QString();
  return l->GetNameByIntId(id);
}

// Names for the combo boxes. Without a configuration the one entry is "Don't care", which keeps
// the result in step with FillCombos, where CodecIds then holds just -1.
QStringList CdcProfileNames(const TCodecProfilesConfig* p) {
  QStringList r;
  if (!p) return {QStringLiteral("Don't care")};
  qtvcl::StringList l;
  p->GetProfileNames(l);
  for (int i = 0; i < l.Count(); ++i) r << l.Strings(i);
  return r;
}

}  // namespace

// ---- the exceptions grid ---------------------------------------------------------------------------

class TCodecsMediator : public TVedavoGridMediator {
public:
  // The frame is still under construction when this runs, so the pointer is just kept here and not
  // used until the grid asks for rows.
  explicit TCodecsMediator(TframeCodecs* frame) : F(frame) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return F->LocCodecs().Exceptions()->Count(); }
  void GetRootChild(TVedavoGrid*, int childIndex, TVedavoGridRowInfo& info) override {
    // The row handle is the exception object itself, so the other callbacks cast it straight back.
    // A handle is valid as long as the exception stays in the list, which is why row counts are
    // refreshed after an addition or deletion.
    info.Data = F->LocCodecs().Exceptions()->GetItem(childIndex);
  }
  void CustomDrawDataCell(TVedavoGrid* grid, int colTag, TRowData row, VelmGrid::TVedavoGridCellDrawState, QRect& rect) override {
    // Draws the error mark as a picture. GetCellValue leaves the display text of this column
    // empty, so text and glyph do not overlap.
    if (colTag == cdcError && static_cast<TSpecialCodec*>(row)->HasErrors()) DrawGridCellGlyph(grid, rect, cgkError);
  }
  QVariant GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose purpose) override {
    auto* e = static_cast<TSpecialCodec*>(row);
    switch (colTag) {
      // Callers that want the value for something other than display get "!" for a faulty row,
      // since they cannot see the glyph.
      case cdcError: return purpose != TGetCellValuePurpose::gvForDisplay && e->HasErrors() ? QStringLiteral("!") : QString();
      case cdcLocation1: return CdcLocationName(e->first_location);
      case cdcLocation2: return CdcLocationName(e->second_location);
      case cdcProfile:
        if (e->codec_profile_id == -1) return QStringLiteral("Don't care");
        // A positive id is looked up by name. An id of 0, or a negative one other than -1, shows
        // as an empty cell, as does any id while no profile list has been loaded.
        return F->Profiles() && e->codec_profile_id > 0 ? F->Profiles()->GetProfileNameByID(e->codec_profile_id) : QString();
      // value() returns an empty text for a number outside the list, so an unexpected stored
      // quality leaves the cell blank where operator[] would go out of bounds.
      case cdcVideo: return VideoQualityTexts().value(int(e->video_quality));
      default: return QString();
    }
  }
  // Turns the editor's text back into an id or enum value. A text that matches nothing returns
  // early, so the exception keeps its old value and the frame is not marked as changed; the paths
  // that do store something end in DataChanged.
  void SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) override {
    if (F->ReadOnly()) return;
    auto* e = static_cast<TSpecialCodec*>(row);
    const QString text = value.toString();
    switch (colTag) {
      case cdcLocation1:
      case cdcLocation2: {
        TLocations* l = GlobalLocations();
        TLocation* loc = l ? l->GetLocationByName(text) : nullptr;
        if (!loc) return;
        (colTag == cdcLocation1 ? e->first_location : e->second_location) = loc->location_id;
        break;
      }
      case cdcProfile:
        // "Don't care" is tested before the name lookup because it is not a profile but the id -1.
        if (text == QLatin1String("Don't care")) e->codec_profile_id = -1;
        else if (TCodecProfile* p = F->Profiles() ? F->Profiles()->GetProfileByName(text) : nullptr) e->codec_profile_id = p->codec_profile_id;
        else return;
        break;
      case cdcVideo: {
        const int q = VideoQualityTexts().indexOf(text);
        if (q < 0) return;
        e->video_quality = TVideoQuality(q);
        break;
      }
      default: return;
    }
    F->DataChanged();
  }
  // The error column has no editor, and in read-only state no column has one. SetCellValue tests
  // ReadOnly again on its own.
  void SetCellEditType(TVedavoGrid*, int colTag, TRowData, TEditType& editType) override {
    editType = !F->ReadOnly() && colTag != cdcError ? TEditType::etComboBox : TEditType::etNone;
  }
  // One combo box serves all cells. It is emptied and refilled for the column being edited, so no
  // choices from the previous column remain, and it stays the frame's property: the grid gets just
  // the pointer.
  void SetCellEditControl(TVedavoGrid*, int colTag, TRowData, TEditType, QWidget*& editControl) override {
    QComboBox* cb = F->cbCellEditor;
    cb->clear();
    if (colTag == cdcLocation1 || colTag == cdcLocation2) {
      if (TLocations* l = GlobalLocations()) {
        qtvcl::StringList names;
        l->GetLocationNames(names);
        for (int i = 0; i < names.Count(); ++i) cb->addItem(names.Strings(i));
      }
    } else if (colTag == cdcProfile) {
      cb->addItems(CdcProfileNames(F->Profiles()));
    } else if (colTag == cdcVideo) {
      cb->addItems(VideoQualityTexts());
    }
    editControl = cb;
  }

private:
  TframeCodecs* F;
};

// ---- the codecs frame -------------------------------------------------------------------------------

TframeCodecs::TframeCodecs(QWidget* parent)
    : QWidget(parent), FLocCodecs(std::make_unique<TLocationCodecs>(nullptr)), FMediator(std::make_unique<TCodecsMediator>(this)) {
  // Builds the page and wires it, but loads no data: FLocCodecs starts as an empty object and the
  // combo boxes for profiles have no entries until Load.
  setObjectName(QStringLiteral("frmCodecs"));
  auto* v = new QVBoxLayout(this);
  auto* audio = new QGroupBox(QStringLiteral("Audio Quality"), this);
  auto* af = new QFormLayout(audio);
  cbIntraCodec = new QComboBox(audio);
  cbIntraCodec->setObjectName(QStringLiteral("cbIntraCodec"));
  cbInterCodec = new QComboBox(audio);
  cbInterCodec->setObjectName(QStringLiteral("cbInterCodec"));
  af->addRow(QStringLiteral("Within the same location use"), cbIntraCodec);
  af->addRow(QStringLiteral("Between locations use"), cbInterCodec);
  auto* video = new QGroupBox(QStringLiteral("Max Video Quality"), this);
  auto* vf = new QFormLayout(video);
  cbIntraVideo = new QComboBox(video);
  cbIntraVideo->setObjectName(QStringLiteral("cbIntraVideo"));
  cbInterVideo = new QComboBox(video);
  cbInterVideo->setObjectName(QStringLiteral("cbInterVideo"));
  for (QComboBox* c : {cbIntraVideo, cbInterVideo}) c->addItems(VideoQualityTexts());
  vf->addRow(QStringLiteral("Within the same location"), cbIntraVideo);
  vf->addRow(QStringLiteral("Between locations"), cbInterVideo);
  auto* top = new QHBoxLayout;
  top->addWidget(audio, 1);
  top->addWidget(video, 1);
  v->addLayout(top);
  pvgExceptions = new TVedavoGrid(this);
  pvgExceptions->setObjectName(QStringLiteral("pvgExceptions"));
  const struct {
    int tag;
    const char* caption;
    int width;
  } columns[] = {{cdcError, "", 20}, {cdcLocation1, "Location 1", 140}, {cdcLocation2, "Location 2", 140},
                 {cdcProfile, "Codec Profile", 140}, {cdcVideo, "Max Video Quality", 120}};
  pvgExceptions->SetColumnsCount(5);
  // Moves the tags to 100 to 104 before the final ones are given, so that at no point in the next
  // loop do two columns carry the same tag.
  for (int i = 0; i < 5; ++i) pvgExceptions->Columns()->AllItems(i)->SetTag(100 + i);
  for (int i = 0; i < 5; ++i) {
    auto* c = pvgExceptions->Columns()->AllItems(i);
    c->SetTag(columns[i].tag);
    c->SetHeaderCaption(QLatin1String(columns[i].caption));
    c->SetWidth(columns[i].width);
  }
  cbCellEditor = new QComboBox(pvgExceptions->viewport());
  cbCellEditor->setObjectName(QStringLiteral("cbCellEditor"));
  cbCellEditor->hide();
  pvgExceptions->SetOptionOn(VelmGrid::pvgEditing, true);
  // The grid gets a plain pointer while FMediator keeps ownership, so the destructor has to take
  // the pointer back.
  pvgExceptions->SetMediator(FMediator.get());
  // The error list depends on the current row, so moving to another cell refills it.
  pvgExceptions->OnCurrentCellChanged = [this](TVedavoGrid*) { ShowErrors(); };
  v->addWidget(pvgExceptions, 1);
  // The errors of the exception in the current row when it has any, else the list-wide ones; every
  // one of them is of level error.
  lbErrors = new VelmGrid::TErrorList(this);
  lbErrors->setObjectName(QStringLiteral("lbErrors"));
  lbErrors->setFixedHeight(60);
  if (TGlyphsDM* glyphs = GlyphsDM()) lbErrors->SetImages(glyphs->ImageList);
  lbErrors->OnGetErrors = [this](QObject*, qtvcl::StringList& lines) {
    // Reads the current row at the time of the call. With no row, or one outside the list, e is
    // null and GetErrors is asked for the errors of the whole list.
    const int row = pvgExceptions->DataRow();
    const TSpecialCodec* e = row >= 0 && row < FLocCodecs->Exceptions()->Count() ? FLocCodecs->Exceptions()->GetItem(row) : nullptr;
    FLocCodecs->GetErrors(lines, e);
  };
  lbErrors->OnGetGlyphIndex = [](QObject*, qintptr) { return int(cgkError); };
  v->addWidget(lbErrors);
  aAdd = new QAction(QStringLiteral("Add Exception"), this);
  aAdd->setObjectName(QStringLiteral("aAdd"));
  aDelete = new QAction(QStringLiteral("Delete Exception"), this);
  aDelete->setObjectName(QStringLiteral("aDelete"));
  pvgExceptions->addAction(aAdd);
  pvgExceptions->addAction(aDelete);
  pvgExceptions->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(aAdd, &QAction::triggered, this, &TframeCodecs::AddException);
  connect(aDelete, &QAction::triggered, this, &TframeCodecs::DeleteException);
  // Wires one profile combo box to its stored id. The index is a position in CodecIds, not an id:
  // with profiles 3 and 7 CodecIds is {-1, 3, 7}, so picking the third entry stores 7. Choosing
  // the value already stored returns before DataChanged, so the window does not become modified
  // for nothing.
  auto audioChosen = [this](QComboBox* c, bool inter) {
    connect(c, &QComboBox::activated, this, [this, inter](int index) {
      if (FFilling || FReadOnly || index < 0 || index >= CodecIds.size()) return;
      std::int32_t& stored = inter ? FLocCodecs->inter_codec_pr : FLocCodecs->intra_codec_pr;
      if (stored == CodecIds[index]) return;
      stored = CodecIds[index];
      DataChanged();
    });
  };
  audioChosen(cbIntraCodec, false);
  audioChosen(cbInterCodec, true);
  // The same for the video combo boxes, where no id table is needed because the index is the enum
  // value.
  auto videoChosen = [this](QComboBox* c, bool inter) {
    connect(c, &QComboBox::activated, this, [this, inter](int index) {
      if (FFilling || FReadOnly || index < 0) return;
      TVideoQuality& stored = inter ? FLocCodecs->inter_video_quality : FLocCodecs->intra_video_quality;
      if (int(stored) == index) return;
      stored = TVideoQuality(index);
      DataChanged();
    });
  };
  videoChosen(cbIntraVideo, false);
  videoChosen(cbInterVideo, true);
}

// The grid is a child widget and is destroyed by the QWidget base, after FMediator has already
// gone with the members. Detaching here keeps the grid from holding a dangling mediator in
// between.
TframeCodecs::~TframeCodecs() { pvgExceptions->SetMediator(nullptr); }

// The grid itself stays enabled so that exceptions can still be viewed and scrolled; its cells
// refuse editing through SetCellEditType. Must be called again when the rights change.
void TframeCodecs::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  for (QWidget* w : {static_cast<QWidget*>(cbIntraCodec), static_cast<QWidget*>(cbInterCodec),
                     static_cast<QWidget*>(cbIntraVideo), static_cast<QWidget*>(cbInterVideo)})
    w->setEnabled(!readOnly);
  aAdd->setEnabled(!readOnly && HasEditRight(kRightSystemSettingsCodecs));
  aDelete->setEnabled(!readOnly && HasEditRight(kRightSystemSettingsCodecs));
}

// Starts over from the stored settings and drops any edits made in the frame. The profile list is
// borrowed, not copied, so it has to outlive the frame's use of it. If no stored settings exist,
// FLocCodecs keeps what it holds.
void TframeCodecs::Load(TCodecProfilesConfig* profiles) {
  FCodecProfiles = profiles;
  if (const TLocationCodecs* stored = GlobalLocCodecs()) FLocCodecs->Assign(*stored);
  pvgExceptions->UpdateRowCount();
  // Cleared before UpdateErrors, which passes this flag on to OnChange; the other way round a
  // reload would report the old changes.
  FCodecsChanged = false;
  FillCombos();
  UpdateErrors();
}

// Rebuilds CodecIds and the profile combo boxes together, since the choice handlers translate an
// index through CodecIds. This relies on GetProfileNames giving "Don't care" first and then the
// profiles in list order.
void TframeCodecs::FillCombos() {
  // While this is set the choice handlers store nothing, so refilling cannot overwrite the
  // settings being shown.
  FFilling = true;
  CodecIds = {-1};
  if (FCodecProfiles)
    for (int i = 0; i < FCodecProfiles->Profiles()->Count(); ++i) CodecIds << FCodecProfiles->Profiles()->GetItem(i)->codec_profile_id;
  const QStringList names = CdcProfileNames(FCodecProfiles);
  for (auto [c, id] : {std::pair{cbIntraCodec, FLocCodecs->intra_codec_pr}, std::pair{cbInterCodec, FLocCodecs->inter_codec_pr}}) {
    c->clear();
    c->addItems(names);
    // Restores the choice by id, so it survives profiles being added, removed or renamed. An id
    // that is not in CodecIds gives index -1 and an empty combo box.
    c->setCurrentIndex(CodecIds.indexOf(id));
  }
  cbIntraVideo->setCurrentIndex(int(FLocCodecs->intra_video_quality));
  cbInterVideo->setCurrentIndex(int(FLocCodecs->inter_video_quality));
  FFilling = false;
}

// Queues the settings in the caller's transaction; the caller commits. The change flag is cleared
// here already, before the commit, so a caller whose commit fails must mark itself modified again.
void TframeCodecs::Save(const TransactionDescription& transaction) {
  // Closes an open cell editor first, so that its value is in FLocCodecs when the object is
  // queued.
  pvgExceptions->HideEditor();
  CallRoutingModule().QueueForUpdate(transaction, {FLocCodecs.get()});
  FCodecsChanged = false;
  UpdateErrors();
}

// To be called after the borrowed profile list changes: CodecIds and the names in the combo boxes
// are rebuilt, and the repaint fetches the profile names in the grid anew by id.
void TframeCodecs::CodecProfilesChanged() {
  FillCombos();
  pvgExceptions->viewport()->update();
}

// An open editor may be offering locations that are gone, so the edit is dropped before the
// exceptions are adjusted to the new location list. The errors are then worked out again, because
// the rows may have changed.
void TframeCodecs::LocationsChanged() {
  pvgExceptions->CancelEdit();
  FLocCodecs->FixPhantomLocations();
  UpdateErrors();
}

// Reports the result of the last CheckErrors run and does not check anew, so code that alters
// FLocCodecs has to go through UpdateErrors before relying on it.
bool TframeCodecs::HasErrors() const { return FLocCodecs->Exceptions()->GlobalError().HasErrors(); }

void TframeCodecs::DataChanged() {
  FCodecsChanged = true;
  UpdateErrors();
}

void TframeCodecs::AddException() {
  if (FReadOnly) return;
  // The limit is tested before an object is created: with 256 exceptions present the user gets the
  // message and nothing changes.
  if (FLocCodecs->Exceptions()->Count() >= kMaxCodecExceptions) {
    ShowErrorDlg(QStringLiteral("You can not have more then %1 codec exceptions").arg(kMaxCodecExceptions));
    return;
  }
  auto* e = static_cast<TSpecialCodec*>(TSpecialCodec_Base::CreateInstance(FLocCodecs.get()));
  // The list takes over the new exception when Add succeeds. On a negative result it did not, so
  // the object has to be deleted here.
  if (FLocCodecs->Exceptions()->Add(e) < 0) {
    delete e;
    return;
  }
  // The grid must know the new row before it can be sent to it. The cursor lands on Location 1,
  // the first field to fill in.
  pvgExceptions->UpdateRowCount();
  pvgExceptions->GoToDataCell(cdcLocation1, e, false);
  DataChanged();
}

void TframeCodecs::DeleteException() {
  if (FReadOnly) return;
  const int row = pvgExceptions->DataRow();
  if (row < 0 || row >= FLocCodecs->Exceptions()->Count()) return;
  // The edit is cancelled before the deletion, while its row object still exists; an editor left
  // open could write into a deleted exception.
  pvgExceptions->CancelEdit();
  FLocCodecs->Exceptions()->Delete(row);
  pvgExceptions->UpdateRowCount();
  DataChanged();
}

void TframeCodecs::ShowErrors() {
  lbErrors->UpdateList();
}

// The order matters: CheckErrors brings the results up to date, then the error list and the grid
// show them, and OnChange comes last because the window asks HasErrors in it to decide about the
// Apply button. OnChange may be empty, as it is during the window's destruction.
void TframeCodecs::UpdateErrors() {
  FLocCodecs->CheckErrors(nullptr);
  ShowErrors();
  pvgExceptions->viewport()->update();
  if (OnChange) OnChange(FCodecsChanged);
}

// Finds where the location settings use a profile and returns that place as text, empty when there
// is none. The control to focus comes back through the reference, or null. The null third argument
// leaves ITSPs out of this search; DeleteProfile asks about them separately.
QString TframeCodecs::LocateUsedProfileWithID(int id, QWidget*& control) {
  control = nullptr;
  const QString use = CodecProfileUse(id, *FLocCodecs, nullptr);
  // The choice is made by comparing the texts that CodecProfileUse returns, so these literals must
  // stay identical to its own. A text that matches none of them is still returned, with a null
  // control.
  if (use == QLatin1String("exceptions list")) {
    // Runs from the end, so with several exceptions using the profile the grid goes to the last
    // one.
    for (int i = FLocCodecs->Exceptions()->Count() - 1; i >= 0; --i)
      if (TSpecialCodec* e = FLocCodecs->Exceptions()->GetItem(i); e->codec_profile_id == id) {
        pvgExceptions->GoToDataCell(cdcProfile, e, false);
        break;
      }
    control = pvgExceptions;
  } else if (use == QLatin1String("codec for different locations")) {
    control = cbInterCodec;
  } else if (use == QLatin1String("codec for same location")) {
    control = cbIntraCodec;
  }
  return use;
}

// ---- the codec profile editor --------------------------------------------------------------------------

namespace {

constexpr int kCodecHeaderRole = Qt::UserRole + 1;
constexpr int kCodecIndent = 10;

// "Selected Codecs": a group's header bold at the left edge, its codecs indented.
class TSelectedCodecDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  // The base call fills the option from the item first; font and rectangle are changed afterwards,
  // as it would otherwise overwrite them. A codec's left edge moves 10 pixels to the right, its
  // right edge stays.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(kCodecHeaderRole).toBool()) option->font.setBold(true);
    else option->rect.adjust(kCodecIndent, 0, 0, 0);
  }
};

constexpr const char* kCodecListFormat = "application/x-velm-codec-list";

// One of the editor's two lists: what it gives to a drag names the list it came from.
class TCodecList : public QListWidget {
public:
  using QListWidget::QListWidget;

protected:
  // The name is read when a drag starts, so setting the object name after construction is fine,
  // but both lists need distinct names for the drop check to work.
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
    QMimeData* m = QListWidget::mimeData(items);
    if (m) m->setData(QLatin1String(kCodecListFormat), objectName().toUtf8());
    return m;
  }
};

// Takes drops on a list only from the other list, and runs the list's action for them.
class TCodecDropTarget : public QObject {
public:
  // The list is the QObject parent and so owns this helper, which is why the callers can drop the
  // result of new. The filter sits on the viewport because a scroll area receives its drag events
  // there.
  TCodecDropTarget(QListWidget* list, QListWidget* from, std::function<void()> action)
      : QObject(list), FFrom(from), FAction(std::move(action)) {
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    list->viewport()->installEventFilter(this);
  }

protected:
  // Compares the name carried by the drag with the expected source. Dragging from lbAvailable to
  // lbSelected matches and runs AddSelected; dragging within lbSelected carries "lbSelected", does
  // not match and is refused.
  bool FromOtherList(const QDropEvent* d) const {
    const QMimeData* m = d->mimeData();
    return m && m->data(QLatin1String(kCodecListFormat)) == FFrom->objectName().toUtf8();
  }
  // Returning true for the three drag events keeps them from the list's own handling, which would
  // insert copies of the dragged items next to the model's rows. Other events pass through
  // untouched.
  bool eventFilter(QObject* watched, QEvent* e) override {
    (void)watched;
    switch (e->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* d = static_cast<QDropEvent*>(e);
        if (FromOtherList(d)) {
          d->setDropAction(Qt::CopyAction);
          d->accept();
        } else {
          d->ignore();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        if (!FromOtherList(d)) {
          d->ignore();
          return true;
        }
        // A copy: the source list keeps its items, both lists are filled again by the action.
        d->setDropAction(Qt::CopyAction);
        d->accept();
        FAction();
        return true;
      }
      default: return false;
    }
  }

private:
  QListWidget* FFrom;
  std::function<void()> FAction;
};

}  // namespace

TfrmCodecProfileEdit::TfrmCodecProfileEdit(QWidget* parent, TCodecProfilesConfig* profiles, TCodecProfile* profile)
    : TVelmDialog(parent), FProfiles(profiles), FProfile(profile) {
  // Edits a working copy: SelectedCodecs is filled from the profile at the end of the constructor,
  // and the profile itself is not written before Accept. Both pointers stay with the caller and
  // must outlive the dialog.
  setObjectName(QStringLiteral("TfrmCodecProfileEdit"));
  setWindowTitle(QStringLiteral("Codec Profile Editor"));
  auto* v = new QVBoxLayout(this);
  auto* nameRow = new QFormLayout;
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  edName->setMaxLength(32);
  nameRow->addRow(QStringLiteral("Profile"), edName);
  v->addLayout(nameRow);
  auto* lists = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Available Codecs"), this));
  lbAvailable = new TCodecList(this);
  lbAvailable->setObjectName(QStringLiteral("lbAvailable"));
  lbAvailable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  left->addWidget(lbAvailable);
  auto* mid = new QVBoxLayout;
  btAdd = new QPushButton(QStringLiteral("&Add >>"), this);
  btAdd->setObjectName(QStringLiteral("btAdd"));
  btRemove = new QPushButton(QStringLiteral("<< &Remove"), this);
  btRemove->setObjectName(QStringLiteral("btRemove"));
  btUp = new QPushButton(QStringLiteral("Move &Up"), this);
  btUp->setObjectName(QStringLiteral("btUp"));
  btDown = new QPushButton(QStringLiteral("Move &Down"), this);
  btDown->setObjectName(QStringLiteral("btDown"));
  mid->addStretch(1);
  for (QPushButton* b : {btAdd, btRemove, btUp, btDown}) mid->addWidget(b);
  mid->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("Selected Codecs"), this));
  lbSelected = new TCodecList(this);
  lbSelected->setObjectName(QStringLiteral("lbSelected"));
  right->addWidget(lbSelected);
  lists->addLayout(left, 1);
  lists->addLayout(mid);
  lists->addLayout(right, 1);
  v->addLayout(lists, 1);
  auto* bottom = new QHBoxLayout;
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  bottom->addStretch(1);
  bottom->addWidget(btOK);
  bottom->addWidget(btCancel);
  v->addLayout(bottom);
  aAdd = new QAction(QStringLiteral("&Add >>"), this);
  aRemove = new QAction(QStringLiteral("<< &Remove"), this);
  connect(aAdd, &QAction::triggered, this, &TfrmCodecProfileEdit::AddSelected);
  connect(aRemove, &QAction::triggered, this, &TfrmCodecProfileEdit::RemoveSelected);
  // The buttons trigger the actions and do no work of their own, so the buttons and the UI tests,
  // which use the actions, take the same path.
  connect(btAdd, &QPushButton::clicked, aAdd, &QAction::trigger);
  connect(btRemove, &QPushButton::clicked, aRemove, &QAction::trigger);
  connect(btUp, &QPushButton::clicked, this, &TfrmCodecProfileEdit::MoveUp);
  connect(btDown, &QPushButton::clicked, this, &TfrmCodecProfileEdit::MoveDown);
  lbSelected->setItemDelegate(new TSelectedCodecDelegate(lbSelected));
  for (QListWidget* l : {lbAvailable, lbSelected}) {
    l->setDragEnabled(true);
    l->setDragDropMode(QAbstractItemView::DragDrop);
    l->setDefaultDropAction(Qt::CopyAction);
  }
  // Both targets find the codecs to move from the source list's own selection or current row, not
  // from the dropped data.
  new TCodecDropTarget(lbSelected, lbAvailable, [this] { AddSelected(); });
  new TCodecDropTarget(lbAvailable, lbSelected, [this] { RemoveSelected(); });
  connect(lbAvailable, &QListWidget::itemDoubleClicked, this, &TfrmCodecProfileEdit::AddSelected);
  connect(lbSelected, &QListWidget::itemDoubleClicked, this, &TfrmCodecProfileEdit::RemoveSelected);
  connect(lbAvailable, &QListWidget::itemSelectionChanged, this, &TfrmCodecProfileEdit::UpdateButtons);
  connect(lbSelected, &QListWidget::currentRowChanged, this, &TfrmCodecProfileEdit::UpdateButtons);
  // The dialog closes with Accepted only when the check passes; after a refusal it stays open with
  // the input kept.
  connect(btOK, &QPushButton::clicked, this, [this] {
    if (Accept()) accept();
  });
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(520, 340);
  SelectedCodecs.FromProfile(*profile);
  edName->setText(profile->name);
  RefreshLists();
  edName->setFocus();
}

// Rebuilds both lists from SelectedCodecs. Afterwards list rows and the results of Rows() and
// Available() correspond by position, and the other methods depend on that, so a change to
// SelectedCodecs has to be followed by this call.
void TfrmCodecProfileEdit::RefreshLists() {
  const int keep = lbSelected->currentRow();
  lbSelected->clear();
  for (const TSortedCodecList::TRow& r : SelectedCodecs.Rows()) {
    auto* item = new QListWidgetItem(r.Text, lbSelected);
    item->setData(kCodecHeaderRole, r.Header);
    // Dragging starts only from a codec.
    if (r.Header) item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
  }
  lbAvailable->clear();
  for (const TSortedCodec& c : SelectedCodecs.Available()) lbAvailable->addItem(c.AsString());
  // Keeps the cursor at the same place, or on the last row if the list has shrunk: with row 4 of
  // five current and one row removed, qMin(4, 3) selects row 3.
  if (keep >= 0) lbSelected->setCurrentRow(qMin(keep, lbSelected->count() - 1));
  UpdateButtons();
}

// Add depends on the selection of the left list, which allows several rows, while the other three
// depend on the current row of the right list. A group header cannot be removed, so Remove stays
// off there.
void TfrmCodecProfileEdit::UpdateButtons() {
  const int row = lbSelected->currentRow();
  const std::vector<TSortedCodecList::TRow> rows = SelectedCodecs.Rows();
  const bool codec = row >= 0 && row < int(rows.size()) && !rows[std::size_t(row)].Header;
  btAdd->setEnabled(!lbAvailable->selectedItems().isEmpty());
  btRemove->setEnabled(codec);
  btUp->setEnabled(SelectedCodecs.CanMoveUp(row));
  btDown->setEnabled(SelectedCodecs.CanMoveDown(row));
}

void TfrmCodecProfileEdit::AddSelected() {
  // Taken once before the first Add. The list widget is not refilled until the loop ends, so this
  // copy keeps row i matched to codec i: with rows 1 and 3 selected, exactly entries 1 and 3 are
  // added whatever Add does to the available set.
  const std::vector<TSortedCodec> available = SelectedCodecs.Available();
  for (int i = 0; i < lbAvailable->count(); ++i)
    if (lbAvailable->item(i)->isSelected() && i < int(available.size())) SelectedCodecs.Add(available[std::size_t(i)]);
  RefreshLists();
}

// Also reached by double click and by a drop, where the button's enabled state does not protect
// it, so the row is tested here again.
void TfrmCodecProfileEdit::RemoveSelected() {
  const int row = lbSelected->currentRow();
  const std::vector<TSortedCodecList::TRow> rows = SelectedCodecs.Rows();
  if (row < 0 || row >= int(rows.size()) || rows[std::size_t(row)].Header) return;
  // Headers take up rows in the list widget, so the row number is not the number Remove expects;
  // the row carries its own Index for that.
  SelectedCodecs.Remove(rows[std::size_t(row)].Index);
  RefreshLists();
}

// MoveUp returns the codec's new row, headers counted in, or a negative number if nothing moved.
// RefreshLists restores the old row number, so the cursor is set afterwards to follow the moved
// codec.
void TfrmCodecProfileEdit::MoveUp() {
  const int to = SelectedCodecs.MoveUp(lbSelected->currentRow());
  if (to < 0) return;
  RefreshLists();
  lbSelected->setCurrentRow(to);
}

void TfrmCodecProfileEdit::MoveDown() {
  const int to = SelectedCodecs.MoveDown(lbSelected->currentRow());
  if (to < 0) return;
  RefreshLists();
  lbSelected->setCurrentRow(to);
}

// Checks the name and the codecs before touching the profile, so a refused edit leaves it as it
// was. CheckCodecProfileEdit returns the reason as text, and an empty text means accepted.
bool TfrmCodecProfileEdit::Accept() {
  const QString refused = CheckCodecProfileEdit(edName->text(), SelectedCodecs, *FProfiles, FProfile);
  if (!refused.isEmpty()) {
    ShowErrorDlg(refused);
    return false;
  }
  FProfile->name = edName->text();
  SelectedCodecs.ToProfile(*FProfile);
  return true;
}

// True means the profile has been changed. On false it is untouched, but a profile the caller
// added for this edit is still in the list and is the caller's to remove.
bool EditCodecProfile(QWidget* caller, TCodecProfilesConfig* profiles, TCodecProfile* profile) {
  TfrmCodecProfileEdit dialog(caller, profiles, profile);
  return qtvcl::DialogRunner::ExecModal(&dialog) == QDialog::Accepted;
}

// ---- the window --------------------------------------------------------------------------------------

TfrmCodecProfiles::TfrmCodecProfiles(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmCodecProfiles"));
  // All edits go to this clone, so the shared configuration stays unchanged until Apply. Without a
  // stored configuration an empty one is used, and the rest of the class relies on FProfiles being
  // non-null.
  FProfiles.reset(CallRoutingModule().Clone_codec_profiles());
  if (!FProfiles) FProfiles = std::make_unique<TCodecProfilesConfig>(nullptr);
  auto* v = new QVBoxLayout(this);
  pcCodecs = new QTabWidget(this);
  pcCodecs->setObjectName(QStringLiteral("pcCodecs"));
  v->addWidget(pcCodecs, 1);
  tsCodecProfiles = new QWidget;
  tsCodecProfiles->setObjectName(QStringLiteral("tsCodecProfiles"));
  auto* pl = new QHBoxLayout(tsCodecProfiles);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Available Codec Profiles"), tsCodecProfiles));
  lbCodecProfiles = new QListWidget(tsCodecProfiles);
  lbCodecProfiles->setObjectName(QStringLiteral("lbCodecProfiles"));
  left->addWidget(lbCodecProfiles);
  auto* buttons = new QHBoxLayout;
  btNew = new QPushButton(QStringLiteral("&New"), tsCodecProfiles);
  btNew->setObjectName(QStringLiteral("btNew"));
  btModify = new QPushButton(QStringLiteral("&Edit"), tsCodecProfiles);
  btModify->setObjectName(QStringLiteral("btModify"));
  btDelete = new QPushButton(QStringLiteral("&Delete"), tsCodecProfiles);
  btDelete->setObjectName(QStringLiteral("btDelete"));
  for (QPushButton* b : {btNew, btModify, btDelete}) buttons->addWidget(b);
  left->addLayout(buttons);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("Codecs in Profile"), tsCodecProfiles));
  lbCodecs = new QListWidget(tsCodecProfiles);
  lbCodecs->setObjectName(QStringLiteral("lbCodecs"));
  right->addWidget(lbCodecs);
  pl->addLayout(left, 1);
  pl->addLayout(right, 1);
  pcCodecs->addTab(tsCodecProfiles, QStringLiteral("Codec profiles"));
  tsCodecs = new QWidget;
  tsCodecs->setObjectName(QStringLiteral("tsCodecs"));
  auto* cl = new QVBoxLayout(tsCodecs);
  frmCodecs = new TframeCodecs(tsCodecs);
  cl->addWidget(frmCodecs);
  pcCodecs->addTab(tsCodecs, QStringLiteral("Codecs"));
  // The tab is hidden, not left out, on models without codec support, so frmCodecs exists in
  // either case and the other methods can use it without a test.
  pcCodecs->setTabVisible(1, ThisModelSupportsCodecs());
  auto* bottom = new QHBoxLayout;
  btOK = new QPushButton(QStringLiteral("&Apply"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btCancel->setProperty("cancel", true);  // Escape presses it
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  btHelp->setObjectName(QStringLiteral("btHelp"));
  bottom->addStretch(1);
  bottom->addWidget(btOK);
  bottom->addWidget(btCancel);
  bottom->addWidget(btHelp);
  v->addLayout(bottom);
  // The list's pop-up menu and keys: Ins, Enter, Del.
  auto listAction = [this](const char* name, const QString& text, const QList<QKeySequence>& keys) {
    auto* a = new QAction(text, lbCodecProfiles);
    a->setObjectName(QLatin1String(name));
    a->setShortcuts(keys);
    // The keys act only while the profile list itself has the focus. With a wider context Delete
    // or Enter could reach these actions from the exceptions grid or another control.
    a->setShortcutContext(Qt::WidgetShortcut);
    lbCodecProfiles->addAction(a);
    return a;
  };
  aNew = listAction("aNew", QStringLiteral("&New"), {QKeySequence(Qt::Key_Insert)});
  aEdit = listAction("aEdit", QStringLiteral("&Edit"), {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  aDelete = listAction("aDelete", QStringLiteral("&Delete"), {QKeySequence(Qt::Key_Delete)});
  lbCodecProfiles->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(aNew, &QAction::triggered, this, &TfrmCodecProfiles::NewProfile);
  connect(aEdit, &QAction::triggered, this, &TfrmCodecProfiles::EditProfile);
  connect(aDelete, &QAction::triggered, this, &TfrmCodecProfiles::DeleteProfile);
  connect(btNew, &QPushButton::clicked, aNew, &QAction::trigger);
  connect(btModify, &QPushButton::clicked, aEdit, &QAction::trigger);
  connect(btDelete, &QPushButton::clicked, aDelete, &QAction::trigger);
  connect(lbCodecProfiles, &QListWidget::itemDoubleClicked, this, &TfrmCodecProfiles::EditProfile);
  connect(lbCodecProfiles, &QListWidget::currentRowChanged, this, [this] {
    ShowProfileCodecs();
    UpdateButtons();
  });
  connect(btOK, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btCancel, &QPushButton::clicked, this, &TfrmCodecProfiles::CancelClick);
  // Connected before Load, whose UpdateErrors call is the first to report through it.
  frmCodecs->OnChange = [this](bool changed) { SetIsModified(changed); };
  ApplyRights();
  setAttribute(Qt::WA_DeleteOnClose);
  resize(640, 420);
  ReadFormPlacement(this, false);
  btOK->setEnabled(false);
  // The profile list is filled before the frame loads, and both show the same FProfiles object.
  RefillProfiles();
  frmCodecs->Load(FProfiles.get());
  // Registration comes last, because event() uses frmCodecs and the buttons as soon as a bus
  // message arrives.
  qtvcl::MessageBus::RegisterWindow(this);
}

// Without the right the whole profiles page is disabled, while the codecs page stays readable.
// Runs again after a new login, so it must not assume that it is the first call; callers refresh
// the buttons afterwards.
void TfrmCodecProfiles::ApplyRights() {
  FCanModify = HasEditRight(kRightCodecs);
  tsCodecProfiles->setEnabled(FCanModify);
  frmCodecs->SetReadOnly(!FCanModify);
  setWindowTitle(GetFormCaption(QStringLiteral("Codec Profiles"), FCanModify));
}

// The frame is a child and outlives this class's own members until the QWidget base deletes it.
// Clearing the callback ensures that it cannot call into a window that is half destroyed.
TfrmCodecProfiles::~TfrmCodecProfiles() {
  frmCodecs->OnChange = nullptr;
}

// Maps the list row to the profile at the same index, which holds because RefillProfiles adds the
// names in list order. Null means that no row is current.
TCodecProfile* TfrmCodecProfiles::Selected() const {
  const int i = lbCodecProfiles->currentRow();
  return i >= 0 && i < FProfiles->Profiles()->Count() ? FProfiles->Profiles()->GetItem(i) : nullptr;
}

void TfrmCodecProfiles::RefillProfiles() {
  int keep = lbCodecProfiles->currentRow();
  lbCodecProfiles->clear();
  for (int i = 0; i < FProfiles->Profiles()->Count(); ++i) lbCodecProfiles->addItem(FProfiles->Profiles()->GetItem(i)->name);
  // Keeps the row if it still exists, otherwise takes the first one. After deleting row 2 of
  // three, two rows are left, 2 is out of range and row 0 becomes current; an empty list gives -1.
  if (keep < 0 || keep >= lbCodecProfiles->count()) keep = lbCodecProfiles->count() > 0 ? 0 : -1;
  lbCodecProfiles->setCurrentRow(keep);
  // Called directly because with an empty list setting row -1 changes nothing and sends no signal,
  // and the codec list and the buttons would keep their old state.
  ShowProfileCodecs();
  UpdateButtons();
}

// Goes through TSortedCodecList, so the codecs appear in the order of its Items, here without the
// group headers that the editor shows.
void TfrmCodecProfiles::ShowProfileCodecs() {
  lbCodecs->clear();
  if (TCodecProfile* p = Selected()) {
    TSortedCodecList l;
    l.FromProfile(*p);
    for (const TSortedCodec& c : l.Items) lbCodecs->addItem(c.AsString());
  }
}

// Profiles marked read_only can be looked at but neither edited nor deleted. The actions are
// switched along with the buttons because keys and the pop-up menu reach them directly.
void TfrmCodecProfiles::UpdateButtons() {
  const TCodecProfile* p = Selected();
  const bool editable = FCanModify && p && !p->read_only;
  for (QAction* a : {aEdit, aDelete}) a->setEnabled(editable);
  btModify->setEnabled(editable);
  btDelete->setEnabled(editable);
  aNew->setEnabled(FCanModify);
  btNew->setEnabled(FCanModify);
}

void TfrmCodecProfiles::SetIsModified(bool modified) {
  // The frame reports its own state only: edited profiles keep the window modified.
  modified = modified || FProfilesModified;
  // Apply needs a change, the right and an error-free exceptions list, so a window can be modified
  // and still not be applicable.
  btOK->setEnabled(modified && FCanModify && !frmCodecs->HasErrors());
  // The caption follows what the button will do: CancelClick discards changes in a modified window
  // and closes an unmodified one. It is set only when the state flips.
  if (modified != FIsModified) btCancel->setText(modified ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  FIsModified = modified;
}

// The profile joins the list before the editor opens, because the editor works on an object inside
// the configuration. If the editor is cancelled it is taken out again, so a cancelled attempt
// leaves no trace and does not mark the window modified.
void TfrmCodecProfiles::NewProfile() {
  if (!FCanModify) return;
  TCodecProfile* p = nullptr;
  try {
    p = FProfiles->AddProfile();
  } catch (const EKDBError& e) {
    // The list is full: its own message, nothing added.
    ShowErrorDlg(e.Message());
    return;
  }
  if (!p) return;
  if (EditCodecProfile(this, FProfiles.get(), p)) {
    FProfilesModified = true;
    SetIsModified(true);
  } else {
    FProfiles->Profiles()->Delete(FProfiles->Profiles()->IndexOf(p));
  }
  // Runs after a cancelled edit as well, so that combo boxes and list match the configuration in
  // both cases.
  frmCodecs->CodecProfilesChanged();
  RefillProfiles();
}

void TfrmCodecProfiles::EditProfile() {
  TCodecProfile* p = Selected();
  // The double click is connected straight to this method, past the action's enabled state, so the
  // right and the read_only mark are checked here too.
  if (!FCanModify || !p || p->read_only) return;
  if (!EditCodecProfile(this, FProfiles.get(), p)) return;
  FProfilesModified = true;
  SetIsModified(true);
  frmCodecs->CodecProfilesChanged();
  RefillProfiles();
}

// Runs through two checks for use and then a confirmation, and removes the profile only when all
// are passed. The checks look at the frame's unsaved settings, so a profile chosen a moment ago
// and not yet applied already counts as used.
void TfrmCodecProfiles::DeleteProfile() {
  TCodecProfile* p = Selected();
  if (!FCanModify || !p || p->read_only) return;
  QWidget* control = nullptr;
  const QString use = frmCodecs->LocateUsedProfileWithID(p->codec_profile_id, control);
  if (!use.isEmpty()) {
    if (ShowQuestionDlg(QStringLiteral("You can't delete profile used by %1.\r\nDo you wish to proceed to the %1?").arg(use)) == mrYes) {
      // The page must be shown before the focus is set, as a control on a hidden tab cannot take
      // it.
      pcCodecs->setCurrentWidget(tsCodecs);
      if (control) control->setFocus();
    }
    return;
  }
  // SIP servers and ITSPs refer to profiles by id: a profile in use by one stays.
  const QString itspUse = CodecProfileUse(p->codec_profile_id, frmCodecs->LocCodecs(), GlobalITSP());
  if (!itspUse.isEmpty()) {
    ShowErrorDlg(QStringLiteral("You can't delete profile used by %1.").arg(itspUse));
    return;
  }
  if (ShowQuestionDlg(QStringLiteral("Are you sure you want to delete the %1?").arg(QStringLiteral("Profile"))) != mrYes) return;
  // The row number serves as the list index. From here on p points to a removed profile and must
  // not be used.
  FProfiles->Profiles()->Delete(lbCodecProfiles->currentRow());
  FProfilesModified = true;
  SetIsModified(true);
  frmCodecs->CodecProfilesChanged();
  RefillProfiles();
}

bool TfrmCodecProfiles::Apply() {
  // An open cell edit is stored first and checked with the rest.
  frmCodecs->pvgExceptions->HideEditor();
  // Tested after HideEditor, because storing the open edit runs the error check and can bring up a
  // new error.
  if (!FCanModify || frmCodecs->HasErrors()) return false;
  try {
    // Profiles and location settings go into one transaction, since the settings refer to profiles
    // by id and should not be saved without them.
    TransactionDescription t = StartTransaction();
    CallRoutingModule().QueueForUpdate(t, {FProfiles.get()});
    frmCodecs->Save(t);
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    // Save has cleared the frame's change flag before the commit, so the modified state is set by
    // hand to let the user try again. FProfilesModified was not cleared yet and keeps its value.
    SetIsModified(true);
    return false;
  }
  FProfilesModified = false;
  SetIsModified(false);
  return true;
}

// Acts as Close in an unmodified window. In a modified one it goes back to the stored data after a
// confirmation and leaves the window open.
void TfrmCodecProfiles::CancelClick() {
  if (!FIsModified) {
    close();
    return;
  }
  if (!DiscardConfirmed()) return;
  // Assigns into the existing object and does not replace it, so the pointer that the frame
  // borrowed stays valid.
  if (const TCodecProfilesConfig* stored = GlobalCodecProfiles()) FProfiles->Assign(*stored);
  // Must precede Load: the frame reports "unchanged" through OnChange there, and SetIsModified
  // would turn that into modified again while this flag is set.
  FProfilesModified = false;
  RefillProfiles();
  frmCodecs->Load(FProfiles.get());
  SetIsModified(false);
}

void TfrmCodecProfiles::closeEvent(QCloseEvent* e) {
  // Stores an open cell edit first. That marks the window modified through OnChange, so the
  // question below also covers a value still in the editor.
  frmCodecs->pvgExceptions->HideEditor();
  if (FIsModified && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

// Bus messages count as handled even if their number is not one of these; all other events go to
// QWidget.
bool TfrmCodecProfiles::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
    case VELM_LOCATIONS_CHANGED: frmCodecs->LocationsChanged(); break;
    case VELM_ADMIN_RELOGIN:
      ApplyRights();
      UpdateButtons();
      // Passes the unchanged state once more so that the Apply button is worked out again with the
      // new rights.
      SetIsModified(FIsModified);
      break;
    default: break;
  }
  return true;
}

// ---- the UI-test wrappers ------------------------------------------------------------------------------

namespace {

// Column names for the table commands. With the entry that the callers put in front, positions 0
// to 3 line up with the tags cdcError to cdcProfile; the video column has no name here.
const QStringList kCodecExceptionColumns = {QStringLiteral("Location1"), QStringLiteral("Location2"), QStringLiteral("CodecProfiles")};

class TUTCCodecsWrapper : public TUTCFormWrapper {
public:
  explicit TUTCCodecsWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmCodecProfiles>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCCodecsWrapper(control); }
  int UTCCommand() override {
    // F comes from UTCCast and is tested at the start of each command method, so a failed cast
    // answers with an error value and is not dereferenced.
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(F->btOK);
    if (c == QLatin1String("Close")) return SimpleButton(F->btCancel);
    if (c == QLatin1String("CodecsPage")) {
      F->pcCodecs->setCurrentWidget(F->tsCodecs);
      return 0;
    }
    if (c == QLatin1String("CodecProfilePage")) {
      F->pcCodecs->setCurrentWidget(F->tsCodecProfiles);
      return 0;
    }
    // Plain "New" and "Delete" act on the codec exceptions. The commands for profiles carry
    // "CodecProfiles" in their names.
    if (c == QLatin1String("New")) return SimpleAction(F->frmCodecs->aAdd);
    if (c == QLatin1String("Delete")) return SimpleAction(F->frmCodecs->aDelete);
    if (c == QLatin1String("NewCodecProfiles")) return ModalButton(F->btNew, QStringLiteral("TfrmCodecProfileEdit"));
    if (c == QLatin1String("EditCodecProfiles")) return ModalButton(F->btModify, QStringLiteral("TfrmCodecProfileEdit"));
    if (c == QLatin1String("DeleteCodecProfiles")) return SimpleAction(F->aDelete);
    return -1;  // the window's own names only
  }
  bool UTCSet() override {
    if (!F) return false;
    const QString n = CmdName();
    if (n == QLatin1String("InterCodec") || n == QLatin1String("IntraCodec")) {
      // The profile is found without regard to case; the choice handler runs once more after it.
      QComboBox* c = n == QLatin1String("InterCodec") ? F->frmCodecs->cbInterCodec : F->frmCodecs->cbIntraCodec;
      const bool readBack = SetText(c, P2());
      // Setting the text by program does not emit activated, so the signal is sent here to make
      // the frame store the choice. With index -1 there is nothing to store and it is left out.
      if (c->currentIndex() >= 0) Q_EMIT c->activated(c->currentIndex());
      return readBack;
    }
    if (n == QLatin1String("AvailableCodecProfiles")) {
      F->lbCodecProfiles->setFocus();
      const auto found = F->lbCodecProfiles->findItems(P2(), Qt::MatchExactly);
      if (found.isEmpty()) return false;
      F->lbCodecProfiles->setCurrentItem(found.first());
      return true;
    }
    if (n == QLatin1String("CodecsInProfile")) {
      F->lbCodecs->setFocus();
      const auto found = F->lbCodecs->findItems(P2(), Qt::MatchExactly);
      if (found.isEmpty()) return false;
      // Keeps lbCodecs from announcing the new current row, so selecting a codec for a test sets
      // off no handlers.
      QSignalBlocker block(F->lbCodecs);
      F->lbCodecs->setCurrentItem(found.first());
      return true;
    }
    return false;
  }
  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    const QString n = CmdName();
    if (n == QLatin1String("InterCodec")) return F->frmCodecs->cbInterCodec->currentText();
    if (n == QLatin1String("IntraCodec")) return F->frmCodecs->cbIntraCodec->currentText();
    if (n == QLatin1String("AvailableCodecProfiles") || n == QLatin1String("CodecsInProfile")) return QString();
    return QStringLiteral("Error!!!");
  }
  bool UTCTableFind() override {
    return F && DoPvTableFind(F->frmCodecs->pvgExceptions, QStringList{QString()} + kCodecExceptionColumns);
  }
  bool UTCTableSet() override {
    return F && DoPvTableSet(F->frmCodecs->pvgExceptions, QStringList{QString()} + kCodecExceptionColumns);
  }

private:
  TfrmCodecProfiles* F;
};

class TUTCEditCodecsWrapper : public TUTCFormWrapper {
public:
  explicit TUTCEditCodecsWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmCodecProfileEdit>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCEditCodecsWrapper(control); }
  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("OK")) return SimpleButton(F->btOK);
    if (c == QLatin1String("Cancel")) return SimpleButton(F->btCancel);
    if (c == QLatin1String("Add")) return SimpleAction(F->aAdd);
    if (c == QLatin1String("Remove")) return SimpleAction(F->aRemove);
    return -1;  // the window's own names only
  }
  // The list texts are compared trimmed, but P2 is taken as it comes. A match becomes both the
  // current row and the sole selected one, because AddSelected works from the selection and
  // RemoveSelected from the current row.
  bool UTCSet() override {
    if (!F) return false;
    const QString n = CmdName();
    if (n == QLatin1String("Profile")) return SetText(F->edName, P2());
    QListWidget* list = n == QLatin1String("AvailableCodecs") ? F->lbAvailable
                        : n == QLatin1String("SelectedCodecs") ? F->lbSelected
                                                                : nullptr;
    if (!list) return false;
    list->setFocus();
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().trimmed() == P2()) {
        list->clearSelection();
        list->setCurrentRow(i);
        list->item(i)->setSelected(true);
        return true;
      }
    return false;
  }

private:
  TfrmCodecProfileEdit* F;
};

}  // namespace

// Needed once before the window is opened by name or driven by a UI test. The factory ignores the
// widget it is given, and the window frees itself through WA_DeleteOnClose. The wrappers are tied
// to the classes' meta objects.
void RegisterCodecProfiles() {
  TWindowRegistry::Register(QStringLiteral("TfrmCodecProfiles"), [](QWidget*) { return new TfrmCodecProfiles; });
  RegisterFormWrapper(&TfrmCodecProfiles::staticMetaObject, &TUTCCodecsWrapper::Create);
  RegisterFormWrapper(&TfrmCodecProfileEdit::staticMetaObject, &TUTCEditCodecsWrapper::Create);
}
