/*
 * Checks a file against a detached signature with libsodium and reads the public key from its hex
 * form. Every failure ends in an empty key or false, and an empty key in turn fails the size test
 * in verifyFileSignature, so callers need no separate error path.
 */
#include "iqupdatesignature.h"

#include <QFile>

#include <cctype>

#include <sodium.h>

QByteArray updateSigningKey()
{
    return parseSigningKey(QByteArrayLiteral(GLOSSMERE_UPDATE_PUBLIC_KEY));
}

QByteArray parseSigningKey(const QByteArray &hex)
{
    const QByteArray digits = hex.trimmed();
    if (digits.size() != 2 * int(crypto_sign_PUBLICKEYBYTES))
        return QByteArray();
    // QByteArray::fromHex skips characters that are not hex digits, so without this test a
    // mistyped key would come out shorter instead of being refused.
    for (const char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return QByteArray();
    }
    return QByteArray::fromHex(digits);
}

bool verifyFileSignature(const QString &path, const QByteArray &signature, const QByteArray &publicKey)
{
    // libsodium receives bare pointers and reads 32 and 64 bytes from them, so the sizes must be
    // right before the call.
    if (publicKey.size() != int(crypto_sign_PUBLICKEYBYTES) || signature.size() != int(crypto_sign_BYTES))
        return false;
    if (sodium_init() < 0)
        return false;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const auto *key = reinterpret_cast<const unsigned char *>(publicKey.constData());
    const auto *sig = reinterpret_cast<const unsigned char *>(signature.constData());
    // An empty file cannot be mapped, so its signature is checked over zero bytes.
    if (size == 0) {
        const unsigned char none = 0;
        return crypto_sign_verify_detached(sig, &none, 0, key) == 0;
    }
    // Installers can be large: verify the mapped file rather than a copy in memory.
    uchar *data = file.map(0, size);
    if (!data)
        return false;
    const bool valid = crypto_sign_verify_detached(sig, data, quint64(size), key) == 0;
    file.unmap(data);
    return valid;
}
