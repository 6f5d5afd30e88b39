#pragma once

// Encryption of the model files of the Models folder with libsodium: a 32-byte key
// derived from a pass phrase by Argon2id (2 passes, 64 MiB) and a fixed salt, and a
// secret stream (XChaCha20-Poly1305) of a 24-byte header and chunks of 81,920
// plaintext bytes, each followed by 17 bytes of authentication, the last tagged
// FINAL. Each step writes a line to standard output. Thread-safe. The key of the last
// pass phrase used is kept for the process in guarded memory, so that loading several
// models derives it once; the only other shared state is the debug switch.

#include <QByteArray>

#include <string>

class QIODevice;

namespace IQModelCipher {

constexpr int kChunkSize = 81920;
constexpr int kChunkOverhead = 17;
constexpr int kHeaderSize = 24;

// sodium_init(); called once at start-up, before any model is loaded.
int init();

// The Argon2id runs of this process so far.
int keyDerivations();

// The whole plaintext of an encrypted file. Empty, with an ERROR line, when the key
// cannot be derived or the file is missing, unreadable, damaged, truncated, decrypted
// with another key or followed by data after its final chunk: never a part of it.
QByteArray decryptToBytes(const std::string &path, const char *passPhrase);

// 0 success; 1 key derivation failed or an input or output file cannot be used;
// -1 header error, corrupted chunk, truncated stream or data after the final chunk
// (the output file is then removed).
int decryptFile(const std::string &in, const std::string &out, const char *passPhrase);

// 0 success; 1 key derivation failed or a file cannot be used. The chunk that
// reaches the end of the input is FINAL, so a size that is a multiple of 81,920
// ends with an empty FINAL chunk.
int encryptFile(const std::string &in, const std::string &out, const char *passPhrase);

// As encryptFile between devices; the last read before the input reports its end is
// FINAL. 1 also when in is not readable or out not writable.
int encryptDevice(QIODevice *in, QIODevice *out, const char *passPhrase);

bool fileExists(const std::string &path);
bool fileReadable(const std::string &path);
bool fileWritable(const std::string &path);
bool stringsEqual(const std::string &a, const std::string &b);

// Turns DEBUG lines on (non-zero) or off.
void enableDebug(int on);

// "[ INFO][<ctime text>] <msg>" and the coloured DEBUG, WARN and ERROR forms.
void logInfo(const std::string &msg);
void logError(const std::string &msg);
void logDebug(const std::string &msg);
void logWarn(const std::string &msg);
// The two texts joined, cut to 4,095 characters.
void logInfoPath(const std::string &msg, const std::string &path);
void logDebugPath(const std::string &path, const std::string &msg);
void logErrorPath(const std::string &path, const std::string &msg);
void logWarnPath(const std::string &a, const std::string &b);

} // namespace IQModelCipher
