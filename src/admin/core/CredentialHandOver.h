// The credential hand-over record: address, login name and password of the current system,
// scrambled, left for the next copy of the program. It lives in a file of its own in the user's
// private settings folder (0600, folder 0700) instead of a registry key, is valid for ten
// minutes and is removed by the reader whether or not it was used.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

// The installer's hand-over token, given with "i=".
inline constexpr const char* kHandOverToken = "6A0F3C9E21B84D57A3E9C0F1B2D47E58";

std::vector<std::uint32_t> EncodeSUP(const QString& address, const QString& userName, const QString& password,
                                     const QDateTime& stamp = QDateTime::currentDateTime());
bool DecodeSUP(const std::vector<std::uint32_t>& code, QString& address, QString& userName,
               QDateTime& timestamp, QString& password);

// The record's name for the running program file (upper case, path separators as "_").
QString GetKryptoRegistryKeyName();
QString PathToKeyName(const QString& path);
// The file that holds the record of a key name.
QString HandOverFileName(const QString& keyName);

bool WriteSUPToRegistry(const QString& keyName, const QString& address, const QString& userName,
                        const QString& password);
bool ReadSUPFromRegistry(const QString& keyName, QString& address, QString& userName, int& utcInstance,
                         bool& utcMode, QDateTime& timestamp, QString& password);
bool RemoveSUPFromRegistry(const QString& keyName);
// Writes the record for the current connection (nothing without one).
void SaveLastSUP();
