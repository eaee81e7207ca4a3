// The pictures of the policy nodes: one per node image id and one per state image id, drawn
// once in the style of the shared glyphs (16 x 16, smoothed, dark outline).
#pragma once

#include <QPixmap>

class QPainter;
class QRect;
class TImageList;

namespace SPM {

class TSPMNode;

// Index order of the node image ids; picture 0 is empty.
const TImageList& SPMNodeImages();
// Index order of the state image ids; picture 0 is empty.
const TImageList& SPMNodeStateImages();

// The node's state picture, when it has one, followed by its picture: the icon of its tree item.
// An empty pixmap when the node has neither.
QPixmap SPMNodePixmap(const TSPMNode& node);

// Such a pair drawn into a cell: centred horizontally when the cell is wider than two pictures
// and vertically when it is taller than one, otherwise from its left or top edge.
void DrawSPMNodePixmap(QPainter& canvas, const QRect& cell, const QPixmap& pair);

}  // namespace SPM
