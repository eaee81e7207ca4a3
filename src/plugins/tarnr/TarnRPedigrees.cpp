#include "TarnRPedigrees.h"

namespace {
const QString kTarnK = QStringLiteral("Vedavo Phones/TarnK models");
const QString kTarnR = QStringLiteral("Vedavo Phones/TarnR Beech models");
const QString kWisp = QStringLiteral("Vedavo Phones/Wisp models");
}  // namespace

TPedHierInfo PedHierInfo_TarnKAsh() { return PHI(kTarnK, QStringLiteral("TarnK Ash"), 11100); }
TPedHierInfo PedHierInfo_TarnKElm() { return PHI(kTarnK, QStringLiteral("TarnK Elm"), 11200); }
TPedHierInfo PedHierInfo_TarnKPine() { return PHI(kTarnK, QStringLiteral("TarnK Pine"), 11300); }
TPedHierInfo PedHierInfo_TarnKFir() { return PHI(kTarnK, QStringLiteral("TarnK Fir"), 11400); }
TPedHierInfo PedHierInfo_TarnKYew() { return PHI(kTarnK, QStringLiteral("TarnK Yew"), 11500); }
TPedHierInfo PedHierInfo_TarnRBeech() { return PHI(kTarnR, QStringLiteral("TarnR Beech"), 11600); }
TPedHierInfo PedHierInfo_TarnRCedar() { return PHI(kTarnR, QStringLiteral("TarnR Cedar"), 11800); }
TPedHierInfo PedHierInfo_TarnRHazel() { return PHI(kTarnR, QStringLiteral("TarnR Hazel"), 11900); }
TPedHierInfo PedHierInfo_TarnRMaple() { return PHI(kTarnR, QStringLiteral("TarnR Maple"), 12100); }
TPedHierInfo PedHierInfo_TarnRLarch() { return PHI(kTarnR, QStringLiteral("TarnR Larch"), 12200); }
TPedHierInfo PedHierInfo_TarnRRowan() { return PHI(kTarnR, QStringLiteral("TarnR Rowan"), 12300); }
TPedHierInfo PedHierInfo_WispWillow() { return PHI(kWisp, QStringLiteral("Wisp Willow"), 12500); }
