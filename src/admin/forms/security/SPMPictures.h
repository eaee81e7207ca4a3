// The pictures of the policy trees: one per node image (TSPMNodeImageId) and one per state image
// (TSPMNodeStateImageId), drawn 16 pixels square; a connection shows its state picture before its
// node picture.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace SPM {

class TSPMNode;

constexpr int kSPMPictureSize = 16;

// Empty (transparent) for spmnimgNil and unknown ids.
QPixmap SPMNodePicture(int imageId);
QPixmap SPMNodeStatePicture(int stateImageId);
// The node's state picture (when it has one) and its picture side by side.
QPixmap SPMNodeItemPicture(const TSPMNode& node);
QIcon SPMNodeIcon(const TSPMNode& node);

}  // namespace SPM
