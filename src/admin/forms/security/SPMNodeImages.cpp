/*
 * Paints the 16 x 16 pictures of the policy nodes and joins a node's two pictures into one icon.
 * The shape helpers draw on the painter they are given; nodePicture and statePicture choose among
 * them by image id, and makeList calls one of these two for 0, 1, 2 and so on, so a picture's
 * place in its list is its id. Both lists are built on first use and shared from then on.
 * SPMNodePixmap takes the ids from a node, drops those without a picture and paints the rest side
 * by side, and DrawSPMNodePixmap places the result in a cell.
 */
#include "SPMNodeImages.h"

#include "SPMNodes.h"
#include "common/AdminGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <cmath>
#include <memory>

namespace SPM {

namespace spmimg {

// The shapes below carry their coordinates as literals on this 16-unit grid, so a new size here
// would crop them or leave a margin, not scale them.
constexpr int kSize = 16;
const QColor kOutline(64, 64, 64);
const QColor kLAN(40, 150, 60);    // the inner side
const QColor kWAN(40, 100, 200);   // the outer side
const QColor kService(150, 90, 170);
const QColor kVelm(90, 90, 90);

QImage blank() {
  QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  // A new QImage starts with undefined pixels, so it must be cleared before anything is painted
  // over it.
  img.fill(Qt::transparent);
  return img;
}

void pen(QPainter& p, const QColor& c, qreal width = 1) {
  p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// A screen on a stand, its top-left corner at (x, y), w wide.
void monitor(QPainter& p, const QColor& c, qreal x, qreal y, qreal w) {
  // The foot ends at y + h + 2.5, which limits w: at y = 1.5 and w = 13 the height is 9.1 and the
  // foot lies at 13.1, still inside the 16 rows.
  const qreal h = w * 0.7;
  pen(p, kOutline);
  p.setBrush(c.lighter(160));
  p.drawRect(QRectF(x + 0.5, y + 0.5, w, h));
  p.setBrush(c);
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(x + 2, y + 2, w - 2.5, h - 2.5));
  pen(p, kOutline);
  p.drawLine(QPointF(x + w / 2 + 0.5, y + h + 0.5), QPointF(x + w / 2 + 0.5, y + h + 2));
  p.drawLine(QPointF(x + w / 2 - 2, y + h + 2.5), QPointF(x + w / 2 + 3, y + h + 2.5));
}

void globe(QPainter& p, const QColor& c) {
  pen(p, kOutline);
  p.setBrush(c);
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  pen(p, Qt::white, 1);
  p.setBrush(Qt::NoBrush);
  // The narrow ellipse inside the disc gives the two curved meridians; the lines after it are the
  // equator and two parallels.
  p.drawEllipse(QRectF(5, 1.5, 6, 13));
  p.drawLine(QPointF(2, 8), QPointF(14, 8));
  p.drawLine(QPointF(3.5, 4.5), QPointF(12.5, 4.5));
  p.drawLine(QPointF(3.5, 11.5), QPointF(12.5, 11.5));
}

// Three hosts joined by lines.
void network(QPainter& p, const QColor& c) {
  // The lines come first so that the filled discs cover their ends.
  pen(p, kOutline, 1.2);
  p.drawLine(QPointF(8, 4), QPointF(3.5, 12));
  p.drawLine(QPointF(8, 4), QPointF(12.5, 12));
  p.drawLine(QPointF(3.5, 12), QPointF(12.5, 12));
  pen(p, kOutline);
  p.setBrush(c);
  for (const QPointF& at : {QPointF(8, 4), QPointF(3.5, 12), QPointF(12.5, 12)}) p.drawEllipse(at, 3, 3);
}

// A shield: closed to the outside.
void shield(QPainter& p, const QColor& c) {
  QPainterPath path;
  path.moveTo(8, 1);
  path.lineTo(14.5, 3.5);
  path.cubicTo(14.5, 10, 11, 13.5, 8, 15);
  // This curve mirrors the one before it about x = 8: 14.5 becomes 1.5 and 11 becomes 5.
  path.cubicTo(5, 13.5, 1.5, 10, 1.5, 3.5);
  path.closeSubpath();
  pen(p, kOutline);
  p.setBrush(c);
  p.drawPath(path);
  pen(p, Qt::white, 1.6);
  p.drawLine(QPointF(8, 4), QPointF(8, 12));
}

// An open ring with a gap: open to the outside.
void openRing(QPainter& p, const QColor& c) {
  pen(p, kOutline, 4.5);
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting at
  // 60 and spanning 300 degrees ends at 360, which leaves the gap between 0 and 60 degrees, at the
  // upper right.
  p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 300 * 16);
  // The coloured arc is 2 units narrower than the dark one under it, so a 1-unit outline shows on
  // either side.
  pen(p, c, 2.5);
  p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 300 * 16);
}

