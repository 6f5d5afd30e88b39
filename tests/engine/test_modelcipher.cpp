/*
 * Checks the model cipher against streams built by a separate encryptor, then its own encryptors
 * and decryptors against each other. A generated payload is encrypted, written as a fixture file
 * and decrypted by path; the outcome is read from the returned bytes or code and from the log
 * lines on standard output, which have to be captured around the call and are then parsed. The
 * byte positions follow the stream's layout: a 24-byte header, then chunks of up to 81,920 bytes
 * that each grow by 17, the last marked final. The count of key derivations outlasts a single
 * call, so it is compared with a value read beforehand.
 */
#include "iqmodelcipher.h"
#include "iqmodelsecrets.h"
#include "standincipher.h"
#include "testutil.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Built from a pointer and a length, so the source array need not end in a zero; the string adds
// the one that the c_str() calls rely on.
const std::string kPassPhrase(reinterpret_cast<const char *>(iqmodelsecrets::kPassPhrase),
                              iqmodelsecrets::kPassPhraseLength);

// i * 31 alone repeats every 256 bytes, so the second term shifts the pattern by 7 every 512. With
// seed 0, byte 0 is 0 and byte 81,920 is 160 * 7 = 1,120, or 96 in its low byte, so chunks that
// were swapped or repeated would show.
QByteArray plaintext(int size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + (i >> 9) * 7 + seed) & 0xff);
    return bytes;
}

// Only forms the name and creates nothing, so it also serves for inputs that must not exist.
std::string fixturePath(const QString &name)
{
    return testutil::outputPath(QStringLiteral("cipher_") + name).toStdString();
}

std::string writeFixture(const QString &name, const QByteArray &bytes)
{
    // EXPECT and not ASSERT, because gtest's fatal assertions cannot be used in a function that
    // returns a value.
    const std::string path = fixturePath(name);
    EXPECT_TRUE(standin::writeFile(QString::fromStdString(path), bytes));
    return path;
}

// The C library's ctime text without its newline: "Mon Dec 14 01:16:52 2026".
bool isTimeText(const std::string &t)
{
    static const std::string days = "SunMonTueWedThuFriSat";
    static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    auto digits = [&t](size_t at, size_t n) {
        for (size_t i = at; i < at + n; ++i)
            if (!std::isdigit(static_cast<unsigned char>(t[i])))
                return false;
        return true;
    };
    // The size is tested first, so the indexing after it stays within the 24 characters. A day
    // below 10 is padded with a space, so position 8 may be a space or a digit.
    return t.size() == 24 && days.find(t.substr(0, 3)) % 3 == 0 && months.find(t.substr(4, 3)) % 3 == 0 &&
           t[3] == ' ' && t[7] == ' ' && (t[8] == ' ' || digits(8, 1)) && digits(9, 1) && t[10] == ' ' &&
           digits(11, 2) && t[13] == ':' && digits(14, 2) && t[16] == ':' && digits(17, 2) && t[19] == ' ' &&
           digits(20, 4);
}

// The messages of the lines of one kind ("ERROR", " INFO", " WARN", "DEBUG") in
// captured output, each checked for its colour, time text and ending.
std::vector<std::string> linesOf(const std::string &output, const std::string &kind)
{
    // Any kind other than the first three gets the debug colour, so a misspelt kind finds no lines
    // instead of failing.
    const std::string colour = kind == " INFO"   ? ""
                               : kind == "ERROR" ? "\033[31m"
                               : kind == " WARN" ? "\033[33m"
                                                 : "\033[34m";
    const std::string open = colour + "[" + kind + "][";
    const std::string close = colour.empty() ? "" : "\033[0m";
    std::vector<std::string> messages;
    for (size_t at = output.find(open); at != std::string::npos; at = output.find(open, at)) {
        const size_t time = at + open.size();
        const size_t text = output.find("] ", time);
        const size_t end = output.find('\n', text);
        if (text == std::string::npos || end == std::string::npos) {
            ADD_FAILURE() << "unfinished line in " << output;
            break;
        }
        EXPECT_TRUE(isTimeText(output.substr(time, text - time))) << output.substr(time, text - time);
        // The reset code follows the newline, hence end + 1. For INFO it is empty and the
        // comparison holds trivially.
        EXPECT_EQ(output.compare(end + 1, close.size(), close), 0) << "line without its colour reset";
        messages.push_back(output.substr(text + 2, end - text - 2));
        // Resumes at the newline, so a message that itself contains the opening text is not
        // counted twice.
        at = end;
    }
    return messages;
}

