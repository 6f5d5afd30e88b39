/*
 * Runs the film engine from image to finished pixels for the eleven looks in kFilms. runFilm sets
 * up a fresh engine with image, type, colour table and grain, and applies it once. ScopedFilmData
 * replaces the film data for the length of a scope, and one test crafts that data so the output
 * shows which parts were read. The remaining tests cover refused calls, a concurrent first load,
 * images one pixel high or wide, and a contact sheet whose looks must all differ.
 */
#include "film_test_support.h"
#include "iqfilmengine.h"
#include "testutil.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace filmtest;

namespace {

// table and grain count from 1, so table 18 is record 17 of the data, and grain 0 stands for no
// grain. The type 3 films are the ones with grain, and they are the black and white ones.
struct Film
{
    int id;
    const char *name;
    int type, table, grain;
};

// The film ids of the Filters tool.
const Film kFilms[] = {
    {14, "Chill", 4, 28, 0},
    {15, "Psychedelic", 4, 27, 0},
    {16, "Kodak BW 400CN", 3, 18, 13},
    {17, "Kodak Tri-X 400", 3, 19, 14},
    {18, "Kodak T-Max 3200", 3, 20, 15},
    {19, "Fuji Neopan Acros 100", 3, 21, 16},
    {20, "Ilford Pan F Plus 50", 3, 22, 17},
    {21, "Ilford XP2", 3, 23, 18},
    {22, "Ilford Delta 400", 3, 24, 19},
    {23, "Ilford HP5 Plus 400", 3, 25, 20},
    {24, "Ilford HPS 800", 3, 26, 21},
};

int runFilm(const Film &f, const uint8_t *src, int w, int h, int stride, uint8_t *dst)
{
    IQFilmEngine engine;
    EXPECT_EQ(engine.setImage(src, w, h, stride, false), FILM_OK);
    engine.setFilmType(f.type);
    engine.setFilm(f.table);
    engine.setGrain(f.grain);
    return engine.apply(dst, w, h, stride);
}

// Every film reads its own colour table and grain block and no other: the file holds a
// channel swap only in the film's record and strong grain only in its block.
TEST(IQFilmEngine, EachFilmReadsOnlyItsOwnRecordAndGrainBlock)
{
    const int w = 120, h = 90, stride = w * 3 + 4;
    const auto img = bgrPattern(w, h, stride, 20, 220);
    for (const Film &f : kFilms) {
        for (bool ownGrain : {false, true}) {
            // A new copy for each pass, so the channel swap of one film does not linger in
            // another's run.
            std::vector<uint8_t> data = markedData();
            swapTable(record(data, f.table - 1));
            // With ownGrain false the film's own block is zero and the others are full; with
            // ownGrain true it is the reverse. A film without grain therefore runs once with every
            // block full and once with every block zero, and must add no grain in either.
            for (int n = 1; n <= FILM_GRAIN_BLOCK_COUNT; ++n)
                std::fill_n(grainBlock(data, n), FILM_GRAIN_BLOCK_SIZE,
                            uint8_t((n == f.grain) == ownGrain ? 255 : 0));
            ScopedFilmData crafted(data);

            std::vector<uint8_t> out(img.size(), 7);
            ASSERT_EQ(runFilm(f, img.data(), w, h, stride, out.data()), FILM_OK) << f.name;
            int changed = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t *in = &img[size_t(y) * stride + size_t(x) * 3];
                    const uint8_t *o = &out[size_t(y) * stride + size_t(x) * 3];
                    // The swap makes the source with channels 0 and 2 exchanged the expected
                    // result; a pixel counts once, however many channels differ.
                    changed += o[0] != in[2] || o[1] != in[1] || o[2] != in[0];
                }
            if (ownGrain && f.grain)
                EXPECT_GT(changed, w * h / 2) << f.name << ": its grain block adds grain";
            else
                EXPECT_EQ(changed, 0) << f.name << (ownGrain ? "" : ": another grain block was used");
            EXPECT_EQ(out[size_t(stride) - 1], 7) << "row padding is not written";
        }
    }
}

TEST(IQFilmEngine, FailedRunLeavesDestinationUntouched)
{
    const int w = 16, h = 8, stride = w * 3;
    const auto img = bgrPattern(w, h, stride);
    std::vector<uint8_t> out(img.size(), 9);
    const std::vector<uint8_t> untouched = out;
    {
        IQFilmEngine engine;
        engine.setImage(img.data(), w, h, stride, false);
        engine.setFilmType(3);
        engine.setFilm(18);
        // The stride grows by 3 to 51 bytes, enough for 17 pixels, so the width is the one thing
        // wrong with this call.
        EXPECT_EQ(engine.apply(out.data(), w + 1, h, stride + 3), FILM_ERR_ARGUMENT) << "size differs";
        EXPECT_EQ(engine.apply(out.data(), w, h, stride - 1), FILM_ERR_ARGUMENT);
        EXPECT_EQ(engine.apply(nullptr, w, h, stride), FILM_ERR_ARGUMENT);
        // Declared after the argument checks, since from here on apply finds no data.
        ScopedFilmData none;
        EXPECT_EQ(engine.apply(out.data(), w, h, stride), FILM_ERR_NO_DATA);
        EXPECT_EQ(out, untouched);
    }
    IQFilmEngine withoutImage;
    // The variable none has gone out of scope by now, so the missing image is what causes this
    // error.
    EXPECT_EQ(withoutImage.apply(out.data(), w, h, stride), FILM_ERR_ARGUMENT);
    EXPECT_EQ(out, untouched);
}