// A bracket pair round a bar: an address range.
void range(QPainter& p, const QColor& c) {
  // At w = 10 and y = 0.5 the monitor's foot lies at 10, just above the brackets that start at 11.
  monitor(p, c, 3, 0.5, 10);
  pen(p, kOutline, 1.4);
  p.drawLine(QPointF(1.5, 13), QPointF(14.5, 13));
  p.drawLine(QPointF(1.5, 11), QPointF(1.5, 15));
  p.drawLine(QPointF(14.5, 11), QPointF(14.5, 15));
}

// statePicture casts a number from 0 to 2 to this type, so the order has to match the order of the
// state ids.
enum TDirection { dIn, dOut, dTunnel };

// An arrow into a wall (inbound), out of a wall (outbound), or a pipe (tunnel); `large` fills the
// whole picture, otherwise it is the badge of a state picture.
void direction(QPainter& p, const QColor& c, TDirection d, bool large) {
  const qreal s = large ? 1.0 : 0.75;
  const qreal o = large ? 0 : 2;
  // Maps the 16-unit grid to the badge as well: with scale 0.75 and offset 2 the centre 8 stays at
  // 8, while 1 becomes 2.75 and 15 becomes 13.25. Pen widths are not scaled.
  auto at = [&](qreal x, qreal y) { return QPointF(o + x * s, o + y * s); };
  if (d == dTunnel) {
    pen(p, kOutline);
    p.setBrush(c);
    p.drawRect(QRectF(at(3, 4.5), at(13, 11.5)));
    p.setBrush(c.lighter(150));
    p.drawEllipse(QRectF(at(11, 4.5), at(15, 11.5)));
    p.drawEllipse(QRectF(at(1, 4.5), at(5, 11.5)));
    return;
  }
  const qreal wall = d == dIn ? 13.5 : 2.5;
  pen(p, kOutline, 2);
  p.drawLine(at(wall, 2), at(wall, 14));
  // An inbound arrow runs from 1 to 11.5 and stops short of the wall at 13.5; an outbound one
  // starts at 4.5, just past the wall at 2.5, and ends at 15.
  const qreal from = d == dIn ? 1 : 4.5, to = d == dIn ? 11.5 : 15;
  QPolygonF arrow({at(from, 6.5), at(to - 4, 6.5), at(to - 4, 3.5), at(to, 8), at(to - 4, 12.5), at(to - 4, 9.5), at(from, 9.5)});
  pen(p, kOutline);
  p.setBrush(c);
  p.drawPolygon(arrow);
}

void services(QPainter& p) {
  pen(p, kOutline);
  // Three bars, each 1.5 to the right of and 4.5 below the last: the third spans 4.5 to 15.5
  // across and 10.5 to 14.5 down.
  for (int i = 0; i < 3; ++i) {
    p.setBrush(i == 0 ? kService.lighter(140) : kService);
    p.drawRoundedRect(QRectF(1.5 + i * 1.5, 1.5 + i * 4.5, 11, 4), 1, 1);
  }
}

