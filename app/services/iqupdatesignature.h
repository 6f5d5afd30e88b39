#pragma once

#include <QByteArray>
#include <QString>

// Downloaded installers are started only with a detached Ed25519 signature of their bytes,
// published beside them with ".sig" appended, that verifies against the release key.

// The release key from the build setting (32 bytes), or empty when the build has none or the
// setting is not 64 hex digits.
QByteArray updateSigningKey();

// Whether signature (64 bytes) signs the whole file at path under publicKey (32 bytes). False
// for a missing or unreadable file, a key or signature of the wrong size, and an empty key.
bool verifyFileSignature(const QString &path, const QByteArray &signature, const QByteArray &publicKey);
