#pragma once

// Writes encrypted model files for the tests with libsodium directly, independently
// of the engine's cipher: the build's pass phrase and salt, Argon2id (2 passes,
// 64 MiB), a secret-stream header and chunks of at most 81,920 plaintext bytes. The
// key is derived once per process.

#include <QByteArray>
#include <QString>

#include <vector>

namespace standin {

constexpr int kChunkSize = 81920;

struct StreamChunk
{
    QByteArray plain;
    bool final = false;
};

// Header followed by the chunks as given, each tagged MESSAGE or FINAL.
QByteArray encryptChunks(const std::vector<StreamChunk> &chunks);

// The file layout: full chunks, then a FINAL one with the remainder (empty when the
// size is a multiple of 81,920).
QByteArray encryptModel(const QByteArray &plain);

// Writes bytes to path, making its folder; false on any failure.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

} // namespace standin
