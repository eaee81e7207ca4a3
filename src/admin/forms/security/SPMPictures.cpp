/*
 * Paints the icons of the policy trees with QPainter at the moment they are asked for, so no image
 * files are involved. An image id is mapped to a shape and a colour, and SpmPicDraw paints that
 * pair on a transparent square. The state picture is painted separately, and the item picture
 * joins the two with the state on the left. Nothing is cached or shared between calls except the
 * colour constants, so each call returns a fresh pixmap. QPixmap needs a running GUI application.
 */
#include "forms/security/SPMPictures.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "forms/security/SPMNodes.h"

namespace SPM {

namespace {

// The colour tells which side a picture belongs to while the shape tells the kind of node. The LAN
// and WAN colours are also used by the state pictures, so changing one here changes both sets.
const QColor kSpmPicServices(0xd9, 0x82, 0x2b);
const QColor kSpmPicLAN(0x2e, 0x8b, 0x57);
const QColor kSpmPicWAN(0x2a, 0x6f, 0xbd);
const QColor kSpmPicSystem(0xc8, 0x28, 0x28);

// What to paint, independent of the side. One shape serves a LAN and a WAN node alike, and only
// the colour passed with it differs.
enum class SpmPicShape { None, Services, Service, Protocol, Side, Private, Public, Network, HostGroup, Host, IPRange, Inbound, Outbound, Tunnel, Star };

QPixmap SpmPicBlank() {
  QPixmap p(kSPMPictureSize, kSPMPictureSize);
  // A new pixmap has undefined contents, so it must be filled before anything is painted over it.
  p.fill(Qt::transparent);
  return p;
}

// Draws a shaft and two barbs at its end with the painter's current pen. From (2, 5) to (14, 5)
// the direction d is (1, 0) and its normal n is (0, 1), so the barbs end at (10.5, 8) and (10.5,
// 2). The lower bound of 1.0 on the length keeps two equal points from dividing by zero.
void SpmPicArrow(QPainter& g, QPointF from, QPointF to) {
  g.drawLine(from, to);
  const QPointF d = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
  const QPointF n(-d.y(), d.x());
  g.drawLine(to, to - d * 3.5 + n * 3);
  g.drawLine(to, to - d * 3.5 - n * 3);
}

void SpmPicMonitor(QPainter& g, const QRectF& r, const QColor& c) {
  g.setPen(QPen(c.darker(140), 1));
  g.setBrush(c.lighter(150));
  g.drawRect(r);
  g.drawLine(QPointF(r.center().x(), r.bottom()), QPointF(r.center().x(), r.bottom() + 2));
  g.drawLine(QPointF(r.center().x() - 2.5, r.bottom() + 2), QPointF(r.center().x() + 2.5, r.bottom() + 2));
}

// The coordinates below are written for a 16 by 16 square and do not scale, so a different
// kSPMPictureSize would need the shapes redrawn.
QPixmap SpmPicDraw(SpmPicShape shape, const QColor& c) {
  QPixmap p = SpmPicBlank();
  if (shape == SpmPicShape::None) return p;
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const QPen outline(c.darker(150), 1);
  switch (shape) {
    case SpmPicShape::Services: {
      // A cog.
      g.setPen(outline);
      g.setBrush(c);
      // Eight teeth, 45 degrees apart. Moving the origin to (8, 8) first makes the rotation turn
      // about the centre, and save/restore keeps one tooth's rotation from adding to the next. The
      // tooth for k = 2 is turned by 90 degrees and ends at x = 15.5. The disc is painted
      // afterwards and covers the inner ends of the teeth.
      for (int k = 0; k < 8; ++k) {
        g.save();
        g.translate(8, 8);
        g.rotate(45.0 * k);
        g.drawRect(QRectF(-1.5, -7.5, 3, 3));
        g.restore();
      }
      g.drawEllipse(QPointF(8, 8), 5, 5);
      g.setBrush(Qt::white);
      g.drawEllipse(QPointF(8, 8), 2, 2);
      break;
    }
    case SpmPicShape::Service:
      g.setPen(outline);
      g.setBrush(c);
      g.drawEllipse(QRectF(2.5, 2.5, 11, 11));
      g.setPen(QPen(Qt::white, 1.6));
      g.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
      g.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
      break;
    case SpmPicShape::Protocol: {
      g.setPen(outline);
      g.setBrush(c.lighter(130));
      const QPointF diamond[] = {{8, 1.5}, {14.5, 8}, {8, 14.5}, {1.5, 8}};
      g.drawPolygon(diamond, 4);
      break;
    }
    case SpmPicShape::Side: {
      // The side's network: a ring of three joined stations.
      g.setPen(QPen(c.darker(130), 1.4));
      g.drawLine(QPointF(8, 3.5), QPointF(3.5, 12));
      g.drawLine(QPointF(8, 3.5), QPointF(12.5, 12));
      g.drawLine(QPointF(3.5, 12), QPointF(12.5, 12));
      g.setPen(outline);
      g.setBrush(c);
      // The discs come after the lines so that they hide the line ends.
      for (QPointF at : {QPointF(8, 3.5), QPointF(3.5, 12), QPointF(12.5, 12)}) g.drawEllipse(at, 2.8, 2.8);
      break;
    }
    case SpmPicShape::Private:
      // A closed padlock.
      g.setPen(QPen(c.darker(140), 1.6));
      g.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree from the three o'clock position, so 180 *
      // 16 is the upper half. It ends at y = 5.5, where the two straight legs take over and run
      // down behind the body.
      g.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
      g.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 8));
      g.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 8));
      g.setPen(outline);
      g.setBrush(c);
      g.drawRect(QRectF(3, 7.5, 10, 7));
      break;
    case SpmPicShape::Public:
      // An open padlock.
      g.setPen(QPen(c.darker(140), 1.6));
      g.setBrush(Qt::NoBrush);
      // The shackle is shifted right: its one leg, at x = 14.5, stands clear of the body, which
      // ends at 11.5, and the other end of the arc stops in the air at y = 4.5.
      g.drawArc(QRectF(7.5, 0.5, 7, 8), 0, 180 * 16);
      g.drawLine(QPointF(14.5, 4.5), QPointF(14.5, 7.5));
      g.setPen(outline);
      g.setBrush(c.lighter(140));
      g.drawRect(QRectF(1.5, 7.5, 10, 7));
      break;
    case SpmPicShape::Network:
      g.setPen(QPen(c.darker(130), 1.4));
      g.drawLine(QPointF(1.5, 13.5), QPointF(14.5, 13.5));
      for (double x : {3.5, 8.0, 12.5}) g.drawLine(QPointF(x, 9), QPointF(x, 13.5));
      g.setPen(outline);
      g.setBrush(c);
      for (double x : {3.5, 8.0, 12.5}) g.drawRect(QRectF(x - 2, 4.5, 4, 4.5));
      break;
    case SpmPicShape::HostGroup:
      SpmPicMonitor(g, QRectF(1.5, 1.5, 8, 6), c);
      SpmPicMonitor(g, QRectF(6.5, 6.5, 8, 6), c);
      break;
    case SpmPicShape::Host:
      SpmPicMonitor(g, QRectF(2.5, 2.5, 11, 8), c);
      break;
    case SpmPicShape::IPRange:
      g.setPen(QPen(c.darker(130), 1.6));
      g.drawLine(QPointF(3, 3), QPointF(3, 13));
      g.drawLine(QPointF(3, 3), QPointF(5.5, 3));
      g.drawLine(QPointF(3, 13), QPointF(5.5, 13));
      g.drawLine(QPointF(13, 3), QPointF(13, 13));
      g.drawLine(QPointF(13, 3), QPointF(10.5, 3));
      g.drawLine(QPointF(13, 13), QPointF(10.5, 13));
      g.setPen(Qt::NoPen);
      g.setBrush(c);
      for (double x : {6.0, 8.0, 10.0}) g.drawEllipse(QPointF(x, 8), 0.9, 0.9);
      break;
    case SpmPicShape::Inbound:
    case SpmPicShape::Outbound:
    case SpmPicShape::Tunnel:
      g.setPen(QPen(c.darker(120), 1.8, Qt::SolidLine, Qt::RoundCap));
      // The arrow points at the bar for inbound and at the opposite bar for outbound; a tunnel has
      // two opposed arrows and no bar.
      if (shape == SpmPicShape::Inbound) {
        SpmPicArrow(g, QPointF(14.5, 8), QPointF(3, 8));
        g.drawLine(QPointF(1.5, 3), QPointF(1.5, 13));
      } else if (shape == SpmPicShape::Outbound) {
        SpmPicArrow(g, QPointF(1.5, 8), QPointF(13, 8));
        g.drawLine(QPointF(14.5, 3), QPointF(14.5, 13));
      } else {
        SpmPicArrow(g, QPointF(2, 5), QPointF(14, 5));
        SpmPicArrow(g, QPointF(14, 11), QPointF(2, 11));
      }
      break;
    case SpmPicShape::Star: {
      g.setPen(outline);
      g.setBrush(c);
      QPolygonF star;
      for (int k = 0; k < 10; ++k) {
        // Ten corners, 36 degrees apart, alternate between radius 7 (points) and 3 (notches).
        // Starting at -90 degrees puts the first point at the top: k = 0 gives (8, 1.5) and k = 1
        // gives about (9.8, 6.1).
        const double r = k % 2 ? 3.0 : 7.0, a = (-90.0 + 36.0 * k) * 3.14159265358979 / 180.0;
        star << QPointF(8 + r * std::cos(a), 8.5 + r * std::sin(a));
      }
      g.drawPolygon(star);
      break;
    }
    // Not reached, because None has returned before the painter was opened.
    case SpmPicShape::None: break;
  }
  return p;
}

}  // namespace

