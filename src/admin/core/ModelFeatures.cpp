#include "core/ModelFeatures.h"

#include "core/ClusterStatus.h"

#include "core/VelmConnection.h"

namespace {

// Columns: types -1 (unknown) to 9.
const char* const kTable[ModelFeatureCount] = {
    "00100000000", "01111011111", "01111011111", "00100000000", "01000000000",
    "00100000000", "00101001111", "01101001111", "01110011101", "01100000001",
    "00101001111", "00101001111", "00101001111", "00111011111", "01111011111",
    "01111011111", "01111011111", "01111011111", "01111011101", "01111011101",
    "01111011101", "01111011111", "01111011111", "01111011111", "01111011100",
    "01111011111", "01111011111", "01111011111", "01111011111", "01111011111",
    "01111011111", "01111011111", "01111011111", "01111011111", "01111011111",
    "00010010000", "00010010000", "01100000001", "00100000000", "00101001111",
    "00001001100", "00101000011", "00100000001", "00111001101", "01111111101",
    "01111111101", "01111111101",
};

}  // namespace

bool ModelHasFeature(TModelFeature feature, int systemType) {
  if (feature < 0 || feature >= ModelFeatureCount || systemType < -1 || systemType > 9) return false;
  return kTable[feature][systemType + 1] == '1';
}

bool HasFeature(TModelFeature feature) { return ModelHasFeature(feature, GetSystemType()); }

bool ThisModelSupportsCluster() {
  if (HasFeature(SupportsCluster)) return true;
  return GetSystemType() == VELM_FINCH && GetSystemMode() == VELMM_RAVEN;
}

bool ThisModelSupportsCleanInstall() {
  // The row first; a member of a VelmRaven redundancy pair gets no clean install.
  if (!HasFeature(SupportsCleanInstall)) return false;
  return !(GetSystemType() == VELM_FINCH && GetSystemMode() == VELMM_RAVEN && Am_I_In_Cluster());
}
