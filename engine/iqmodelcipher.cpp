/*
 * Encrypts and decrypts files as a libsodium secret stream and logs each stage to standard output.
 * An operation checks its input, obtains a key through Key, which asks the process-wide KeyStore,
 * and then lets pullStream or pushStream move the data chunk by chunk. pullStream hands plaintext
 * to a sink before the end of the stream has been verified, so its callers hold the result back
 * until it returns true. sodium_init must succeed before the store is used, which Key::derive
 * ensures. The store is guarded by a mutex, the debug switch and the derivation counter are
 * atomics.
 */
#include "iqmodelcipher.h"

#include "iqmodelsecrets.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QString>

#include <sodium.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <vector>

namespace IQModelCipher {

namespace {

// These two limits and the salt determine the key: changing one of them makes files encrypted
// earlier undecryptable.
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 67108864;
constexpr size_t kMaxJoined = 4095;
// The size of a full chunk on disk: 81,920 + 17 = 81,937 bytes.
constexpr int kCipherChunk = kChunkSize + kChunkOverhead;

// The header spells these sizes out so that its users need no sodium.h; the build stops if they
// ever differ from the library's.
static_assert(kChunkOverhead == crypto_secretstream_xchacha20poly1305_ABYTES, "chunk overhead");
static_assert(kHeaderSize == crypto_secretstream_xchacha20poly1305_HEADERBYTES, "header size");

std::atomic<int> debugEnabled{0};

// The C library's ctime text without its newline, for example "Mon Dec 14 01:16:52 2026".
std::string timeText()
{
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    char text[64];
    // The day is padded with blanks to three places, which also separates it from the month, as in
    // "Dec  5". The remainders keep the table indexes in range.
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[tm.tm_wday % 7],
                  months[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 1900 + tm.tm_year);
    return text;
}

// format must contain exactly two %s, the time first and the message second.
void writeLine(const char *format, const std::string &msg)
{
    // One formatted write per line, so lines from several threads do not interleave.
    const std::string time = timeText();
    // This first pass only measures. The result excludes the terminating zero, hence the extra
    // byte in the buffer.
    const int size = std::snprintf(nullptr, 0, format, time.c_str(), msg.c_str());
    if (size <= 0)
        return;
    std::vector<char> line(size_t(size) + 1);
    std::snprintf(line.data(), line.size(), format, time.c_str(), msg.c_str());
    std::fputs(line.data(), stdout);
    std::fflush(stdout);
}

std::string joined(const std::string &a, const std::string &b)
{
    std::string text = a + b;
    if (text.size() > kMaxJoined)
        text.resize(kMaxJoined);
    return text;
}

// Paths are taken as UTF-8 on every platform, not in the local 8-bit encoding.
QString qPath(const std::string &path)
{
    return QString::fromUtf8(path.data(), int(path.size()));
}

// Counts runs as they start, so a failed one is included, while a key served from the store is
// not.
std::atomic<int> derivations{0};

// Argon2id of passPhrase with the fixed salt into key; false when it cannot run.
bool deriveKey(const char *passPhrase, unsigned char *key)
{
    logDebug("Generating salt");
    unsigned char salt[crypto_pwhash_SALTBYTES];
    static_assert(sizeof salt == sizeof iqmodelsecrets::kSalt, "salt size");
    std::memcpy(salt, iqmodelsecrets::kSalt, sizeof salt);
    ++derivations;
    const bool ok =
        crypto_pwhash(key, crypto_secretstream_xchacha20poly1305_KEYBYTES, passPhrase,
                      std::strlen(passPhrase), salt, kOpsLimit, kMemLimit, crypto_pwhash_ALG_ARGON2ID13) == 0;
    sodium_memzero(salt, sizeof salt);
    if (ok)
        logDebug("Key generated successfully");
    return ok;
}

// The key of the last pass phrase used, beside a digest of the phrase, so that each model
// load does not pay another Argon2id run (64 MiB, a quarter of a second). Both live in
// guarded memory (sodium_malloc: guard pages, kept out of core dumps, wiped when freed)
// that is readable only while a key is copied in or out.
class KeyStore
{
public:
    static KeyStore &instance()
    {
        // Constructed on first use; the language guarantees that this happens once even when
        // several threads arrive together.
        static KeyStore store;
        return store;
    }