// A cog wheel.
void service(QPainter& p) {
  QPainterPath teeth;
  for (int i = 0; i < 8; ++i) {
    // Eight teeth at steps of 45 degrees, their centres 6 units from the middle of the picture.
    const qreal a = i * M_PI / 4;
    const QPointF c(8 + std::cos(a) * 6, 8 + std::sin(a) * 6);
    teeth.addRect(QRectF(c.x() - 1.6, c.y() - 1.6, 3.2, 3.2));
  }
  teeth.addEllipse(QPointF(8, 8), 5.5, 5.5);
  pen(p, kOutline);
  p.setBrush(kService);
  // The teeth overlap the disc. Merging them gives one outer contour; drawn as they are, the inner
  // edges would show and the odd-even fill would leave holes where shapes overlap.
  p.drawPath(teeth.simplified());
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(8, 8), 2, 2);
}

// Two opposite arrows: packets both ways.
void protocol(QPainter& p) {
  pen(p, kOutline);
  p.setBrush(kService);
  p.drawPolygon(QPolygonF({QPointF(1, 4), QPointF(10, 4), QPointF(10, 1), QPointF(15, 5.5), QPointF(10, 10), QPointF(10, 7), QPointF(1, 7)}));
  p.setBrush(kService.lighter(140));
  // The first arrow turned by 180 degrees about (8, 8): its corner (1, 4) becomes (15, 12).
  p.drawPolygon(QPolygonF({QPointF(15, 12), QPointF(6, 12), QPointF(6, 15), QPointF(1, 10.5), QPointF(6, 6), QPointF(6, 9), QPointF(15, 9)}));
}

// The telephone system itself: a box with a key pad.
void velm(QPainter& p) {
  pen(p, kOutline);
  p.setBrush(QColor(220, 220, 220));
  p.drawRoundedRect(QRectF(2.5, 0.5, 11, 15), 2, 2);
  p.setBrush(QColor(120, 200, 240));
  p.drawRect(QRectF(4.5, 2.5, 7, 3));
  p.setPen(Qt::NoPen);
  p.setBrush(kVelm);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) p.drawRect(QRectF(4.5 + c * 2.5, 7.5 + r * 2.5, 1.8, 1.8));
}

QImage nodePicture(int id) {
  QImage img = blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Rests on the order of the image ids: the WAN ids must form one run from spmnimgWAN to
  // spmnimgWANTunnel, and the second set of WAN bound ids must start at spmnimgWANInbound_2 with
  // no LAN id after it.
  const bool wan = (id >= spmnimgWAN && id <= spmnimgWANTunnel) || id >= spmnimgWANInbound_2;
  const QColor side = wan ? kWAN : kLAN;
  switch (id) {
    case spmnimgNil: break;
    case spmnimgServices: services(p); break;
    case spmnimgService: service(p); break;
    case spmnimgProtocol: protocol(p); break;
    case spmnimgLAN:
      monitor(p, kLAN, 0.5, 0.5, 10);
      monitor(p, kLAN, 5, 5, 10);
      break;
    case spmnimgWAN: globe(p, kWAN); break;
    case spmnimgLANPrivate: case spmnimgWANPrivate: shield(p, side); break;
    case spmnimgLANPublic: case spmnimgWANPublic: openRing(p, side); break;
    case spmnimgLANNetwork: case spmnimgWANNetwork: network(p, side); break;
    case spmnimgLANHostGroup: case spmnimgWANHostGroup:
      monitor(p, side.lighter(130), 0.5, 0.5, 9);
      monitor(p, side, 5.5, 4.5, 9);
      break;
    case spmnimgLANHost: case spmnimgWANHost: monitor(p, side, 1.5, 1.5, 13); break;
    case spmnimgLANIPRange: case spmnimgWANIPRange: range(p, side); break;
    case spmnimgLANInbound: case spmnimgWANInbound: case spmnimgLANInbound_2: case spmnimgWANInbound_2:
      direction(p, side, dIn, true);
      break;
    case spmnimgLANOutbound: case spmnimgWANOutbound: case spmnimgLANOutbound_2: case spmnimgWANOutbound_2:
      direction(p, side, dOut, true);
      break;
    case spmnimgLANTunnel: case spmnimgWANTunnel: case spmnimgLANTunnel_2: case spmnimgWANTunnel_2:
      direction(p, side, dTunnel, true);
      break;
    case spmnimgVelm: velm(p); break;
    // An id without a picture still yields a transparent one, so the later pictures keep their
    // places in the list.
    default: break;
  }
  return img;
}