TEST(ModelCipher, DecryptsIndependentlyEncryptedFiles)
{
    struct Case
    {
        int size;
        bool finalOnLastFullChunk; // the device encryptor's layout
    };
    // The sizes lie just below, on and just above one chunk of 81,920; 300,007 is three full
    // chunks and 54,247 bytes. Exact multiples appear in both layouts, since there the final mark
    // can sit on the last full chunk or on an empty one after it.
    const Case cases[] = {{0, false},      {1, false},      {81919, false}, {81920, false}, {81921, false},
                          {163840, false}, {300007, false}, {81920, true},  {163840, true}};
    for (const Case &c : cases) {
        const QByteArray plain = plaintext(c.size, c.size & 0xff);
        QByteArray encrypted;
        if (c.finalOnLastFullChunk) {
            std::vector<standin::StreamChunk> chunks;
            // For 163,840 the first chunk gives 81,920 >= 163,840, false, and the second 163,840
            // >= 163,840, true, so the mark falls on the last one.
            for (int at = 0; at < c.size; at += standin::kChunkSize)
                chunks.push_back({plain.mid(at, standin::kChunkSize), at + standin::kChunkSize >= c.size});
            encrypted = standin::encryptChunks(chunks);
        } else {
            encrypted = standin::encryptModel(plain);
        }
        const std::string path =
            writeFixture(QStringLiteral("plain_%1_%2").arg(c.size).arg(c.finalOnLastFullChunk), encrypted);
        CaptureStdout();
        const QByteArray decrypted = IQModelCipher::decryptToBytes(path, kPassPhrase.c_str());
        const std::string output = GetCapturedStdout();
        EXPECT_EQ(decrypted.size(), plain.size()) << c.size;
        EXPECT_TRUE(decrypted == plain) << c.size;
        EXPECT_TRUE(linesOf(output, "ERROR").empty()) << output;
        EXPECT_EQ(linesOf(output, " INFO"), (std::vector<std::string>{"Starting decryption of file: " + path,
                                                                      "File decryption finished"}));
    }
}

TEST(ModelCipher, DamagedFilesGiveNothingAndTheirError)
{
    const QByteArray plain = plaintext(163840 + 500, 3);
    const QByteArray good = standin::encryptModel(plain);
    QByteArray flipped = good;
    // Skips the header and the whole first chunk and flips one bit 1,000 bytes into the second, so
    // the first chunk still decrypts before the error is met.
    flipped[24 + 81937 + 1000] = char(flipped[24 + 81937 + 1000] ^ 0x10);
    // Both chunks carry the final mark, so the stream ends after the first while data remains in
    // the file.
    const QByteArray finalFirst =
        standin::encryptChunks({{plain.left(81920), true}, {plain.mid(81920, 100), true}});

    const std::string corrupted = "Corrupted chunk encountered";
    const std::string premature =
        "Premature end (end of file to decrypt reached before the end of the stream)";
    const std::string truncated = "Truncated file (end of file to decrypt reached before the final chunk)";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"short header", good.left(10), "Incomplete header"},
        {"header only", good.left(24), truncated},
        {"second chunk flipped", flipped, corrupted},
        {"cut inside the last chunk", good.left(good.size() - 5), corrupted},
        {"final chunk missing", good.left(24 + 2 * 81937), truncated},
        {"final chunk then more data", finalFirst, premature},
        // A short final chunk takes the extra byte into its own read.
        {"a byte after the final chunk", good + QByteArray(1, '\0'), corrupted},
    };
    for (const Case &c : cases) {
        const std::string path = writeFixture(QString::fromLatin1(c.name).replace(' ', '_'), c.bytes);
        CaptureStdout();
        const QByteArray decrypted = IQModelCipher::decryptToBytes(path, kPassPhrase.c_str());
        const std::string output = GetCapturedStdout();
        // Chunks decrypted before the damage must not be handed out either.
        EXPECT_TRUE(decrypted.isEmpty()) << c.name << ": " << decrypted.size() << " bytes";
        EXPECT_EQ(linesOf(output, "ERROR"), std::vector<std::string>{c.error}) << c.name << "\n" << output;
    }

    // Another pass phrase fails on the first chunk.
    const std::string goodPath = writeFixture(QStringLiteral("good"), good);
    CaptureStdout();
    EXPECT_TRUE(IQModelCipher::decryptToBytes(goodPath, "other.pass.phrase").isEmpty());
    EXPECT_EQ(linesOf(GetCapturedStdout(), "ERROR"), std::vector<std::string>{corrupted});

    const std::string missing = fixturePath(QStringLiteral("missing"));
    CaptureStdout();
    EXPECT_TRUE(IQModelCipher::decryptToBytes(missing, kPassPhrase.c_str()).isEmpty());
    EXPECT_EQ(linesOf(GetCapturedStdout(), "ERROR"),
              std::vector<std::string>{missing + " file does not exists"});
}

