// Where each DP_TarnR model stands in the host's tree of device types.
#pragma once

#include "DevicePluginModule.h"

TPedHierInfo PedHierInfo_TarnKAsh();
TPedHierInfo PedHierInfo_TarnKElm();
TPedHierInfo PedHierInfo_TarnKPine();
TPedHierInfo PedHierInfo_TarnKFir();
TPedHierInfo PedHierInfo_TarnKYew();
TPedHierInfo PedHierInfo_TarnRBeech();
TPedHierInfo PedHierInfo_TarnRCedar();
TPedHierInfo PedHierInfo_TarnRHazel();
TPedHierInfo PedHierInfo_TarnRMaple();
TPedHierInfo PedHierInfo_TarnRLarch();
TPedHierInfo PedHierInfo_TarnRRowan();
TPedHierInfo PedHierInfo_WispWillow();
