// The one table of Polycom setting keys: each setting's name in the settings tree and its key in
// the 3.2.x and the 3.3.0 configuration files. "%d" stands for a registration or language
// number, "%s" for a codec key (and, in the 3.2.x codec preference, the model's suffix).
#pragma once

#include <QString>
#include <QStringList>

inline constexpr int kPolyKeyCount = 84;

enum TPolyKeyStore : int { pksKdb = 0, pks20 = 1, pks33 = 2 };

// The raw cell; "inherit" in the 3.3.0 column is kept as it stands.
const char* PolyKeyCell(int index, TPolyKeyStore store);
// The store's key text for the index: empty where the store has none; "inherit" resolved for
// the profile ("/sip/" and "/phone1/" become "/polycomConfig/") or the device ("/phone1/" only).
QString PolyKey(int index, TPolyKeyStore store, bool device = false);
// Format(key, arguments) for the table's "%d" and "%s" placeholders, in order.
QString PolyKeyFormat(const QString& key, const QStringList& args);
