// The credential hand-over record: address, login name and password of the current system,
// scrambled, left for the next copy of the program. It lives in a file of its own in the user's
// private settings folder (0600, folder 0700) instead of a registry key, is valid for less than
// ten whole minutes and is removed by the reader whether or not it was used.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The installer's hand-over token, given with "i=".
inline constexpr const char* kHandOverToken = "6A0F3C9E21B84D57A3E9C0F1B2D47E58";

std::vector<std::uint32_t> EncodeSUP(const QString& address, const QString& userName, const QString& password,
                                     const QDateTime& stamp = QDateTime::currentDateTime());
bool DecodeSUP(const std::vector<std::uint32_t>& code, QString& address, QString& userName,
               QDateTime& timestamp, QString& password);
// The scramble of a plain text (fill bytes 8 up to a multiple of four, forward chaining, words of
// four consecutive bytes) and its reverse (the plain text with its fill bytes); empty for an
// empty text or no words.
std::vector<std::uint32_t> ScrambleSUP(QByteArray plain);
QByteArray UnscrambleSUP(const std::vector<std::uint32_t>& code);

// A record is taken when its time stamp lies less than this many whole minutes from now, either way.
inline constexpr int kHandOverMinutes = 10;
bool HandOverStampIsFresh(const QDateTime& stamp, const QDateTime& now = QDateTime::currentDateTime());

// UI-test mode only: the values the test automation reads after an update, "UTCUpdate" (the
// program's parameters joined by spaces, quoted where one holds a space) and "UTCUpdateTimestamp"
// (ISO date and time of writing), under this key of the per-user registry store. Errors are ignored.
inline constexpr const char* kUTCUpdateKey = "\\Software\\Vedavo\\VelmAdmin";
QString JoinCommandLine(const QStringList& args);
void WriteUTCUpdateValues();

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
