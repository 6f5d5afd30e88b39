#pragma once

#include <QByteArray>
#include <QString>

// Downloaded installers are started only with a detached Ed25519 signature of their bytes,
// published beside them with ".sig" appended, that verifies against the release key.

// The release key from the build setting (32 bytes), or empty when the build has none.
QByteArray updateSigningKey();

// A key written as 64 hex digits (blanks around them allowed); empty for anything else.
QByteArray parseSigningKey(const QByteArray &hex);

// Whether signature (64 bytes) signs the whole file at path under publicKey (32 bytes). False
// for a missing or unreadable file, a key or signature of the wrong size, and an empty key.
bool verifyFileSignature(const QString &path, const QByteArray &signature, const QByteArray &publicKey);
