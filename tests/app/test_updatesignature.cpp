/*
 * Checks how the signing key setting is parsed and how a file on disk is verified against a
 * signature and a public key. Both functions report bad input through their result, an empty key
 * or false, so the tests feed them one valid case and then variations that each break a single
 * condition.
 */
#include "downloader.h"
#include "iqupdatesignature.h"
#include "updatetesthelpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(UpdateSignature, KeySettingIsSixtyFourHexDigits)
{
    const QByteArray key =
        QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");
    // Digits of either case and surrounding whitespace are accepted; 64 digits become 32 bytes.
    EXPECT_EQ(parseSigningKey("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF"), key);
    EXPECT_EQ(parseSigningKey(" 00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF\n"), key);
    // In order: nothing, 63 digits, 66 digits, a non-hex last letter, and a space in place of a
    // digit. QByteArray::fromHex skips invalid characters and pads an odd count, so 63 digits also
    // decode to 32 bytes; checking the decoded length alone would let three of these through.
    const char *rejected[] = {
        "",
        "00112233445566778899aabbccddeeff00112233445566778899aabbccddeef",
        "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00",
        "00112233445566778899aabbccddeeff00112233445566778899aabbccddeefg",
        "00112233445566778899aabbccddeeff 0112233445566778899aabbccddeeff",
    };
    for (const char *text : rejected)
        EXPECT_TRUE(parseSigningKey(text).isEmpty()) << text;
    // A new Downloader trusts the build's key (none in a default build).
    EXPECT_EQ(Downloader().publicKey(), updateSigningKey());
}

TEST(UpdateSignature, WholeFileUnderTheKey)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const updatetest::SigningKey key = updatetest::SigningKey::generate();
    const QByteArray body = updatetest::installerBytes(100000);
    const QString path = folder.filePath(QStringLiteral("setup.exe"));
    const QString empty = folder.filePath(QStringLiteral("empty.exe"));
    {
        // The inner scope closes both files, which flushes the buffered body before verification
        // reads it. Opening the second for writing is enough to create it with zero length.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        QFile none(empty);
        ASSERT_TRUE(none.open(QIODevice::WriteOnly));
    }
    const QByteArray signature = key.sign(body);
    EXPECT_TRUE(verifyFileSignature(path, signature, key.publicKey));
    // An empty file is valid content and passes with a signature made over zero bytes.
    EXPECT_TRUE(verifyFileSignature(empty, key.sign(QByteArray()), key.publicKey));

    // This signature covers the first 99999 of 100000 bytes, so one uncovered byte at the end is
    // enough for rejection.
    EXPECT_FALSE(verifyFileSignature(path, key.sign(body.left(body.size() - 1)), key.publicKey));
    EXPECT_FALSE(verifyFileSignature(path, signature, updatetest::SigningKey::generate().publicKey));
    EXPECT_FALSE(verifyFileSignature(path, signature, QByteArray()));
    // A key or signature one byte short must give false, as must an empty one.
    EXPECT_FALSE(verifyFileSignature(path, signature, key.publicKey.left(31)));
    EXPECT_FALSE(verifyFileSignature(path, signature.left(63), key.publicKey));
    EXPECT_FALSE(verifyFileSignature(path, QByteArray(), key.publicKey));
    EXPECT_FALSE(verifyFileSignature(empty, signature, key.publicKey));
    // A path that doesn't exist and one that names a folder can't be read as a file, and both
    // count as failed verification.
    EXPECT_FALSE(
        verifyFileSignature(folder.filePath(QStringLiteral("missing.exe")), signature, key.publicKey));
    EXPECT_FALSE(verifyFileSignature(folder.path(), signature, key.publicKey));
}

} // namespace