// Loading several models derives the key of their pass phrase once, not at every load.
TEST(ModelCipher, TheKeyIsDerivedOnceForItsPassPhrase)
{
    const QByteArray plain = plaintext(90000, 11);
    const std::string path = writeFixture(QStringLiteral("reused"), standin::encryptModel(plain));
    ASSERT_TRUE(IQModelCipher::decryptToBytes(path, kPassPhrase.c_str()) == plain);
    // Read after a first successful load, so the key is already held, and keys derived by earlier
    // tests in the same process do not matter.
    const int held = IQModelCipher::keyDerivations();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(IQModelCipher::decryptToBytes(path, kPassPhrase.c_str()) == plain);
    EXPECT_EQ(IQModelCipher::keyDerivations(), held);

    // Another pass phrase gets its own key, never the one held, and back again.
    const char *const other = "other.pass.phrase";
    // The decryption fails, yet the key had to be derived to find that out, so the count goes up
    // by one. Encrypting and decrypting with the same phrase next must not raise it again.
    EXPECT_TRUE(IQModelCipher::decryptToBytes(path, other).isEmpty());
    EXPECT_EQ(IQModelCipher::keyDerivations(), held + 1);
    const std::string source = writeFixture(QStringLiteral("reused_plain"), plain);
    const std::string own = fixturePath(QStringLiteral("reused_other"));
    EXPECT_EQ(IQModelCipher::encryptFile(source, own, other), 0);
    EXPECT_TRUE(IQModelCipher::decryptToBytes(own, other) == plain);
    EXPECT_EQ(IQModelCipher::keyDerivations(), held + 1);
    EXPECT_TRUE(IQModelCipher::decryptToBytes(own, kPassPhrase.c_str()).isEmpty());
    EXPECT_TRUE(IQModelCipher::decryptToBytes(path, kPassPhrase.c_str()) == plain);

    // Threads loading at the same time all decrypt with the one key.
    const int before = IQModelCipher::keyDerivations();
    // The threads count successes, which are judged after the joins: 4 threads with 3 loads each
    // make 12.
    std::atomic<int> decrypted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 3; ++i)
                decrypted += IQModelCipher::decryptToBytes(path, kPassPhrase.c_str()) == plain ? 1 : 0;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(decrypted, 12);
    EXPECT_EQ(IQModelCipher::keyDerivations(), before);
}

// An empty model and a failure both return an empty array; the absence of an ERROR line is what
// tells them apart.
TEST(ModelCipher, EmptyFinalChunkIsAnEmptyModel)
{
    const QByteArray encrypted = standin::encryptChunks({{QByteArray(), true}});
    ASSERT_EQ(encrypted.size(), 24 + 17);
    const std::string path = writeFixture(QStringLiteral("empty"), encrypted);
    CaptureStdout();
    EXPECT_TRUE(IQModelCipher::decryptToBytes(path, kPassPhrase.c_str()).isEmpty());
    EXPECT_TRUE(linesOf(GetCapturedStdout(), "ERROR").empty());
}

