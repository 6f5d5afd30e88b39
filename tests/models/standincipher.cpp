/*
 * Turns plaintext into the encrypted model layout and moves whole files to and from disk.
 * encryptModel cuts the bytes into chunks and hands them to encryptChunks, which seals them in
 * order under one stream state that starts from the key of testKey. encryptChunks takes its list
 * as given and does not check that a FINAL chunk ends it.
 */
#include "standincipher.h"

#include "iqmodelsecrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace standin {

namespace {

const unsigned char *testKey()
{
    static unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    // The lambda fills key while this static is initialised, so it runs once even with several
    // threads calling. A failure is remembered too: later calls throw without another try.
    static const bool derived = [] {
        if (sodium_init() < 0)
            return false;
        return crypto_pwhash(key, sizeof key, reinterpret_cast<const char *>(iqmodelsecrets::kPassPhrase),
                             iqmodelsecrets::kPassPhraseLength, iqmodelsecrets::kSalt, 2, 67108864,
                             crypto_pwhash_ALG_ARGON2ID13) == 0;
    }();
    if (!derived)
        throw std::runtime_error("test key derivation failed");
    return key;
}

} // namespace

QByteArray encryptChunks(const std::vector<StreamChunk> &chunks)
{
    crypto_secretstream_xchacha20poly1305_state state;
    // init_push writes the header into these first bytes; the ciphertext is appended behind them.
    QByteArray out(crypto_secretstream_xchacha20poly1305_HEADERBYTES, '\0');
    crypto_secretstream_xchacha20poly1305_init_push(&state, reinterpret_cast<unsigned char *>(out.data()),
                                                    testKey());
    for (const StreamChunk &chunk : chunks) {
        // ABYTES is added per chunk, so an empty chunk still yields output.
        QByteArray cipher(chunk.plain.size() + crypto_secretstream_xchacha20poly1305_ABYTES, '\0');
        unsigned long long size = 0;
        crypto_secretstream_xchacha20poly1305_push(
            &state, reinterpret_cast<unsigned char *>(cipher.data()), &size,
            reinterpret_cast<const unsigned char *>(chunk.plain.constData()),
            static_cast<unsigned long long>(chunk.plain.size()), nullptr, 0,
            chunk.final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                        : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        out.append(cipher.constData(), qsizetype(size));
    }
    return out;
}

QByteArray encryptModel(const QByteArray &plain)
{
    std::vector<StreamChunk> chunks;
    qsizetype at = 0;
    // With 200,000 bytes, two full chunks take 163,840 and the FINAL one holds 36,160.
    for (; plain.size() - at >= kChunkSize; at += kChunkSize)
        chunks.push_back({plain.mid(at, kChunkSize), false});
    chunks.push_back({plain.mid(at), true});
    return encryptChunks(chunks);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace standin
