// Interface pictures: PNG pictures kept as program resources of type "RC_DATA" (Qt resources
// under ":/RC_DATA/"), loaded by kind.
#pragma once

#include "AdminKitExport.h"

#include <QByteArray>
#include <QImage>
#include <QString>

enum TVelmInterfaceGraphic {
  vlig_IG_Calendar = 0,
  vlig_IG_Clock = 1,
  vlig_IG_Earth = 2,
  vlig_EarthSmall = 3,
  vlig_PasswordKey = 4,
  vlig_CallRulesEditor = 5,
  vlig_CallRulesEditorTop = 6,
  vlig_CallRulesEditorClient = 7,
  vlig_CallRulesEditorBottom = 8
};
inline constexpr int VelmInterfaceGraphicCount = 9;

// The picture class of the interface pictures.
using TVelmPNGImage = QImage;

// Resource name of a kind; a value outside the table asserts and gives an empty name.
VELM_ADMINKIT_EXPORT QString GetInterfaceGraphicResName(TVelmInterfaceGraphic kind);
// Empties picture and loads the kind's PNG into it; a missing or unreadable resource leaves it
// empty without an error.
VELM_ADMINKIT_EXPORT void GetInterfaceGraphic(TVelmInterfaceGraphic kind, TVelmPNGImage& picture);

// The whole resource of the given type and name; false (data empty) when missing or empty.
VELM_ADMINKIT_EXPORT bool LoadResourceData(const QString& type, const QString& name, QByteArray& data);
// Reads an "RC_DATA" resource as a PNG picture; false (picture empty) when it cannot.
VELM_ADMINKIT_EXPORT bool LoadPNGResource(const QString& name, TVelmPNGImage& picture);