    ~KeyStore()
    {
        if (m_slot)
            sodium_free(m_slot);
    }

    // The key of passPhrase into key, derived only when the store holds another one or
    // none. sodium_init must have succeeded.
    bool fetch(const char *passPhrase, unsigned char *key)
    {
        // Held during the derivation too: a second thread with the same phrase waits and then
        // finds the key, instead of spending another 64 MiB. It also keeps one thread from closing
        // the slot's memory while another is reading it.
        std::lock_guard<std::mutex> lock(m_lock);
        // The phrase is recognised by its digest, so the store never holds the phrase itself.
        unsigned char tag[crypto_generichash_BYTES];
        crypto_generichash(tag, sizeof tag, reinterpret_cast<const unsigned char *>(passPhrase),
                           std::strlen(passPhrase), nullptr, 0);
        if (m_slot) {
            sodium_mprotect_readonly(m_slot);
            // held lies in the guarded memory as well, so it can be read only after the slot has
            // been opened. The digests are compared in constant time.
            const bool held = m_slot->held && sodium_memcmp(m_slot->tag, tag, sizeof tag) == 0;
            if (held)
                std::memcpy(key, m_slot->key, sizeof m_slot->key);
            sodium_mprotect_noaccess(m_slot);
            // Tests the local copy, because the slot is no longer accessible at this point.
            if (held) {
                sodium_memzero(tag, sizeof tag);
                logDebug("Using the key generated earlier");
                return true;
            }
        }
        const bool ok = deriveKey(passPhrase, key);
        // A failed derivation leaves the slot as it was, so the key of the earlier phrase remains
        // usable.
        if (ok) {
            if (!m_slot)
                m_slot = static_cast<Slot *>(sodium_malloc(sizeof(Slot)));
            // Without guarded memory every load derives its key again.
            if (m_slot) {
                // New sodium_malloc memory is already writable; this call matters when a later
                // phrase replaces the stored key, since the slot was closed after its last use.
                sodium_mprotect_readwrite(m_slot);
                std::memcpy(m_slot->tag, tag, sizeof tag);
                std::memcpy(m_slot->key, key, sizeof m_slot->key);
                // Set before the lock is released, so no other call sees a slot whose contents are
                // not filled in.
                m_slot->held = true;
                sodium_mprotect_noaccess(m_slot);
            }
        }
        sodium_memzero(tag, sizeof tag);
        return ok;
    }

private:
    KeyStore() = default;

    // One entry only: a load with a different phrase overwrites it, and alternating between two
    // phrases derives a key every time.
    struct Slot
    {
        unsigned char tag[crypto_generichash_BYTES];
        unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
        bool held;
    };

    std::mutex m_lock;
    // Null until the first successful derivation, and still null afterwards if guarded memory
    // could not be obtained.
    Slot *m_slot = nullptr;
};

// The key of one operation; wiped when it goes out of scope on every path.
class Key
{
public:
    Key() = default;
    ~Key() { wipe(); }
    // Not copyable, so that no second copy of the key is left for someone else to wipe.
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;

    bool derive(const char *passPhrase)
    {
        const char *phrase = passPhrase ? passPhrase : "";
        // sodium_init returns 0 the first time, 1 when it has already run and -1 on failure, so
        // repeating it here is harmless. The order matters: fetch hashes and allocates with the
        // library.
        const bool ok = sodium_init() >= 0 && KeyStore::instance().fetch(phrase, m_bytes);
        if (!ok) {
            wipe();
            // This line is also written when sodium_init is what failed.
            logError("Error when running Argon2, out of memory");
            return false;
        }
        return true;
    }

