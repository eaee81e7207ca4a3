// Secrets the program keeps in its settings file, sealed with AES-256-GCM under a per-user key
// (a 0600 file beside the settings, made on first use). A sealed text reads "v1:" + base64 of
// nonce, cipher text and tag; anything else does not open.
#pragma once

#include <QString>

#include <optional>

// Throws EVelmError when the key cannot be made or read.
QString SealSecret(const QString& clear);
// The clear text, or nothing when the text is not a sealed secret of this user's key.
std::optional<QString> OpenSecret(const QString& sealed);
// The key file (for tests).
QString SecretKeyFileName();