QPixmap SPMNodePicture(int id) {
  switch (id) {
    case spmnimgServices: return SpmPicDraw(SpmPicShape::Services, kSpmPicServices);
    case spmnimgService: return SpmPicDraw(SpmPicShape::Service, kSpmPicServices);
    case spmnimgProtocol: return SpmPicDraw(SpmPicShape::Protocol, kSpmPicServices);
    case spmnimgLAN: return SpmPicDraw(SpmPicShape::Side, kSpmPicLAN);
    case spmnimgWAN: return SpmPicDraw(SpmPicShape::Side, kSpmPicWAN);
    case spmnimgLANPrivate: return SpmPicDraw(SpmPicShape::Private, kSpmPicLAN);
    case spmnimgWANPrivate: return SpmPicDraw(SpmPicShape::Private, kSpmPicWAN);
    case spmnimgLANPublic: return SpmPicDraw(SpmPicShape::Public, kSpmPicLAN);
    case spmnimgWANPublic: return SpmPicDraw(SpmPicShape::Public, kSpmPicWAN);
    case spmnimgLANNetwork: return SpmPicDraw(SpmPicShape::Network, kSpmPicLAN);
    case spmnimgWANNetwork: return SpmPicDraw(SpmPicShape::Network, kSpmPicWAN);
    case spmnimgLANHostGroup: return SpmPicDraw(SpmPicShape::HostGroup, kSpmPicLAN);
    case spmnimgWANHostGroup: return SpmPicDraw(SpmPicShape::HostGroup, kSpmPicWAN);
    case spmnimgLANHost: return SpmPicDraw(SpmPicShape::Host, kSpmPicLAN);
    case spmnimgWANHost: return SpmPicDraw(SpmPicShape::Host, kSpmPicWAN);
    case spmnimgLANIPRange: return SpmPicDraw(SpmPicShape::IPRange, kSpmPicLAN);
    case spmnimgWANIPRange: return SpmPicDraw(SpmPicShape::IPRange, kSpmPicWAN);
    // The ids ending in _2 share the picture of their plain counterpart, here and in the cases
    // below.
    case spmnimgLANInbound:
    case spmnimgLANInbound_2: return SpmPicDraw(SpmPicShape::Inbound, kSpmPicLAN);
    case spmnimgWANInbound:
    case spmnimgWANInbound_2: return SpmPicDraw(SpmPicShape::Inbound, kSpmPicWAN);
    case spmnimgLANOutbound:
    case spmnimgLANOutbound_2: return SpmPicDraw(SpmPicShape::Outbound, kSpmPicLAN);
    case spmnimgWANOutbound:
    case spmnimgWANOutbound_2: return SpmPicDraw(SpmPicShape::Outbound, kSpmPicWAN);
    case spmnimgLANTunnel:
    case spmnimgLANTunnel_2: return SpmPicDraw(SpmPicShape::Tunnel, kSpmPicLAN);
    case spmnimgWANTunnel:
    case spmnimgWANTunnel_2: return SpmPicDraw(SpmPicShape::Tunnel, kSpmPicWAN);
    case spmnimgVelm: return SpmPicDraw(SpmPicShape::Star, kSpmPicSystem);
    default: return SpmPicBlank();
  }
}

