#include "CommonDevicePedigrees.h"

namespace {
const QString kTarnM = QStringLiteral("Vedavo Phones/TarnM models");
const QString kTarnR = QStringLiteral("Vedavo Phones/TarnR models");
}  // namespace

TPedHierInfo PedHierInfo_TarnMAlder() { return PHI(kTarnM, QStringLiteral("TarnM Alder"), 11550); }
TPedHierInfo PedHierInfo_TarnMAspen() { return PHI(kTarnM, QStringLiteral("TarnM Aspen"), 11555); }
TPedHierInfo PedHierInfo_TarnMBirch() { return PHI(kTarnM, QStringLiteral("TarnM Birch"), 11575); }
TPedHierInfo PedHierInfo_TarnMCherry() { return PHI(kTarnM, QStringLiteral("TarnM Cherry"), 11580); }
TPedHierInfo PedHierInfo_TarnMDogwood() { return PHI(kTarnM, QStringLiteral("TarnM Dogwood"), 11585); }
TPedHierInfo PedHierInfo_TarnRLinden() { return PHI(kTarnR, QStringLiteral("TarnR Linden"), 11589); }
TPedHierInfo PedHierInfo_TarnRMagnolia() { return PHI(kTarnR, QStringLiteral("TarnR Magnolia"), 11590); }
TPedHierInfo PedHierInfo_TarnROlive() { return PHI(kTarnR, QStringLiteral("TarnR Olive"), 11591); }
TPedHierInfo PedHierInfo_TarnRPoplar() { return PHI(kTarnR, QStringLiteral("TarnR Poplar"), 11592); }
TPedHierInfo PedHierInfo_TarnRSpruce() { return PHI(kTarnR, QStringLiteral("TarnR Spruce"), 11593); }