// Previews and runs start in several threads at once while nothing is loaded yet.
TEST(IQFilmEngine, FirstLoadFromManyThreads)
{
    const int w = 200, h = 120, stride = w * 3;
    const auto img = bgrPattern(w, h, stride);
    for (int round = 0; round < 3; ++round) {
        // runFilm succeeds under this declaration although apply alone fails in the previous test:
        // there the engine was set up before the data was taken away, here afterwards.
        ScopedFilmData none;
        std::vector<std::vector<uint8_t>> results(6, std::vector<uint8_t>(img.size()));
        std::vector<int> codes(results.size(), -100);
        std::vector<std::thread> threads;
        // i is captured by value because the loop moves on while the thread runs. The vectors are
        // sized beforehand, so a thread writes its own slots without reallocation.
        for (size_t i = 0; i < results.size(); ++i)
            threads.emplace_back(
                [&, i] { codes[i] = runFilm(kFilms[2], img.data(), w, h, stride, results[i].data()); });
        for (auto &t : threads)
            t.join();
        for (size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(codes[i], FILM_OK);
            EXPECT_EQ(results[i], results[0]) << "thread " << i;
        }
        EXPECT_NE(results[0], img);
    }
}

TEST(IQFilmEngine, ThinImagesAtLargeGrainScale)
{
    // 3456 x 1 has size factor 4.1: film 20's grain zooms by 2.025, wider than one row.
    for (auto [w, h] : {std::pair{3456, 1}, std::pair{1, 3456}, std::pair{1, 1}}) {
        const int stride = w * 3;
        const auto img = bgrPattern(w, h, stride, 60, 190);
        std::vector<uint8_t> out(img.size());
        ASSERT_EQ(runFilm(kFilms[6], img.data(), w, h, stride, out.data()), FILM_OK) << w << " x " << h;
        for (size_t i = 0; i < out.size(); i += 3)
            ASSERT_TRUE(out[i] == out[i + 1] && out[i] == out[i + 2]);
    }
    IQFilmEngine engine;
    const auto img = bgrPattern(2000, 10, 6000);
    engine.setImage(img.data(), 2000, 10, 6000, false);
    double factor = 0;
    engine.sizeFactor(&factor);
    EXPECT_DOUBLE_EQ(factor, 1.1);
}

QImage bgrImage(const std::vector<uint8_t> &data, int w, int h, int stride)
{
    // The QImage constructor wraps the caller's buffer; copy() gives the result its own pixels, so
    // it may outlive data.
    return QImage(data.data(), w, h, stride, QImage::Format_BGR888).copy();
}

// Every look on a photograph, written as a contact sheet for inspection.
TEST(IQFilmEngine, ContactSheetOfEveryLook)
{
    QImage photo(testutil::dataPath("fruits.jpg"));
    ASSERT_FALSE(photo.isNull());
    photo = photo.convertToFormat(QImage::Format_BGR888);
    // Qt pads rows, so the stride comes from the image and not from 3 * w.
    const int w = photo.width(), h = photo.height(), stride = int(photo.bytesPerLine());
    const std::vector<uint8_t> src(photo.constBits(), photo.constBits() + size_t(stride) * h);

    const int columns = 4, label = 22;
    QImage sheet(columns * w, 3 * (h + label), QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    // Cell i is at column i % 4 and row i / 4, so 5 is the second cell of the second row.
    auto place = [&](int i, const QImage &img, const QString &name) {
        const QPoint at((i % columns) * w, (i / columns) * (h + label));
        painter.drawImage(at + QPoint(0, label), img);
        painter.drawText(QRect(at, QSize(w, label)), Qt::AlignCenter, name);
    };
    place(0, photo, QStringLiteral("Original"));

    std::vector<std::vector<uint8_t>> looks;
    for (size_t i = 0; i < std::size(kFilms); ++i) {
        const Film &f = kFilms[i];
        std::vector<uint8_t> out(src.size());
        ASSERT_EQ(runFilm(f, src.data(), w, h, stride, out.data()), FILM_OK) << f.name;
        place(int(i) + 1, bgrImage(out, w, h, stride), QString::fromLatin1(f.name));

        long grey = 0;
        double diff = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t *o = &out[size_t(y) * stride + size_t(x) * 3];
                const uint8_t *s = &src[size_t(y) * stride + size_t(x) * 3];
                grey += o[0] == o[1] && o[1] == o[2];
                diff += std::abs(o[0] - s[0]) + std::abs(o[1] - s[1]) + std::abs(o[2] - s[2]);
            }
        if (f.grain)
            EXPECT_EQ(grey, long(w) * h) << f.name << " is black and white";
        else
            EXPECT_LT(grey, long(w) * h / 10) << f.name << " keeps colour";
        EXPECT_GT(diff / (double(w) * h * 3), 3.0) << f.name << " changes the photo";
        // looks fills in kFilms order, so index j names the film. out is moved away afterwards and
        // must not be read again.
        for (size_t j = 0; j < looks.size(); ++j)
            EXPECT_NE(looks[j], out) << f.name << " looks like " << kFilms[j].name;
        looks.push_back(std::move(out));
    }
    // Painting must end before the sheet is saved, and save does not create a missing directory.
    painter.end();
    QDir().mkpath(testutil::outputPath(QString()));
    EXPECT_TRUE(sheet.save(testutil::outputPath(QStringLiteral("film_contact_sheet.png"))));
}

} // namespace
