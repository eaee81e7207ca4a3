// Conversion of custom blocks from the 3.2.x format to the 3.3.0 format by the converter
// program that ships beside the plug-ins.
#pragma once

#include <QString>
#include <QStringList>

// Runs the converter over the texts in a private folder (removed afterwards) and merges its
// results into one polycomConfig text. True when the converter ended with exit code 0 within
// the time limit. `toolFolder` empty: the folder of this plug-in file.
bool ConvertCustomConfig(const QStringList& customs, QString& converted, QString& report,
                         const QString& toolFolder = QString(), int timeoutMs = 30000);

// The folder this plug-in file was loaded from.
QString PolycomPluginFolder();
inline const char* const kPolycomConverterName = "cfcUtility";