TEST(ModelCipher, EncryptorsWriteTheFormatsLayout)
{
    // An exact multiple of the chunk size, where the two encryptors differ: the file form gives 24
    // + 2 * 81,937 + 17 = 163,915 bytes, the device form 163,898.
    const QByteArray plain = plaintext(163840, 9);
    const std::string in = writeFixture(QStringLiteral("source"), plain);
    const std::string out = fixturePath(QStringLiteral("encrypted"));
    CaptureStdout();
    EXPECT_EQ(IQModelCipher::encryptFile(in, out, kPassPhrase.c_str()), 0);
    const std::string output = GetCapturedStdout();
    EXPECT_EQ(linesOf(output, " INFO"), (std::vector<std::string>{"Starting encryption of file: " + in,
                                                                  "Encrypted file will be saved as: " + out,
                                                                  "File encryption finished"}));
    // Two full chunks and an empty FINAL one.
    EXPECT_EQ(QFileInfo(QString::fromStdString(out)).size(), 24 + 2 * 81937 + 17);
    EXPECT_TRUE(IQModelCipher::decryptToBytes(out, kPassPhrase.c_str()) == plain);

    const std::string decrypted = fixturePath(QStringLiteral("decrypted"));
    EXPECT_EQ(IQModelCipher::decryptFile(out, decrypted, kPassPhrase.c_str()), 0);
    EXPECT_TRUE(standin::readFile(QString::fromStdString(decrypted)) == plain);

    // The device encryptor marks the last full read FINAL; both decrypt the same.
    QBuffer source;
    source.setData(plain);
    source.open(QIODevice::ReadOnly);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    EXPECT_EQ(IQModelCipher::encryptDevice(&source, &target, kPassPhrase.c_str()), 0);
    EXPECT_EQ(target.data().size(), 24 + 2 * 81937);
    const std::string devicePath = writeFixture(QStringLiteral("device"), target.data());
    EXPECT_TRUE(IQModelCipher::decryptToBytes(devicePath, kPassPhrase.c_str()) == plain);

    // Never opened, so the encryptor has to report it with 1.
    QBuffer closed;
    EXPECT_EQ(IQModelCipher::encryptDevice(&closed, &target, kPassPhrase.c_str()), 1);
}

TEST(ModelCipher, DecryptFileWritesNothingFromADamagedStream)
{
    // 100,000 bytes make one full chunk and one of 18,080. Losing the last byte spoils the second
    // alone, so this shows that the first is not written out ahead of the check.
    const QByteArray encrypted = standin::encryptModel(plaintext(100000, 5));
    const std::string in = writeFixture(QStringLiteral("cut"), encrypted.left(encrypted.size() - 1));
    const std::string out = fixturePath(QStringLiteral("cut_plain"));
    // A file left by an earlier run would make the existence check below fail.
    QFile::remove(QString::fromStdString(out));
    CaptureStdout();
    EXPECT_EQ(IQModelCipher::decryptFile(in, out, kPassPhrase.c_str()), -1);
    EXPECT_EQ(linesOf(GetCapturedStdout(), "ERROR"), std::vector<std::string>{"Corrupted chunk encountered"});
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out)));

    CaptureStdout();
    // An input that does not exist gives 1, a damaged stream -1. Each of these two calls adds one
    // ERROR line.
    EXPECT_EQ(IQModelCipher::decryptFile(fixturePath(QStringLiteral("none")), out, kPassPhrase.c_str()), 1);
    EXPECT_EQ(IQModelCipher::encryptFile(fixturePath(QStringLiteral("none")), out, kPassPhrase.c_str()), 1);
    EXPECT_EQ(linesOf(GetCapturedStdout(), "ERROR").size(), 2u);
}

TEST(ModelCipher, LogLines)
{
    CaptureStdout();
    IQModelCipher::logInfo("info text");
    IQModelCipher::logError("error text");
    IQModelCipher::logWarnPath("warn ", "text");
    IQModelCipher::logDebug("hidden");
    IQModelCipher::enableDebug(1);
    IQModelCipher::logDebugPath("/some/path", " file exists and is readable");
    IQModelCipher::enableDebug(0);
    IQModelCipher::logDebug("hidden again");
    // The path alone is longer than the limit, so the joined text is cut inside it and the suffix
    // is lost.
    IQModelCipher::logErrorPath(std::string(5000, 'p'), " file does not exists");
    const std::string output = GetCapturedStdout();

    // Both enableDebug calls log the same line, the one with 0 included.
    EXPECT_EQ(linesOf(output, " INFO"),
              (std::vector<std::string>{"info text", "Enabling DEBUG logging", "Enabling DEBUG logging"}));
    EXPECT_EQ(linesOf(output, " WARN"), std::vector<std::string>{"warn text"});
    EXPECT_EQ(linesOf(output, "DEBUG"), std::vector<std::string>{"/some/path file exists and is readable"});
    // Joined texts are cut to 4,095 characters.
    EXPECT_EQ(linesOf(output, "ERROR"), (std::vector<std::string>{"error text", std::string(4095, 'p')}));
    // One search covers both debug texts, sent before debugging was turned on and after it was
    // turned off.
    EXPECT_EQ(output.find("hidden"), std::string::npos);
}

} // namespace
