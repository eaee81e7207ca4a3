/*
 * Supplies small building blocks for forms: an icon for an error level, list lines made from error
 * texts, a hidden timeout box and a link-style label.
 */
#include "forms/cluster/ClusterCommon.h"

#include "common/AdminGlyphs.h"
#include "common/ErrorProneObject.h"
#include "grid/DisplayControls.h"
#include "qtvcl/StringList.h"

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPalette>
#include <QPixmap>
#include <QSpinBox>

namespace VelmCluster {

QIcon LevelIcon(int level) {
  const TCommonGlyphKind kind = ErrorLevelGlyph(TErrorLevel(level));
  // A level without a glyph gives a null icon, so its line shows text only.
  if (kind == cgkNoGlyph) return QIcon();
  QImage glyph;
  GetCommonGlyph(kind, glyph);
  return QIcon(QPixmap::fromImage(glyph));
}

void AddErrorLines(QListWidget* list, const qtvcl::StringList& lines) {
  for (int i = 0; i < lines.Count(); ++i) {
    // The objects in the list must be TUserInputError pointers or null, as the cast checks
    // nothing; null counts as elError.
    const auto* e = reinterpret_cast<const TUserInputError*>(lines.Objects(i));
    list->addItem(new QListWidgetItem(LevelIcon(e ? e->Level() : elError), lines.Strings(i)));
  }
}

QSpinBox* NewTimeoutSpin(QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QStringLiteral("seTimeout"));
  spin->setRange(10, 120);
  // Starts hidden, so the caller has to show it when it is needed.
  spin->hide();
  return spin;
}

VelmGrid::THyperStaticText* NewLink(const QString& text, const char* name, QWidget* parent) {
  auto* link = new VelmGrid::THyperStaticText(parent);
  link->setObjectName(QLatin1String(name));
  link->setText(text);
  link->setCursor(Qt::PointingHandCursor);
  link->setFocusPolicy(Qt::TabFocus);
  QPalette colours = link->palette();
  colours.setColor(QPalette::WindowText, colours.color(QPalette::Link));
  link->setPalette(colours);
  // The hover font gets the same link colour as the palette, so the text keeps its colour under
  // the mouse.
  VelmGrid::TFont hover = link->HoverFont();
  hover.Color = colours.color(QPalette::Link).rgba();
  link->SetHoverFont(hover);
  link->SetLayout(VelmGrid::TTextLayout::tlCenter);
  link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  return link;
}

}  // namespace VelmCluster