QPixmap SPMNodeStatePicture(int id) {
  // The side the connection comes from: a small dot of its colour, ringed for a connection.
  if (id <= 0 || id > 7) return SpmPicBlank();
  QPixmap p = SpmPicBlank();
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // Id 1 is grey, 2 to 4 take the LAN colour and 5 to 7 the WAN colour. The range check above is
  // what lets the last branch stand for WAN.
  const QColor c = id == 1 ? QColor(0x70, 0x70, 0x70) : id <= 4 ? kSpmPicLAN : kSpmPicWAN;
  g.setPen(QPen(c.darker(150), 1));
  g.setBrush(Qt::white);
  g.drawEllipse(QPointF(8, 8), 5.5, 5.5);
  g.setPen(Qt::NoPen);
  g.setBrush(c);
  g.drawEllipse(QPointF(8, 8), 3, 3);
  return p;
}

// The result is 16 pixels wide without a state and 32 with one. A positive state id outside 1 to 7
// still gives the double width, with a transparent left half.
QPixmap SPMNodeItemPicture(const TSPMNode& node) {
  const QPixmap picture = SPMNodePicture(node.ImageId());
  const int state = node.StateImageId();
  if (state <= 0) return picture;
  QPixmap both(2 * kSPMPictureSize, kSPMPictureSize);
  both.fill(Qt::transparent);
  QPainter g(&both);
  g.drawPixmap(0, 0, SPMNodeStatePicture(state));
  g.drawPixmap(kSPMPictureSize, 0, picture);
  return both;
}

// With a state the icon is 32 by 16. QIcon shrinks to the requested size keeping proportions, so a
// view with a 16 by 16 icon size would show it as 16 by 8.
QIcon SPMNodeIcon(const TSPMNode& node) { return QIcon(SPMNodeItemPicture(node)); }

}  // namespace SPM