    void wipe() { sodium_memzero(m_bytes, sizeof m_bytes); }
    const unsigned char *bytes() const { return m_bytes; }

private:
    unsigned char m_bytes[crypto_secretstream_xchacha20poly1305_KEYBYTES] = {};
};

// Clears the key as soon as the stream is done, ahead of the destructor, which covers the early
// returns and wipes once more.
void wipeKey(Key &key)
{
    logDebug("Zeroing crypto key in memory using sodium_memzero() function");
    key.wipe();
}

bool checkInput(const std::string &path)
{
    if (fileExists(path) && fileReadable(path))
        return true;
    // The same message covers a missing path, a directory and a file without read permission.
    logErrorPath(path, " file does not exists");
    return false;
}

using Sink = std::function<bool(const unsigned char *, size_t)>;

// Reads the header and every chunk of the stream, handing each chunk's plaintext to
// sink. Succeeds only when a FINAL chunk ends the input exactly.
bool pullStream(QIODevice &in, const Key &key, const Sink &sink)
{
    unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    crypto_secretstream_xchacha20poly1305_state state;
    // A wrong key is not noticed here. It shows up when the first chunk fails its authentication.
    if (in.read(reinterpret_cast<char *>(header), sizeof header) != qint64(sizeof header) ||
        crypto_secretstream_xchacha20poly1305_init_pull(&state, header, key.bytes()) != 0) {
        logError("Incomplete header");
        return false;
    }
    std::vector<unsigned char> cipher(kCipherChunk);
    std::vector<unsigned char> plain(kChunkSize);
    bool ok = false;
    for (;;) {
        // Reached before a chunk is read, so the FINAL tag has not been seen yet. A file that
        // holds nothing but the header ends here too.
        if (in.atEnd()) {
            logError("Truncated file (end of file to decrypt reached before the final chunk)");
            break;
        }
        // Chunk lengths are not stored; the boundaries follow from the fixed size. For 100,000
        // plaintext bytes the file holds 24 + 81,937 + 18,097 = 100,058 bytes, and the last read
        // returns 18,097.
        const qint64 read = in.read(reinterpret_cast<char *>(cipher.data()), kCipherChunk);
        if (read <= 0) {
            logError("Error reading the file to decrypt");
            break;
        }
        // Taken after the read, so it tells whether this chunk was the last data in the input.
        const bool eof = in.atEnd();
        unsigned long long plainSize = 0;
        unsigned char tag = 0;
        // The tag is checked before plaintext is released, and the state moves on with every
        // chunk, so altered, swapped or dropped chunks fail here. So does a remainder shorter than
        // 17 bytes.
        if (crypto_secretstream_xchacha20poly1305_pull(&state, plain.data(), &plainSize, &tag, cipher.data(),
                                                       static_cast<unsigned long long>(read), nullptr,
                                                       0) != 0) {
            logError("Corrupted chunk encountered");
            break;
        }
        const bool final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        // Tested before the sink is called, so the plaintext of a FINAL chunk with data behind it
        // is not passed on.
        if (final && !eof) {
            logError("Premature end (end of file to decrypt reached before the end of the stream)");
            break;
        }
        // The sink logs its own reason for refusing; here a refusal just ends the loop with ok
        // still false.
        if (!sink(plain.data(), size_t(plainSize)))
            break;
        if (final) {
            ok = true;
            break;
        }
    }
    // All exits from the loop come through here, so neither the last plaintext nor the stream
    // state stays in memory.
    sodium_memzero(plain.data(), plain.size());
    sodium_memzero(&state, sizeof state);
    return ok;
}

// A partial write counts as a failure. A size of 0 succeeds without touching the device, which is
// what an empty FINAL chunk needs.
bool writeAll(QIODevice &out, const unsigned char *data, size_t size)
{
    return size == 0 || out.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
}

// Header, then one chunk per read of up to 81,920 bytes; isLast tells after each read
// whether it is the FINAL one.
bool pushStream(QIODevice &in, QIODevice &out, const Key &key, const std::function<bool(qint64)> &isLast)
{
    unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    crypto_secretstream_xchacha20poly1305_state state;
    // Fills header with fresh random bytes, so encrypting the same file twice gives different
    // output. The decrypting side needs this header first, hence it is written before any chunk.
    crypto_secretstream_xchacha20poly1305_init_push(&state, header, key.bytes());
    bool ok = writeAll(out, header, sizeof header);
    std::vector<unsigned char> plain(kChunkSize);
    std::vector<unsigned char> cipher(kCipherChunk);
    while (ok) {
        const qint64 read = in.read(reinterpret_cast<char *>(plain.data()), kChunkSize);
        if (read < 0) {
            logError("Error reading the file to encrypt");
            ok = false;
            break;
        }
        // Asked after the read, since the answer depends on how much arrived or on where the
        // device now stands.
        const bool last = isLast(read);
        unsigned long long cipherSize = 0;
        // read may be 0, which still yields 17 bytes. A file of exactly 81,920 bytes therefore
        // becomes 24 + 81,937 + 17 = 81,978 bytes, ending in an empty FINAL chunk.
        crypto_secretstream_xchacha20poly1305_push(&state, cipher.data(), &cipherSize, plain.data(),
                                                   static_cast<unsigned long long>(read), nullptr, 0,
                                                   last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                                        : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        ok = writeAll(out, cipher.data(), size_t(cipherSize));
        if (!ok)
            logError("Error writing the encrypted file");
        if (last)
            break;
    }
    sodium_memzero(plain.data(), plain.size());
    sodium_memzero(&state, sizeof state);
    return ok;
}

} // namespace

int init()
{
    // 0 on the first call, 1 when the library was already initialised, -1 on failure.
    return sodium_init();
}

int keyDerivations()
{
    return derivations;
}

QByteArray decryptToBytes(const std::string &path, const char *passPhrase)
{
    // The file is checked first, so that a missing model costs no key derivation.
    if (!checkInput(path))
        return QByteArray();
    Key key;
    if (!key.derive(passPhrase))
        return QByteArray();
    logDebugPath(path, " file exists and is readable");
    logInfoPath("Starting decryption of file: ", path);
    logDebug("Opening file to decrypt in rb mode");
    QFile in(qPath(path));
    if (!in.open(QIODevice::ReadOnly)) {
        logErrorPath(path, " file cannot be opened");
        return QByteArray();
    }
    logDebug("Opening output file in wb mode");
    QByteArray plain;
    // This sink accepts everything, so a false result can only come from the stream itself.
    const bool ok = pullStream(in, key, [&plain](const unsigned char *data, size_t size) {
        plain.append(reinterpret_cast<const char *>(data), qsizetype(size));
        return true;
    });
    logDebug("Closing open file to decrypt");
    in.close();
    wipeKey(key);
    logInfo("File decryption finished");
    if (!ok) {
        // Never hand out a part of the plaintext.
        if (!plain.isEmpty())
            sodium_memzero(plain.data(), size_t(plain.size()));
        return QByteArray();
    }
    return plain;
}

// Returns 1 for failures before the stream is opened. Once pullStream has started, every failure
// gives -1, including a failed write or a failed commit.
int decryptFile(const std::string &in, const std::string &out, const char *passPhrase)
{
    if (!checkInput(in))
        return 1;
    Key key;
    if (!key.derive(passPhrase))
        return 1;
    logDebugPath(in, " file exists and is readable");
    logInfoPath("Starting decryption of file: ", in);
    logInfoPath("Decrypted file will be saved as: ", out);
    logDebug("Opening file to decrypt in rb mode");
    QFile source(qPath(in));
    if (!source.open(QIODevice::ReadOnly)) {
        logErrorPath(in, " file cannot be opened");
        return 1;
    }
    logDebug("Opening output file in wb mode");
    // The output appears only when the whole stream decrypted.
    QSaveFile target(qPath(out));
    if (!target.open(QIODevice::WriteOnly)) {
        logErrorPath(out, " file cannot be opened for writing");
        return 1;
    }
    // Returning false stops pullStream, so a full disk ends the work at the first chunk that
    // cannot be written.
    bool ok = pullStream(source, key, [&target](const unsigned char *data, size_t size) {
        if (writeAll(target, data, size))
            return true;
        logError("Error writing the decrypted file");
        return false;
    });
    logDebug("Closing open output file");
    // QSaveFile writes to a temporary file and commit renames it to the target. After
    // cancelWriting a file that already existed under that name keeps its old contents.
    if (ok)
        ok = target.commit();
    else
        target.cancelWriting();
    logDebug("Closing open file to decrypt");
    source.close();
    wipeKey(key);
    logInfo("File decryption finished");
    return ok ? 0 : -1;
}

// Unlike decryptFile this reports every failure as 1, whether it comes from the key, the files,
// the stream or the commit.
int encryptFile(const std::string &in, const std::string &out, const char *passPhrase)
{
    if (!checkInput(in))
        return 1;
    Key key;
    if (!key.derive(passPhrase))
        return 1;
    logDebugPath(in, " file exists and is readable");
    logInfoPath("Starting encryption of file: ", in);
    logInfoPath("Encrypted file will be saved as: ", out);
    logDebug("Opening file to encrypt in rb mode");
    QFile source(qPath(in));
    if (!source.open(QIODevice::ReadOnly)) {
        logErrorPath(in, " file cannot be opened");
        return 1;
    }
    logDebug("Opening output file in wb mode");
    QSaveFile target(qPath(out));
    if (!target.open(QIODevice::WriteOnly)) {
        logErrorPath(out, " file cannot be opened for writing");
        return 1;
    }
    // A short read (possibly empty) reached the end of the file.
    bool ok = pushStream(source, target, key, [](qint64 read) { return read < kChunkSize; });
    logDebug("Closing open output file");
    if (ok)
        ok = target.commit();
    else
        target.cancelWriting();
    logDebug("Closing open file to encrypt");
    source.close();
    wipeKey(key);
    logInfo("File encryption finished");
    return ok ? 0 : 1;
}

// The caller opens both devices and keeps ownership; neither is closed here. Output goes straight
// to the device, so whatever was written before a failure stays there.
int encryptDevice(QIODevice *in, QIODevice *out, const char *passPhrase)
{
    Key key;
    if (!key.derive(passPhrase))
        return 1;
    // Checked after the key, so unusable devices are reported only once the derivation has
    // succeeded.
    if (!in || !out || !in->isReadable() || !out->isWritable()) {
        logError("Device to encrypt is not readable or output device is not writable");
        return 1;
    }
    const bool ok = pushStream(*in, *out, key, [in](qint64 read) {
        if (read == 0 && !in->atEnd() && !in->waitForReadyRead(30000))
            return true;
        return in->atEnd();
    });
    wipeKey(key);
    logInfo("File encryption finished");
    return ok ? 0 : 1;
}

bool fileExists(const std::string &path)
{
    const QFileInfo info(qPath(path));
    // isFile rules out directories, which also exist and may be readable.
    return info.exists() && info.isFile();
}

bool fileReadable(const std::string &path)
{
    // Looks at permissions without opening the file, so the callers still handle a failing open.
    return QFileInfo(qPath(path)).isReadable();
}

bool fileWritable(const std::string &path)
{
    return QFileInfo(qPath(path)).isWritable();
}

bool stringsEqual(const std::string &a, const std::string &b)
{
    return a == b;
}

void enableDebug(int on)
{
    logInfo("Enabling DEBUG logging");
    debugEnabled = on;
}

void logInfo(const std::string &msg)
{
    writeLine("[ INFO][%s] %s\n", msg);
}

void logError(const std::string &msg)
{
    // The escape sequences switch the terminal to red and back; the reset follows the newline.
    writeLine("\033[31m[ERROR][%s] %s\n\033[0m", msg);
}

void logDebug(const std::string &msg)
{
    // The switch is tested here, so callers log unconditionally and pay only for building the
    // text.
    if (debugEnabled)
        writeLine("\033[34m[DEBUG][%s] %s\n\033[0m", msg);
}

void logWarn(const std::string &msg)
{
    writeLine("\033[33m[ WARN][%s] %s\n\033[0m", msg);
}

// joined adds no separator, so one of the two texts has to bring its own space or colon.
void logInfoPath(const std::string &msg, const std::string &path)
{
    logInfo(joined(msg, path));
}

// Here and in logErrorPath the path comes first, the reverse of logInfoPath. Both parameters have
// the same type, so the compiler does not notice swapped arguments.
void logDebugPath(const std::string &path, const std::string &msg)
{
    logDebug(joined(path, msg));
}

void logErrorPath(const std::string &path, const std::string &msg)
{
    logError(joined(path, msg));
}

void logWarnPath(const std::string &a, const std::string &b)
{
    logWarn(joined(a, b));
}

} // namespace IQModelCipher
