// Where each DP_TarnM model stands in the host's tree of device types.
#pragma once

#include "DevicePluginModule.h"

TPedHierInfo PedHierInfo_TarnMAlder();
TPedHierInfo PedHierInfo_TarnMAspen();
TPedHierInfo PedHierInfo_TarnMBirch();
TPedHierInfo PedHierInfo_TarnMCherry();
TPedHierInfo PedHierInfo_TarnMDogwood();
TPedHierInfo PedHierInfo_TarnRLinden();
TPedHierInfo PedHierInfo_TarnRMagnolia();
TPedHierInfo PedHierInfo_TarnROlive();
TPedHierInfo PedHierInfo_TarnRPoplar();
TPedHierInfo PedHierInfo_TarnRSpruce();
