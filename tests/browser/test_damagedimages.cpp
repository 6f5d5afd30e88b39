#include "dngwriter.h"
#include "imagefixtures.h"
#include "iqimageplugins.h"
#include "testutil.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using testutil::DngOptions;

// Truncated and bit-flipped copies of a small file of every format the program reads
// through a plug-in: each read ends with a read error or a picture of the size the reader
// announced, never with a crash (the suite runs under AddressSanitizer).
namespace {

struct Fixture
{
    std::string name;
    QByteArray format;
    QByteArray data;
    // A read with this scaled size (when valid) as well as one without.
    QSize scaled;
    // Bytes a truncated copy must keep for a scaled read to still succeed: a RAW preview
    // that lies before the cut is whole and may be shown.
    int scaledReadNeeds = -1;
};

struct Outcome
{
    bool ok = false;
    QSize size;
    QSize announced;
};

Outcome readCopy(const QByteArray &data, const QByteArray &format, const QSize &scaled)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);
    Outcome outcome;
    outcome.announced = reader.size();
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    const QImage image = reader.read();
    outcome.ok = !image.isNull();
    outcome.size = image.size();
    return outcome;
}

// Deterministic generator for the damaged copies.
class Lcg
{
public:
    explicit Lcg(uint32_t seed) : m_state(seed) {}
    uint32_t next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }

private:
    uint32_t m_state;
};

int previewEnd(const QByteArray &dng)
{
    // The writer stores the preview right before the mosaic, which ends the file.
    const int start = dng.indexOf(QByteArray("\xff\xd8\xff", 3));
    const int end = dng.indexOf(QByteArray("\xff\xd9", 2), start);
    return end < 0 ? -1 : end + 2;
}

class DamagedImages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerImagePlugins();
        ASSERT_TRUE(dir.isValid());
    }

    std::vector<Fixture> fixtures()
    {
        std::vector<Fixture> list;
        DngOptions small;
        small.sensorSize = QSize(96, 64);
        small.previewSize = QSize(48, 32);
        const QByteArray jpegDng = testutil::makeDng(small);
        list.push_back({"dng-jpeg-preview", "dng", jpegDng, QSize(24, 16), previewEnd(jpegDng)});
        DngOptions bitmap = small;
        bitmap.preview = DngOptions::Preview::Bitmap;
        bitmap.orientation = 6;
        // The bitmap ends where the mosaic begins: 96 x 64 samples of two bytes end the file.
        const QByteArray bitmapDng = testutil::makeDng(bitmap);
        list.push_back(
            {"dng-bitmap-preview", "dng", bitmapDng, QSize(16, 24), int(bitmapDng.size()) - 96 * 64 * 2});
        DngOptions none = small;
        none.preview = DngOptions::Preview::None;
        list.push_back({"dng-no-preview", "dng", testutil::makeDng(none), QSize(24, 16)});

        const QImage alpha = testutil::alphaPattern(40, 24);
        const QString heic = dir.filePath(QStringLiteral("f.heic"));
        const QString avif = dir.filePath(QStringLiteral("f.avif"));
        EXPECT_EQ(testutil::encodeHeic(alpha, heic), QString());
        EXPECT_EQ(testutil::encodeAvif(alpha, avif), QString());
        list.push_back({"heic", "heic", readFile(heic), QSize(20, 12)});
        list.push_back({"avif", "avif", readFile(avif), QSize(20, 12)});

        QBuffer tiff;
        tiff.open(QIODevice::WriteOnly);
        testutil::patternImage(40, 24, QImage::Format_RGB32).save(&tiff, "tiff");
        list.push_back({"tiff", "tiff", tiff.data(), QSize(20, 12)});
        QBuffer webp;
        webp.open(QIODevice::WriteOnly);
        alpha.save(&webp, "webp", 80);
        list.push_back({"webp", "webp", webp.data(), QSize(20, 12)});
        return list;
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(DamagedImages, IntactFixturesRead)
{
    for (const Fixture &f : fixtures()) {
        SCOPED_TRACE(f.name);
        ASSERT_FALSE(f.data.isEmpty());
        const Outcome full = readCopy(f.data, f.format, QSize());
        EXPECT_TRUE(full.ok);
        EXPECT_EQ(full.size, full.announced);
        const Outcome scaled = readCopy(f.data, f.format, f.scaled);
        EXPECT_TRUE(scaled.ok);
        EXPECT_EQ(scaled.size, f.scaled);
    }
}

TEST_F(DamagedImages, TruncatedCopiesAreReadErrors)
{
    for (const Fixture &f : fixtures()) {
        const int length = int(f.data.size());
        std::vector<int> cuts{0, 1, 4, 8, 12, 16, 32, 64, length - 1, length - 2, length - 16};
        for (int i = 1; i < 40; ++i)
            cuts.push_back(length * i / 40);
        for (int cut : cuts) {
            if (cut < 0 || cut >= length)
                continue;
            SCOPED_TRACE(f.name + " cut at " + std::to_string(cut) + " of " + std::to_string(length));
            const QByteArray copy = f.data.left(cut);
            EXPECT_FALSE(readCopy(copy, f.format, QSize()).ok);
            const Outcome scaled = readCopy(copy, f.format, f.scaled);
            if (f.scaledReadNeeds >= 0 && cut >= f.scaledReadNeeds) {
                EXPECT_EQ(scaled.size, scaled.ok ? f.scaled : QSize());
            } else {
                EXPECT_FALSE(scaled.ok);
            }
        }
    }
}

TEST_F(DamagedImages, BitFlippedCopiesNeverCrash)
{
    // A flipped bit inside the pixel data cannot always be told from a real picture; what
    // counts is that nothing crashes and a picture that arrives has the promised size.
    for (const Fixture &f : fixtures()) {
        Lcg random(0x9e3779b9u ^ uint32_t(f.data.size()));
        int errors = 0;
        const int copies = 60;
        for (int n = 0; n < copies; ++n) {
            QByteArray copy = f.data;
            // Early copies hit the headers, where most of the structure is.
            const int span = n < copies / 2 ? std::min<int>(int(copy.size()), 512) : int(copy.size());
            const int flips = 1 + int(random.next() % 4);
            for (int k = 0; k < flips; ++k) {
                const int at = int(random.next() % uint32_t(span));
                copy[at] = char(copy[at] ^ char(1 << (random.next() % 8)));
            }
            SCOPED_TRACE(f.name + " copy " + std::to_string(n));
            for (const QSize &scaled : {QSize(), f.scaled}) {
                const Outcome outcome = readCopy(copy, f.format, scaled);
                if (!outcome.ok) {
                    ++errors;
                    continue;
                }
                if (scaled.isValid() && f.format == "dng") {
                    // A RAW preview keeps its aspect ratio inside the box.
                    EXPECT_TRUE(outcome.size.width() <= scaled.width() &&
                                outcome.size.height() <= scaled.height());
                } else if (scaled.isValid()) {
                    EXPECT_EQ(outcome.size, scaled);
                } else {
                    EXPECT_EQ(outcome.size, outcome.announced);
                }
            }
        }
        // Printed so that a change in how strictly a reader rejects damage shows.
        std::printf("%s: %d of %d damaged reads were errors\n", f.name.c_str(), errors, 2 * copies);
    }
}