// A state picture: a round badge of the side's colour with the bound's direction.
QImage statePicture(int id) {
  QImage img = blank();
  if (id == 0) return img;
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  if (id == 1) {  // any bound
    pen(p, kOutline);
    p.setBrush(QColor(240, 240, 240));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    direction(p, QColor(150, 150, 150), dIn, false);
    return img;
  }
  const bool wan = id >= 5;
  // Ids 2 to 4 are the LAN directions and 5 to 7 the WAN ones, both in the order of TDirection. Id
  // 6 is therefore on the WAN side, and (6 - 2) % 3 = 1 gives dOut.
  const TDirection d = TDirection((id - 2) % 3);
  const QColor side = wan ? kWAN : kLAN;
  pen(p, kOutline);
  p.setBrush(side.lighter(175));
  p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
  direction(p, side, d, false);
  return img;
}

std::unique_ptr<TImageList> makeList(int count, QImage (*picture)(int)) {
  auto list = std::make_unique<TImageList>(kSize, kSize);
  // The index is the id, so every i must add exactly one picture, the empty picture 0 included.
  for (int i = 0; i < count; ++i) list->Add(picture(i));
  return list;
}

}  // namespace spmimg

using namespace spmimg;

const TImageList& SPMNodeImages() {
  // The count makes spmnimgVelm the last id with a picture; a higher id would be dropped by
  // PairOf.
  static const std::unique_ptr<TImageList> list = makeList(spmnimgVelm + 1, nodePicture);
  return *list;
}

const TImageList& SPMNodeStateImages() {
  static const std::unique_ptr<TImageList> list = makeList(8, statePicture);
  return *list;
}

namespace spmimg {

// The pictures a node really has, where 0 stands for none; Count gives the icon's width in
// pictures.
struct TPair {
  int State = 0, Image = 0;
  int Count() const { return (State > 0 ? 1 : 0) + (Image > 0 ? 1 : 0); }
};

TPair PairOf(const TSPMNode& node) {
  TPair pair;
  const int image = node.ImageId();
  const int state = node.StateImageId();
  if (image > 0 && image < SPMNodeImages().Count()) pair.Image = image;
  // A state id can be negative, since StateImageId subtracts from an image id that may be 0, so
  // both ends of the range are checked.
  if (state > 0 && state < SPMNodeStateImages().Count()) pair.State = state;
  return pair;
}

void DrawPair(QPainter& canvas, int x, int y, const TPair& pair) {
  if (pair.State > 0) {
    SPMNodeStateImages().Draw(canvas, x, y, pair.State);
    // The node picture moves right only when a state picture was drawn, which keeps the total
    // width equal to the kSize * Count() that SPMNodePixmap allots.
    x += kSize;
  }
  if (pair.Image > 0) SPMNodeImages().Draw(canvas, x, y, pair.Image);
}

}  // namespace spmimg

QPixmap SPMNodePixmap(const TSPMNode& node) {
  const TPair pair = PairOf(node);
  if (pair.Count() == 0) return QPixmap();
  QImage img(kSize * pair.Count(), kSize, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is converted below.
    QPainter p(&img);
    DrawPair(p, 0, 0, pair);
  }
  return QPixmap::fromImage(img);
}

void DrawSPMNodePixmap(QPainter& canvas, const QRect& cell, const QPixmap& pair) {
  if (pair.isNull()) return;
  // The test is against two pictures, not the pixmap's own width: a 40-wide cell puts a 32-wide
  // pair 4 pixels in, but a 30-wide cell keeps even a single picture at its left edge.
  const int x = cell.width() > 2 * kSize ? cell.left() + (cell.width() - pair.width()) / 2 : cell.left();
  const int y = cell.height() > kSize ? cell.top() + (cell.height() - pair.height()) / 2 : cell.top();
  canvas.drawPixmap(x, y, pair);
}

}  // namespace SPM
