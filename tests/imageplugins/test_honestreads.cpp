/*
 * Checks that the image plug-ins still read a folder of sample HEIC and AVIF files to the exact
 * pixels recorded in a table of SHA-1 hashes, and holds the code that makes those files and that
 * table. One ordinary test compares the table with the folder; the other reads each row twice and
 * compares format, size and hash. Two tests disabled by name write the samples, then read them and
 * print the rows, with a PNG of each full read. Recording and checking share the same reading and
 * hashing functions, so changing either calls for a new table. The order is files, then table and
 * PNGs, then checks.
 */
#include "heiffixtures.h"
#include "imagefixtures.h"
#include "iqimagefileitem.h"
#include "iqimageplugins.h"
#include "pluginstestsupport.h"
#include "testutil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Files of tests/data/honest, written as encoders, phones and cameras write them, and the
// exact pixels the plug-ins read from them: a full read, scaled reads and the browser's
// thumbnail. The files come from HonestFiles.DISABLED_Make (tests/data/honest/make.sh),
// the table and the full reads' PNGs from HonestFiles.DISABLED_Record.

namespace honestreads {

// The enumerators appear in the table as C++ source, because wayName spells them exactly as they
// are written here. A new one needs a case in both readWay and wayName, and a line in readsOf
// before it is recorded.
enum Way
{
    Full,    // QImageReader(path).read()
    Scaled,  // the same with setScaledSize(request)
    Browser, // IQImageFileItem(path).thumbnail(request)
};

// Short names that formatName prints, so that a printed row compiles when it is pasted into the
// table. The two sides have to keep the same spelling.
constexpr QImage::Format RGB888 = QImage::Format_RGB888;
constexpr QImage::Format RGBA8888 = QImage::Format_RGBA8888;

// One row of the table. A full read has no request, written {} in the table, which is an invalid
// QSize. The size is that of the picture that came back and may differ from the request: the
// browser's 120 x 120 for a 160 x 120 file gives 120 x 90. The members are in the order in which
// the recorder prints them, since the rows are aggregate initializers.
struct Read
{
    const char *file;
    Way way;
    QSize request;
    QImage::Format format;
    QSize size;
    const char *sha1; // of each row's width * bytes per pixel, without padding
};

// An empty name gives the folder itself, which is how honestFiles lists it.
QString honestPath(const QString &name)
{
    return testutil::dataPath(QStringLiteral("honest/") + name);
}

// The reference picture of a full read: the read's pixels, lossless.
QString pngPath(const QString &file)
{
    // The suffix goes behind the whole name, extension included, so heic-444.heic gives
    // heic-444.heic.png. A HEIC and an AVIF file of the same base name would keep separate PNGs,
    // and the PNGs stay out of honestFiles, whose patterns end in the coded formats' extensions.
    return honestPath(file + QStringLiteral(".png"));
}

// Recorder and checks both read through here, so that a row and its check can't come from
// different calls. Each call makes a new reader or item from the path. A full or scaled read that
// fails shows as a null image, without the reader's error text, and the callers have to allow for
// that.
QImage readWay(const QString &path, Way way, QSize request)
{
    switch (way) {
    case Full:
        return QImageReader(path).read();
    case Scaled: {
        QImageReader reader(path);
        // This has to come before read(), which hands the size to the format's handler. The size
        // is taken as it is, without keeping the proportions; readsOf chooses sizes that nearly
        // keep them.
        reader.setScaledSize(request);
        return reader.read();
    }
    case Browser:
        // The request is a box to fit into, not the size to expect. In the table, 120 x 120 gives
        // 120 x 90 for a 160 x 120 picture and 90 x 120 for one of 60 x 80, so smaller pictures
        // are enlarged.
        return IQImageFileItem(path).thumbnail(request);
    }
    // Each enumerator returns above, so this is reached only with a value outside the enum.
    return QImage();
}

// Hashes the pixel bytes alone. Neither size nor format goes in, so two pictures of different
// shape can have the same hash if their bytes run alike; that is why the test compares format and
// size as well. A null image has no rows and gives the hash of no data, not an empty string.
QByteArray pixelHash(const QImage &image)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The bytes in use in a row, which can be fewer than QImage stores, because it aligns rows to
    // four bytes. An RGB888 row of 197 pixels uses 197 * 24 / 8 = 591 bytes and is stored in 592.
    // The contents of the padding byte are not defined, so hashing it could change the result from
    // run to run. Formats with less than a byte per pixel would be rounded down here; the two in
    // the table use 24 and 32 bits.
    const qsizetype rowBytes = qsizetype(image.width()) * image.depth() / 8;
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes));
    return hash.result().toHex();
}

// The text serves twice: as an enumerator in the printed rows and as part of the names of pictures
// saved after a failed check. It therefore has to be both a valid identifier and fit for a file
// name.
const char *wayName(Way way)
{
    switch (way) {
    case Full:
        return "Full";
    case Scaled:
        return "Scaled";
    case Browser:
        return "Browser";
    }
    return "?";
}

// As the table spells it.
QByteArray formatName(QImage::Format format)
{
    // A format without a short name is printed as a cast, for example QImage::Format(4), which is
    // still valid C++. A row with an unexpected format can therefore be pasted into the table and
    // compiles.
    switch (format) {
    case QImage::Format_RGB888:
        return "RGB888";
    case QImage::Format_RGBA8888:
        return "RGBA8888";
    default:
        return "QImage::Format(" + QByteArray::number(int(format)) + ")";
    }
}

// The largest difference of any channel, alpha included and unpremultiplied, and the first
// pixel that differs; -1 for pictures of other sizes.
struct Difference
{
    // It stays -1 when the pictures can't be compared. The test expects 0, so that case fails just
    // as a real difference does.
    int largest = -1;
    // In column, row order. A negative x means that no differing pixel has been met yet, which
    // differenceOf relies on to keep the first one.
    QPoint first{-1, -1};
};

// Complements the hash, which can tell that pixels changed but not by how much or where. A PNG
// that is missing or can't be read loads as a null image and takes the early return, with largest
// still -1.
Difference differenceOf(const QImage &a, const QImage &b)
{
    Difference difference;
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return difference;
    // Both go to one unpremultiplied layout, because the PNG may load in another format than the
    // plug-in returned. An RGB888 pixel gets alpha 255 here, so an opaque picture equals an RGBA
    // one whose alpha is 255 throughout. Formats are thus not compared here; the caller does that
    // on the original image.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    // From here on the pictures are comparable, so the result moves from -1 to "no difference"
    // before the scan.
    difference.largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            // The channels are not added up; the worst one counts. For (10, 20, 30, 255) against
            // (12, 20, 27, 255) the differences are 2, 0, 3 and 0, so d is 3.
            const int d = std::max({std::abs(qRed(p[column]) - qRed(q[column])),
                                    std::abs(qGreen(p[column]) - qGreen(q[column])),
                                    std::abs(qBlue(p[column]) - qBlue(q[column])),
                                    std::abs(qAlpha(p[column]) - qAlpha(q[column]))});
            // Rows are scanned from the top and columns from the left, so this keeps the first
            // difference in reading order, not the place of the largest one.
            if (d > 0 && difference.first.x() < 0)
                difference.first = QPoint(column, row);
            difference.largest = std::max(difference.largest, d);
        }
    }
    return difference;
}

// The reads of a file that the table records: the full read, an eighth (libde265's loop
// filters unseen), a quarter and two thirds of each side, an enlargement by half, and
// the browser's thumbnail; sizes of a thumbnail stored in the file besides.
QList<QPair<Way, QSize>> readsOf(QSize stated, const QList<QSize> &storedThumbnails)
{
    // Multiplies before dividing and rounds down: 197 x 131 at two thirds is 394 / 3 by 262 / 3,
    // that is 131 x 87. A side shorter than the denominator would come to 0, and max raises it to
    // 1 so that the request stays a usable size.
    const auto part = [&](int numerator, int denominator) {
        return QSize(std::max(1, stated.width() * numerator / denominator),
                     std::max(1, stated.height() * numerator / denominator));
    };
    // These six are recorded for each file, in this order, which is also the order of the rows.
    // EveryFileHasItsReadsRecorded expects at least six rows for a file, so removing one here
    // means lowering the number there.
    QList<QPair<Way, QSize>> reads{{Full, QSize()},      {Scaled, part(1, 8)}, {Scaled, part(1, 4)},
                                   {Scaled, part(2, 3)}, {Scaled, part(3, 2)}, {Browser, QSize(120, 120)}};
    for (const QSize &thumbnail : storedThumbnails) {
        // A request of exactly the stored size, then one a fifth smaller. For the 120 x 90
        // thumbnail of heic-thumbnail.heic, 120 * 4 / 5 and 90 * 4 / 5 give 96 x 72, the last row
        // of the table. QSize's division rounds to the nearest whole number, while part rounds
        // down.
        reads.append({Scaled, thumbnail});
        reads.append({Scaled, thumbnail * 4 / 5});
    }
    return reads;
}

// The sizes of the thumbnails libheif lists for the primary image of a HEIC file.
QList<QSize> storedThumbnails(const QString &path)
{
    // Asks libheif directly instead of the plug-ins, so the requests don't depend on the code
    // being recorded. When the file can't be read or has no primary image the list stays empty,
    // and the file simply gets the six common reads.
    QList<QSize> sizes;
    heif_context *context = heif_context_alloc();
    // The context is told below to use this buffer without copying it, so data has to stay alive
    // and unchanged until heif_context_free.
    const QByteArray data = pluginstest::readFile(path);
    heif_image_handle *primary = nullptr;
    // The order matters: the primary image is asked for only once the file has been read. If
    // either call fails the whole block is skipped, including the release of primary, which was
    // then never obtained.
    if (heif_context_read_from_memory_without_copy(context, data.constData(), size_t(data.size()), nullptr)
                .code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &primary).code == heif_error_Ok) {
        const int count = heif_image_handle_get_number_of_thumbnails(primary);
        // A negative count turned into size_t would ask for an enormous vector, hence the max. The
        // vector has room for exactly the count passed to the next call.
        std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
        heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
        for (const heif_item_id id : ids) {
            heif_image_handle *thumbnail = nullptr;
            // A thumbnail without a handle is left out and the others are still listed. There is
            // nothing to release for it, so continue may skip the release below.
            if (heif_image_handle_get_thumbnail(primary, id, &thumbnail).code != heif_error_Ok)
                continue;
            // The sizes are copied out as plain numbers while the handle is still held, so the
            // list stays valid after the handles and the context are gone.
            sizes.append(
                QSize(heif_image_handle_get_width(thumbnail), heif_image_handle_get_height(thumbnail)));
            heif_image_handle_release(thumbnail);
        }
        heif_image_handle_release(primary);
    }
    // Outside the block, so the context is freed whether or not the file could be read.
    heif_context_free(context);
    return sizes;
}

QStringList honestFiles()
{
    // Sorted by name, so that the recorder prints its rows in the same order each time and a new
    // table can be compared with the old one line by line. A folder that is missing gives an empty
    // list, not an error; the check on the number of files catches that.
    return QDir(honestPath(QString()))
        .entryList({QStringLiteral("*.heic"), QStringLiteral("*.avif"), QStringLiteral("*.avifs")},
                   QDir::Files, QDir::Name);
}

// What today's plug-ins read from each file, every way.
// clang-format off
const QList<Read> &recordedReads()
{
    // Built once, on the first call, and returned by reference. The tests take begin() and end()
    // from separate calls, which is valid only because both calls return the same list. Rows of
    // one file can share a hash where two ways lead to the same picture: for the files of 60 x 80
    // the enlargement by half and the browser's thumbnail are both 90 x 120.
    static const QList<Read> reads{
        // avif-10bit.avif: 160 x 120
        {"avif-10bit.avif", Full, {}, RGB888, {160, 120}, "d51d18c500a2089bfe5322038b6cb6db477e384f"},
        {"avif-10bit.avif", Scaled, {20, 15}, RGB888, {20, 15}, "477570896f62cb5c5e07834c28ef61aafe41b7b1"},
        {"avif-10bit.avif", Scaled, {40, 30}, RGB888, {40, 30}, "6208e4ecc71efc51762b9681e953ad2a45f831fa"},
        {"avif-10bit.avif", Scaled, {106, 80}, RGB888, {106, 80}, "d441e86878c0f2f98b1b8b17f53bd1e61601918b"},
        {"avif-10bit.avif", Scaled, {240, 180}, RGB888, {240, 180}, "a3d41003c4ad4ec7f8ad976ff9ba032fd126adc8"},
        {"avif-10bit.avif", Browser, {120, 120}, RGB888, {120, 90}, "c561d9a344520468e70ce003d60c7c16808b632f"},
        // avif-12bit.avif: 197 x 131
        {"avif-12bit.avif", Full, {}, RGB888, {197, 131}, "58edab529543878991612b97748a188a5ec846a5"},
        {"avif-12bit.avif", Scaled, {24, 16}, RGB888, {24, 16}, "6ebc185b0b26f666b9857efdb94ef0bb40ff331a"},
        {"avif-12bit.avif", Scaled, {49, 32}, RGB888, {49, 32}, "5b81341a1f689f41c242645ec41a20a66606d5c0"},
        {"avif-12bit.avif", Scaled, {131, 87}, RGB888, {131, 87}, "2dd3d9cf8523e4b6345b00422afd4bf28f49b6d6"},
        {"avif-12bit.avif", Scaled, {295, 196}, RGB888, {295, 196}, "2eba8a52ef364f54e0ffa5403dac72e09b4787da"},
        {"avif-12bit.avif", Browser, {120, 120}, RGB888, {120, 79}, "71fc23eac0de1a0cee986b2b2051a115307ad9b0"},
        // avif-420.avif: 197 x 131
        {"avif-420.avif", Full, {}, RGB888, {197, 131}, "5cd122b35cdda8f6d1ef86f77c0ddf1121ab0e5b"},
        {"avif-420.avif", Scaled, {24, 16}, RGB888, {24, 16}, "e1fc6c2125c81bb2dfeb710c203b0d0fb421bd53"},
        {"avif-420.avif", Scaled, {49, 32}, RGB888, {49, 32}, "1d6d103fe288f14729aad019069828fec43537ff"},
        {"avif-420.avif", Scaled, {131, 87}, RGB888, {131, 87}, "d45a5b89ea341fccc62ba1359b1445ce7de5a3be"},
        {"avif-420.avif", Scaled, {295, 196}, RGB888, {295, 196}, "e1bd3fc1475e91ce1b5a2cca94f785ed21a924e2"},
        {"avif-420.avif", Browser, {120, 120}, RGB888, {120, 79}, "998ce4fd8c78fa2edadb912eb69bed12e35f7394"},
        // avif-444-clap.avif: 93 x 69
        {"avif-444-clap.avif", Full, {}, RGB888, {93, 69}, "c6438692b436d6fbf5dec2215ed9671cdc65866f"},
        {"avif-444-clap.avif", Scaled, {11, 8}, RGB888, {11, 8}, "1154c67df0a9216fed4d5175d92c557aba00aafc"},
        {"avif-444-clap.avif", Scaled, {23, 17}, RGB888, {23, 17}, "14efd552bb8089ac1f13ce49c45a38400f223507"},
        {"avif-444-clap.avif", Scaled, {62, 46}, RGB888, {62, 46}, "469a09b657e6d59da8760ccde9cea7ec7edb6f03"},
        {"avif-444-clap.avif", Scaled, {139, 103}, RGB888, {139, 103}, "5c6007bba0eeaaed470291bc8c717b3ac1ede606"},
        {"avif-444-clap.avif", Browser, {120, 120}, RGB888, {120, 89}, "f378d3a549ad3ce3bce71f7813c30cb3472b3c36"},
        // avif-444.avif: 160 x 120
        {"avif-444.avif", Full, {}, RGB888, {160, 120}, "63ba08f672e33755b772fb92f8c7c42462ddfd96"},
        {"avif-444.avif", Scaled, {20, 15}, RGB888, {20, 15}, "9cc44ea27a06ced043376dd7b8ebafa33ecc27ea"},
        {"avif-444.avif", Scaled, {40, 30}, RGB888, {40, 30}, "14a0997541627572cbd116b8d4de870b6b15d9e9"},
        {"avif-444.avif", Scaled, {106, 80}, RGB888, {106, 80}, "3a09a90602c32907b6beff4b96e43a374d63d3a0"},
        {"avif-444.avif", Scaled, {240, 180}, RGB888, {240, 180}, "da7d6697ddc527cee6c95a344f2d49ca9be1c404"},
        {"avif-444.avif", Browser, {120, 120}, RGB888, {120, 90}, "4fc8422d6cf0373fd8b77918db2f7e901bac7d24"},
        // avif-alpha-clap-irot-imir.avif: 60 x 80
        {"avif-alpha-clap-irot-imir.avif", Full, {}, RGBA8888, {60, 80}, "a62a65ab92c8033b0eeac92b1d8a090b7a9e7ecf"},
        {"avif-alpha-clap-irot-imir.avif", Scaled, {7, 10}, RGBA8888, {7, 10}, "be71ca49527d6b5fb7814594e1784e2ef03f7894"},
        {"avif-alpha-clap-irot-imir.avif", Scaled, {15, 20}, RGBA8888, {15, 20}, "0c45a2836003ceabec70932f57eae51ad0d8c81c"},
        {"avif-alpha-clap-irot-imir.avif", Scaled, {40, 53}, RGBA8888, {40, 53}, "9c84c7018c90aac382d7a009eb57cfecf2324243"},
        {"avif-alpha-clap-irot-imir.avif", Scaled, {90, 120}, RGBA8888, {90, 120}, "a846170e26b930f18f19942c9db3ec50de3a1aa8"},
        {"avif-alpha-clap-irot-imir.avif", Browser, {120, 120}, RGBA8888, {90, 120}, "a846170e26b930f18f19942c9db3ec50de3a1aa8"},
        // avif-alpha.avif: 160 x 120
        {"avif-alpha.avif", Full, {}, RGBA8888, {160, 120}, "b7ab758c42c1e85987f05ccb81cca5575f8e39bb"},
        {"avif-alpha.avif", Scaled, {20, 15}, RGBA8888, {20, 15}, "826c1f59fabe8a7393b2117b9a5e35b68670b00d"},
        {"avif-alpha.avif", Scaled, {40, 30}, RGBA8888, {40, 30}, "3823752bb19392d6b2bfcc6a02efec65f196d547"},
        {"avif-alpha.avif", Scaled, {106, 80}, RGBA8888, {106, 80}, "30b2a7eaa8c4d61632d82c3d93a81441040ce9de"},
        {"avif-alpha.avif", Scaled, {240, 180}, RGBA8888, {240, 180}, "02d6907d8ed4d01eab7374711d92834a4d53cbcc"},
        {"avif-alpha.avif", Browser, {120, 120}, RGBA8888, {120, 90}, "89e3f2a27f45b68d51a5042bc8e007395376a7de"},
        // avif-clap-irot-imir.avif: 60 x 80
        {"avif-clap-irot-imir.avif", Full, {}, RGB888, {60, 80}, "25a8e4196b83085eaa56edb45d996cce4b253ea3"},
        {"avif-clap-irot-imir.avif", Scaled, {7, 10}, RGB888, {7, 10}, "92443cdfd2bc7bcd1cb7b39bf03eae1066f47716"},
        {"avif-clap-irot-imir.avif", Scaled, {15, 20}, RGB888, {15, 20}, "ed3329d78502c35a20718d59e7589ca1e85caa71"},
        {"avif-clap-irot-imir.avif", Scaled, {40, 53}, RGB888, {40, 53}, "d1ee03c84206e0ea804cacd98314e11f67b04553"},
        {"avif-clap-irot-imir.avif", Scaled, {90, 120}, RGB888, {90, 120}, "988c6ab71aaa48687ede4a945a49e9a718b3aca1"},
        {"avif-clap-irot-imir.avif", Browser, {120, 120}, RGB888, {90, 120}, "988c6ab71aaa48687ede4a945a49e9a718b3aca1"},
        // avif-clap.avif: 88 x 66
        {"avif-clap.avif", Full, {}, RGB888, {88, 66}, "dc1db1cc10188c07c131058bce9ab8de1aa1f672"},
        {"avif-clap.avif", Scaled, {11, 8}, RGB888, {11, 8}, "79afb1d4fa785452f0b3c7994ee4c66a781dd9aa"},
        {"avif-clap.avif", Scaled, {22, 16}, RGB888, {22, 16}, "c2ff48b7dd30627b792c157523ce597cc9734130"},
        {"avif-clap.avif", Scaled, {58, 44}, RGB888, {58, 44}, "0f9ddff530127849eec0c15a71ab89c43ad7b6ef"},
        {"avif-clap.avif", Scaled, {132, 99}, RGB888, {132, 99}, "f5ae260274f657942ac47b35d018969c21d90866"},
        {"avif-clap.avif", Browser, {120, 120}, RGB888, {120, 90}, "047adafc808b915e3fd9f41e4cd67f425446af4f"},
        // avif-grey.avif: 160 x 120
        {"avif-grey.avif", Full, {}, RGB888, {160, 120}, "6859a203fbafb0f14ebf01e9c405a6b1254f8db8"},
        {"avif-grey.avif", Scaled, {20, 15}, RGB888, {20, 15}, "6317efdea62d960c8516a17b8996e04c9b93d7cb"},
        {"avif-grey.avif", Scaled, {40, 30}, RGB888, {40, 30}, "e86907124c65dae24d0de9b99a8fad07bc07be55"},
        {"avif-grey.avif", Scaled, {106, 80}, RGB888, {106, 80}, "dfc8d88c043d745b07a1ac40aabb18189a3ed169"},
        {"avif-grey.avif", Scaled, {240, 180}, RGB888, {240, 180}, "5e68ad062cbaa1a5b27593f08f51658399342c4b"},
        {"avif-grey.avif", Browser, {120, 120}, RGB888, {120, 90}, "e05d60bcb61a50823dc2ff4aa0983ea7cbd276a7"},
        // avif-grid.avif: 192 x 128
        {"avif-grid.avif", Full, {}, RGB888, {192, 128}, "80211120bdcc068a924d2dfcf853d52d269f0b8b"},
        {"avif-grid.avif", Scaled, {24, 16}, RGB888, {24, 16}, "a87f55894a90efbbde80f7f766ac26ca652b9b51"},
        {"avif-grid.avif", Scaled, {48, 32}, RGB888, {48, 32}, "ceaacce4866f747375f2ff7ab611dcb56d8b4e11"},
        {"avif-grid.avif", Scaled, {128, 85}, RGB888, {128, 85}, "8e43e087fc814005a025d4b8f2ec651870f19d5e"},
        {"avif-grid.avif", Scaled, {288, 192}, RGB888, {288, 192}, "a833fb2f80dc51213f2c57a2ffb09bfc16f48a4e"},
        {"avif-grid.avif", Browser, {120, 120}, RGB888, {120, 80}, "f99e8416600895a23c44d2f83a011d10a0584faf"},
        // avif-imir0.avif: 96 x 72
        {"avif-imir0.avif", Full, {}, RGB888, {96, 72}, "d1357762c9712682bbdccc039426a47424ff5f2c"},
        {"avif-imir0.avif", Scaled, {12, 9}, RGB888, {12, 9}, "d492f9d3a1a7fbb406f9987a3b1fdc8902a2d7d9"},
        {"avif-imir0.avif", Scaled, {24, 18}, RGB888, {24, 18}, "0baf78677c9878f94532a22f1c113c3536bd23a7"},
        {"avif-imir0.avif", Scaled, {64, 48}, RGB888, {64, 48}, "bfb28bfa95b80da79f12568b106efd54e31f9cb0"},
        {"avif-imir0.avif", Scaled, {144, 108}, RGB888, {144, 108}, "8b36988b0c9500c177523ef4af8bc1a3da09fa7b"},
        {"avif-imir0.avif", Browser, {120, 120}, RGB888, {120, 90}, "be4139dca08670ec994230cda15f04834f693298"},
        // avif-imir1.avif: 96 x 72
        {"avif-imir1.avif", Full, {}, RGB888, {96, 72}, "d913f3f0a35475ee758a5454caa04eb04fb8b87d"},
        {"avif-imir1.avif", Scaled, {12, 9}, RGB888, {12, 9}, "9deb6cef18a54e86934c1e34302f5f06a4325399"},
        {"avif-imir1.avif", Scaled, {24, 18}, RGB888, {24, 18}, "19d4c5493b4d52ae6b946dcb78eb13132444f603"},
        {"avif-imir1.avif", Scaled, {64, 48}, RGB888, {64, 48}, "2d3e5f69bd342c0e34837d815cd8fceb42babd41"},
        {"avif-imir1.avif", Scaled, {144, 108}, RGB888, {144, 108}, "9f3dfb40dc47b723816d2f602d489bbf7fcc12cf"},
        {"avif-imir1.avif", Browser, {120, 120}, RGB888, {120, 90}, "6dc2669002bf108ec2f82f35af8859e96abe84b3"},
        // avif-irot1.avif: 72 x 96
        {"avif-irot1.avif", Full, {}, RGB888, {72, 96}, "4e56d851edbdd9e7477b197b135ffc0d1b6159bb"},
        {"avif-irot1.avif", Scaled, {9, 12}, RGB888, {9, 12}, "6ba0cb0dfb426d0c0d7d2f0bc4d49630e778691c"},
        {"avif-irot1.avif", Scaled, {18, 24}, RGB888, {18, 24}, "db0cc71a32745270a692a2d7a4037430fb70c8d9"},
        {"avif-irot1.avif", Scaled, {48, 64}, RGB888, {48, 64}, "066b562b7ffbdb4bbe34fd2092a2abacf60ab2cb"},
        {"avif-irot1.avif", Scaled, {108, 144}, RGB888, {108, 144}, "eae03370385c9fa1627da7d863d0324b5a787f67"},
        {"avif-irot1.avif", Browser, {120, 120}, RGB888, {90, 120}, "27677b61b29a381a3ba9daf1a48d25246f218c42"},
        // avif-irot2.avif: 96 x 72
        {"avif-irot2.avif", Full, {}, RGB888, {96, 72}, "976e77444593b2440fcef0a583c6b4146be37773"},
        {"avif-irot2.avif", Scaled, {12, 9}, RGB888, {12, 9}, "72c93b4d791e205afd0b9b76f57e7782adedcbb0"},
        {"avif-irot2.avif", Scaled, {24, 18}, RGB888, {24, 18}, "a65a050a87356f004275082b23b63f73fc740fb6"},
        {"avif-irot2.avif", Scaled, {64, 48}, RGB888, {64, 48}, "b845faa102bc56b6fc5096cd1bd2b1a44ef87d4e"},
        {"avif-irot2.avif", Scaled, {144, 108}, RGB888, {144, 108}, "52d115699ebf6868b43583efd07aaba530a6aeae"},
        {"avif-irot2.avif", Browser, {120, 120}, RGB888, {120, 90}, "df9fe92ff78cd009e3b2830f9988ae7b5c638cbe"},
        // avif-irot3.avif: 72 x 96
        {"avif-irot3.avif", Full, {}, RGB888, {72, 96}, "fedbb36d7f4ab68a75ced75d3e2c47de116326bd"},
        {"avif-irot3.avif", Scaled, {9, 12}, RGB888, {9, 12}, "e78d5c9935c6360176065526baccda575e6764e2"},
        {"avif-irot3.avif", Scaled, {18, 24}, RGB888, {18, 24}, "061689d3d41343467c19f8eab780b3d0dd6238f6"},
        {"avif-irot3.avif", Scaled, {48, 64}, RGB888, {48, 64}, "3999fe4934ece74d07b951011023e1c5e8a10c37"},
        {"avif-irot3.avif", Scaled, {108, 144}, RGB888, {108, 144}, "c8a609a06a4c95adc78d116253cb5cc686c896a4"},
        {"avif-irot3.avif", Browser, {120, 120}, RGB888, {90, 120}, "4dab1f16d6658516e8332b48fb155d1e04a609e1"},
        // avif-sequence.avifs: 128 x 96
        {"avif-sequence.avifs", Full, {}, RGBA8888, {128, 96}, "ad21b57aba171a37fe93c9aa5aa1b189bed4d687"},
        {"avif-sequence.avifs", Scaled, {16, 12}, RGBA8888, {16, 12}, "40ff16907c8a3c69f60d729992b758f79d321ed5"},
        {"avif-sequence.avifs", Scaled, {32, 24}, RGBA8888, {32, 24}, "9a43c668d0ea591c0fddcd57651c8a685f75ab86"},
        {"avif-sequence.avifs", Scaled, {85, 64}, RGBA8888, {85, 64}, "364832fbb1fed9d00f1d5aa46e55c8e51e64ee20"},
        {"avif-sequence.avifs", Scaled, {192, 144}, RGBA8888, {192, 144}, "b3ec1f1a82c1473e168033750165bef2ed391619"},
        {"avif-sequence.avifs", Browser, {120, 120}, RGBA8888, {120, 90}, "11b7871867b5558655f21e3f57dd18c3ab7cac83"},
        // heic-10bit-alpha.heic: 197 x 131
        {"heic-10bit-alpha.heic", Full, {}, RGBA8888, {197, 131}, "89a71e05cfbeb6ef45e433b96d2e5314a66fed99"},
        {"heic-10bit-alpha.heic", Scaled, {24, 16}, RGBA8888, {24, 16}, "58626f3fb3f74e1abfa113ef9c4cc651a4c2b1ff"},
        {"heic-10bit-alpha.heic", Scaled, {49, 32}, RGBA8888, {49, 32}, "4492742327a8d1de7ad7a7f5baecc41485aa310e"},
        {"heic-10bit-alpha.heic", Scaled, {131, 87}, RGBA8888, {131, 87}, "d69b9161b085477277aa6ae134a933341a2acd22"},
        {"heic-10bit-alpha.heic", Scaled, {295, 196}, RGBA8888, {295, 196}, "c7402f8db501fbebbf1fb73b566da22571f3aeb2"},
        {"heic-10bit-alpha.heic", Browser, {120, 120}, RGBA8888, {120, 79}, "4598f3eb928e47acc051e6c8afd802568ccbf98f"},
        // heic-10bit.heic: 160 x 120
        {"heic-10bit.heic", Full, {}, RGB888, {160, 120}, "e88e5a7bd7047d9b9f281ca64d9a6f0774534bfe"},
        {"heic-10bit.heic", Scaled, {20, 15}, RGB888, {20, 15}, "cf5c0bc1354f828ec73d10ad087aeb3b051e87ad"},
        {"heic-10bit.heic", Scaled, {40, 30}, RGB888, {40, 30}, "1fad9e080d23fb29df3ab696a2f75162ceae758e"},
        {"heic-10bit.heic", Scaled, {106, 80}, RGB888, {106, 80}, "92471dea83130857c139e1a7a1b51ecfcebef042"},
        {"heic-10bit.heic", Scaled, {240, 180}, RGB888, {240, 180}, "b8224193032dafd02d19756c281a7711581a59f2"},
        {"heic-10bit.heic", Browser, {120, 120}, RGB888, {120, 90}, "35d4155306766ba220aa2002caa11abe8a2f748d"},
        // heic-12bit.heic: 160 x 120
        {"heic-12bit.heic", Full, {}, RGB888, {160, 120}, "86b23ab8f8049bf06cc8293d53f198377aa13b86"},
        {"heic-12bit.heic", Scaled, {20, 15}, RGB888, {20, 15}, "5c4666c579958cc42592e2d20ceecb572cb9f0ae"},
        {"heic-12bit.heic", Scaled, {40, 30}, RGB888, {40, 30}, "761b2ab91f7c25ebdb4428dfc21a484a0638fdd4"},
        {"heic-12bit.heic", Scaled, {106, 80}, RGB888, {106, 80}, "3dbf71c84c750e4c4c76f955c7ad2b99c638bf6e"},
        {"heic-12bit.heic", Scaled, {240, 180}, RGB888, {240, 180}, "d15958466d076bcd09b717409a94711f66305211"},
        {"heic-12bit.heic", Browser, {120, 120}, RGB888, {120, 90}, "264c6a818db1b7f6ed5291b57e5d7638a72cb7fc"},
        // heic-420-odd.heic: 197 x 131
        {"heic-420-odd.heic", Full, {}, RGB888, {197, 131}, "08d31188fb91f5cf8844fdf9898bdc9bdf0a0395"},
        {"heic-420-odd.heic", Scaled, {24, 16}, RGB888, {24, 16}, "289ca6027105647441c88fdbd7cdba207b6b7c80"},
        {"heic-420-odd.heic", Scaled, {49, 32}, RGB888, {49, 32}, "27aa2de3aee88c4a257a84f4236f0d37045b3213"},
        {"heic-420-odd.heic", Scaled, {131, 87}, RGB888, {131, 87}, "8103af0a09b9ba49dd17a8079c038904535867f1"},
        {"heic-420-odd.heic", Scaled, {295, 196}, RGB888, {295, 196}, "3101b802db479babcdfeb1fbf609b73a49a687f1"},
        {"heic-420-odd.heic", Browser, {120, 120}, RGB888, {120, 79}, "040f01e5f2a243bb3c0d9ce3aea738089d39b5cc"},
        // heic-420.heic: 160 x 120
        {"heic-420.heic", Full, {}, RGB888, {160, 120}, "7804b612fb9f941cc89a775717c72a3601c9f3c4"},
        {"heic-420.heic", Scaled, {20, 15}, RGB888, {20, 15}, "0dfacd81a9d290647ca11b905608606d716a8c58"},
        {"heic-420.heic", Scaled, {40, 30}, RGB888, {40, 30}, "bffbc6c0e19c2dda89ee5e4477ec5510d466600b"},
        {"heic-420.heic", Scaled, {106, 80}, RGB888, {106, 80}, "45a10134ccd19717c4bd00f91acee65ee9bd8b6c"},
        {"heic-420.heic", Scaled, {240, 180}, RGB888, {240, 180}, "eabf0989d18e22c849b56d746bc1f41513c5e9b4"},
        {"heic-420.heic", Browser, {120, 120}, RGB888, {120, 90}, "8b3e9443dfaa59e8d3b188ede04bd031c8ad6885"},
        // heic-444.heic: 160 x 120
        {"heic-444.heic", Full, {}, RGB888, {160, 120}, "c04193d9d00e4981ab3b43a57943bfa3ff920fc3"},
        {"heic-444.heic", Scaled, {20, 15}, RGB888, {20, 15}, "f606b3ffbc9559791685c66b65dc3d510b1cf331"},
        {"heic-444.heic", Scaled, {40, 30}, RGB888, {40, 30}, "c29c707a07c9d96e809a61f572480ca97b4097e4"},
        {"heic-444.heic", Scaled, {106, 80}, RGB888, {106, 80}, "286c80d2b9c83c9c92fb2f101d1bada7b848b41b"},
        {"heic-444.heic", Scaled, {240, 180}, RGB888, {240, 180}, "05225ee2122d0e8f13bb6982e09b81ddda86034b"},
        {"heic-444.heic", Browser, {120, 120}, RGB888, {120, 90}, "ab8838e5ccc66ab9468bc2b51952a282f8f8c378"},
        // heic-alpha-clap-irot-imir.heic: 60 x 80
        {"heic-alpha-clap-irot-imir.heic", Full, {}, RGBA8888, {60, 80}, "7ee90b6a25292b65cdbe596a5963cc7de53e03a5"},
        {"heic-alpha-clap-irot-imir.heic", Scaled, {7, 10}, RGBA8888, {7, 10}, "6e1732b81cc7a25dde9e0a5c632db19d2afca87b"},
        {"heic-alpha-clap-irot-imir.heic", Scaled, {15, 20}, RGBA8888, {15, 20}, "ba6c367a6f24ef0c3d31fbfd4ef6b81fc3e1944e"},
        {"heic-alpha-clap-irot-imir.heic", Scaled, {40, 53}, RGBA8888, {40, 53}, "8d178cc23e1f013ae034f92469ec96b54ec692c9"},
        {"heic-alpha-clap-irot-imir.heic", Scaled, {90, 120}, RGBA8888, {90, 120}, "f6d6faf518b2124632df5d6c4547e9ea876e550d"},
        {"heic-alpha-clap-irot-imir.heic", Browser, {120, 120}, RGBA8888, {90, 120}, "f6d6faf518b2124632df5d6c4547e9ea876e550d"},
        // heic-alpha-clap.heic: 95 x 71
        {"heic-alpha-clap.heic", Full, {}, RGBA8888, {95, 71}, "141723fe26962b4e2b425e56b1d574abecc175c8"},
        {"heic-alpha-clap.heic", Scaled, {11, 8}, RGBA8888, {11, 8}, "deea4a63ed02c961e20b3e5a00a4629113ca320f"},
        {"heic-alpha-clap.heic", Scaled, {23, 17}, RGBA8888, {23, 17}, "655e017975d8c97157a18dfe78683a3e03ed3737"},
        {"heic-alpha-clap.heic", Scaled, {63, 47}, RGBA8888, {63, 47}, "2f1e5efd9a63890ad83cb198ab1820ef8c23901a"},
        {"heic-alpha-clap.heic", Scaled, {142, 106}, RGBA8888, {142, 106}, "2c7e9eae89cad23a014a1cd48c608c154f050849"},
        {"heic-alpha-clap.heic", Browser, {120, 120}, RGBA8888, {120, 89}, "2d8753d57dce178e2029ff2ac06c0c596247dbf1"},
        // heic-alpha-imir0.heic: 96 x 72
        {"heic-alpha-imir0.heic", Full, {}, RGBA8888, {96, 72}, "07ba6bfb55790d8af5564eb762484a3e1aeacb71"},
        {"heic-alpha-imir0.heic", Scaled, {12, 9}, RGBA8888, {12, 9}, "04a2284bd9ffa79d02fe35496c28a1785f763d59"},
        {"heic-alpha-imir0.heic", Scaled, {24, 18}, RGBA8888, {24, 18}, "d484a73de79da2b4eaf0d3b3c3a82b32636e5600"},
        {"heic-alpha-imir0.heic", Scaled, {64, 48}, RGBA8888, {64, 48}, "a364d6831028ad882af4dbe8599fa3f3d1292d75"},
        {"heic-alpha-imir0.heic", Scaled, {144, 108}, RGBA8888, {144, 108}, "122addc2c1ff13ab7af6bf41ac87683c7d995896"},
        {"heic-alpha-imir0.heic", Browser, {120, 120}, RGBA8888, {120, 90}, "d6cb9a2853df0c52c0fd3ca90614f56b93eebffe"},
        // heic-alpha-irot1.heic: 72 x 96
        {"heic-alpha-irot1.heic", Full, {}, RGBA8888, {72, 96}, "20cdb80b88c0ae47b3269db6c6b53fb7ff09bb72"},
        {"heic-alpha-irot1.heic", Scaled, {9, 12}, RGBA8888, {9, 12}, "cae636756af65e95c6cf8b51ef8b4290090df7c3"},
        {"heic-alpha-irot1.heic", Scaled, {18, 24}, RGBA8888, {18, 24}, "a3bbf2ec860969184cd959edecf51ce47ebfeb9c"},
        {"heic-alpha-irot1.heic", Scaled, {48, 64}, RGBA8888, {48, 64}, "d22f6a58d0931cfcd2a1d4562a7ee3529106e684"},
        {"heic-alpha-irot1.heic", Scaled, {108, 144}, RGBA8888, {108, 144}, "eff9048c488720c6360d3762ec605d2522ab1ee8"},
        {"heic-alpha-irot1.heic", Browser, {120, 120}, RGBA8888, {90, 120}, "2e9af1b8bce5ab7a2478934da25691dd491e0b13"},
        // heic-alpha-irot2.heic: 96 x 72
        {"heic-alpha-irot2.heic", Full, {}, RGBA8888, {96, 72}, "60469f0073eae4ebe017c343d63a3928d680bd46"},
        {"heic-alpha-irot2.heic", Scaled, {12, 9}, RGBA8888, {12, 9}, "7d09aabb5f6e9f80a583b26f107b2b620b603f21"},
        {"heic-alpha-irot2.heic", Scaled, {24, 18}, RGBA8888, {24, 18}, "37fea0736ee19581b94bf2aa93d6b156f4a2c52f"},
        {"heic-alpha-irot2.heic", Scaled, {64, 48}, RGBA8888, {64, 48}, "8505f256d4e871ca0940e9fcc55d644a29f4ae92"},
        {"heic-alpha-irot2.heic", Scaled, {144, 108}, RGBA8888, {144, 108}, "b3b1717f03df85ecacf6ca498e046fc9a345754a"},
        {"heic-alpha-irot2.heic", Browser, {120, 120}, RGBA8888, {120, 90}, "dd809f37a82865ec2a2b03ffddb55e832b279d56"},
        // heic-alpha-irot3.heic: 72 x 96
        {"heic-alpha-irot3.heic", Full, {}, RGBA8888, {72, 96}, "8300a6234865d954f11bdcdeb1f0dbb63296ea4c"},
        {"heic-alpha-irot3.heic", Scaled, {9, 12}, RGBA8888, {9, 12}, "fd703bbb9b9c65827cc10fce01e6a9041fc286d3"},
        {"heic-alpha-irot3.heic", Scaled, {18, 24}, RGBA8888, {18, 24}, "ef854614c6a66d5974b23e8eec85a251a9a05722"},
        {"heic-alpha-irot3.heic", Scaled, {48, 64}, RGBA8888, {48, 64}, "08289b3c1c24488ee76f73627e0bc160de3c50cd"},
        {"heic-alpha-irot3.heic", Scaled, {108, 144}, RGBA8888, {108, 144}, "8f9f1f0ffdc381585564796e1b58811212c4732b"},
        {"heic-alpha-irot3.heic", Browser, {120, 120}, RGBA8888, {90, 120}, "16218d134622c71d0223d3669dceba998ad95394"},
        // heic-alpha.heic: 160 x 120
        {"heic-alpha.heic", Full, {}, RGBA8888, {160, 120}, "19bb8f14d181c6b79e2716dd5dc11b4caeb50af1"},
        {"heic-alpha.heic", Scaled, {20, 15}, RGBA8888, {20, 15}, "80d2751da88d9f88c710085f2dd6f1cad8e9dbcc"},
        {"heic-alpha.heic", Scaled, {40, 30}, RGBA8888, {40, 30}, "6079a77c5540ee78921e97e0b9f24f5339dc06ec"},
        {"heic-alpha.heic", Scaled, {106, 80}, RGBA8888, {106, 80}, "1fb1cca570a91a03e995dcf03a51663bf4eeef7b"},
        {"heic-alpha.heic", Scaled, {240, 180}, RGBA8888, {240, 180}, "fc3040a5596bcf36b3c78ccdb7d56a25edbbb2bf"},
        {"heic-alpha.heic", Browser, {120, 120}, RGBA8888, {120, 90}, "50189b23f894c615746493433982feca0b8bc146"},
        // heic-clap-irot-imir.heic: 60 x 80
        {"heic-clap-irot-imir.heic", Full, {}, RGB888, {60, 80}, "b1507cb007e5afc094c7735bb013980197f38d34"},
        {"heic-clap-irot-imir.heic", Scaled, {7, 10}, RGB888, {7, 10}, "64b8e561e9819a23b7e22d1fe55f0dcf9b71e09f"},
        {"heic-clap-irot-imir.heic", Scaled, {15, 20}, RGB888, {15, 20}, "82e60eaecbf026521917935f3cc0534ac73d0136"},
        {"heic-clap-irot-imir.heic", Scaled, {40, 53}, RGB888, {40, 53}, "5bac4636bfaa0c143af1b4f12bb1a80bfcd3fcb4"},
        {"heic-clap-irot-imir.heic", Scaled, {90, 120}, RGB888, {90, 120}, "53c5f591ff6c0bbe62a3a62d1ba3c7f7e8ba1d90"},
        {"heic-clap-irot-imir.heic", Browser, {120, 120}, RGB888, {90, 120}, "53c5f591ff6c0bbe62a3a62d1ba3c7f7e8ba1d90"},
        // heic-clap.heic: 95 x 71
        {"heic-clap.heic", Full, {}, RGB888, {95, 71}, "601cbaf05df55b8b4a6ecb9de18dc8b1cafeac30"},
        {"heic-clap.heic", Scaled, {11, 8}, RGB888, {11, 8}, "4b2697b9fcb8343ba2a1787a521fe014ec50eb11"},
        {"heic-clap.heic", Scaled, {23, 17}, RGB888, {23, 17}, "559dfa9494422065549cedecd5c58364bd3c1029"},
        {"heic-clap.heic", Scaled, {63, 47}, RGB888, {63, 47}, "0f5522e1b656f759f69dcbb38ca659ead0aa9e25"},
        {"heic-clap.heic", Scaled, {142, 106}, RGB888, {142, 106}, "e8e3a4c4529a7fd69fdffef5e68a79e0b40818cb"},
        {"heic-clap.heic", Browser, {120, 120}, RGB888, {120, 89}, "aba0321aa082142ff806c390c96f1272b952da82"},
        // heic-grey.heic: 160 x 120
        {"heic-grey.heic", Full, {}, RGB888, {160, 120}, "0691a756dc4dfed6d3e700af801de9abaf9bc1cb"},
        {"heic-grey.heic", Scaled, {20, 15}, RGB888, {20, 15}, "86e2554307d8cad9175c8e94c5aa2f576bfa818a"},
        {"heic-grey.heic", Scaled, {40, 30}, RGB888, {40, 30}, "bf31990b9c210e6f91b534574a92314704c99229"},
        {"heic-grey.heic", Scaled, {106, 80}, RGB888, {106, 80}, "8a1be8f55b240801dcf8dd0cd9febca63b35ce8e"},
        {"heic-grey.heic", Scaled, {240, 180}, RGB888, {240, 180}, "758116f942c5e6a40af8b2f2868f89f3336134d1"},
        {"heic-grey.heic", Browser, {120, 120}, RGB888, {120, 90}, "2b30357b071b827bf5222280c91d84fccf74ced2"},
        // heic-grid.heic: 160 x 120
        {"heic-grid.heic", Full, {}, RGB888, {160, 120}, "ae39499dd6be07c012620f6de9197266d1ccd3f4"},
        {"heic-grid.heic", Scaled, {20, 15}, RGB888, {20, 15}, "c2602531b15b99a884c4509f8c941131fd5f1745"},
        {"heic-grid.heic", Scaled, {40, 30}, RGB888, {40, 30}, "e4fbf52b514765d4adc9ada423af73ff66dd1e04"},
        {"heic-grid.heic", Scaled, {106, 80}, RGB888, {106, 80}, "c220719250da77ed70917fdbe09ab6693be869fd"},
        {"heic-grid.heic", Scaled, {240, 180}, RGB888, {240, 180}, "26afcd30b3fc7c8f942e152dd9e5861e8181b914"},
        {"heic-grid.heic", Browser, {120, 120}, RGB888, {120, 90}, "b6fbc870cd971a40fae1ba05d9f2ac2f6519b6b9"},
        // heic-imir0.heic: 96 x 72
        {"heic-imir0.heic", Full, {}, RGB888, {96, 72}, "b319511a1419d88d4bae86b2e8f2618a089970bb"},
        {"heic-imir0.heic", Scaled, {12, 9}, RGB888, {12, 9}, "f8a177a82db425ee3e03931deb9b6cc8ae143c31"},
        {"heic-imir0.heic", Scaled, {24, 18}, RGB888, {24, 18}, "a50fde5459bfae32eb57966ee3a7fc16fd6ab0d1"},
        {"heic-imir0.heic", Scaled, {64, 48}, RGB888, {64, 48}, "0cc502824927ed9ecf7858df704b256c5c395c20"},
        {"heic-imir0.heic", Scaled, {144, 108}, RGB888, {144, 108}, "c85a48b58adfa378f344d6e66ebdaa5c899aa974"},
        {"heic-imir0.heic", Browser, {120, 120}, RGB888, {120, 90}, "416690a062060eca4d497711b73872f2d2d5caff"},
        // heic-imir1.heic: 96 x 72
        {"heic-imir1.heic", Full, {}, RGB888, {96, 72}, "4f6ab108e41124e6d1c4bd1120147b7f2f3a93bb"},
        {"heic-imir1.heic", Scaled, {12, 9}, RGB888, {12, 9}, "c1352d315bdd52a3235d27db6193718dae556234"},
        {"heic-imir1.heic", Scaled, {24, 18}, RGB888, {24, 18}, "b6a7bfacb65bfbcbfbf616fcead12220730fc41c"},
        {"heic-imir1.heic", Scaled, {64, 48}, RGB888, {64, 48}, "ee07944870e22ca76c48c4b94c75f1f41e1a1a58"},
        {"heic-imir1.heic", Scaled, {144, 108}, RGB888, {144, 108}, "55eb1e3f1eb81a019f7e7c224aef2c0d9ed17bae"},
        {"heic-imir1.heic", Browser, {120, 120}, RGB888, {120, 90}, "91d869e97d227de9376c0a246bddb77ef10a18eb"},
        // heic-irot1.heic: 72 x 96
        {"heic-irot1.heic", Full, {}, RGB888, {72, 96}, "6ef514c92ab9a5fe34e28fb897c90da9a894902f"},
        {"heic-irot1.heic", Scaled, {9, 12}, RGB888, {9, 12}, "073994612eda8cb2cee20ffd8e7c181e45bcb148"},
        {"heic-irot1.heic", Scaled, {18, 24}, RGB888, {18, 24}, "63bca192d1a0ec5a5efb497db7cc390505fe6c4e"},
        {"heic-irot1.heic", Scaled, {48, 64}, RGB888, {48, 64}, "822118c80af15d6781fb2b9ad2ad1ee186572258"},
        {"heic-irot1.heic", Scaled, {108, 144}, RGB888, {108, 144}, "3bc3fc7ccd4263be3c4acaf0b1bb2a38c73e2fa6"},
        {"heic-irot1.heic", Browser, {120, 120}, RGB888, {90, 120}, "fc951fff1b9739fd4e831b3b52a912d15c029bd0"},
        // heic-irot2.heic: 96 x 72
        {"heic-irot2.heic", Full, {}, RGB888, {96, 72}, "5be378e7abab140f9e6778f63388c05abc96637c"},
        {"heic-irot2.heic", Scaled, {12, 9}, RGB888, {12, 9}, "19e8e6830b71e0728e686ef9776bc1231e6445d4"},
        {"heic-irot2.heic", Scaled, {24, 18}, RGB888, {24, 18}, "56c31a938e219c7a52e95ba42aec87533c235f7f"},
        {"heic-irot2.heic", Scaled, {64, 48}, RGB888, {64, 48}, "507b1efb5eceb6fa934b6dce7c9d107b4611379a"},
        {"heic-irot2.heic", Scaled, {144, 108}, RGB888, {144, 108}, "9769829eb54cd4995e7b6a59d7cf9ac31ffe3a9d"},
        {"heic-irot2.heic", Browser, {120, 120}, RGB888, {120, 90}, "2ab4f674ce33e5f0d5d33bc1d0d5049bb1c4f76f"},
        // heic-irot3.heic: 72 x 96
        {"heic-irot3.heic", Full, {}, RGB888, {72, 96}, "feafb0676a1171f720b7d253083f80cf2e563f6c"},
        {"heic-irot3.heic", Scaled, {9, 12}, RGB888, {9, 12}, "0d614e17415aa9fb5c69d6f138a261e9f874e895"},
        {"heic-irot3.heic", Scaled, {18, 24}, RGB888, {18, 24}, "37dc0bf74f6dc8d6e7cd7af6fba4a894f30efe7b"},
        {"heic-irot3.heic", Scaled, {48, 64}, RGB888, {48, 64}, "d272bd99930ab53cb63724c00ddb66b1d3ca391c"},
        {"heic-irot3.heic", Scaled, {108, 144}, RGB888, {108, 144}, "bc78396d20971fdf526f530cce13dc51e134e192"},
        {"heic-irot3.heic", Browser, {120, 120}, RGB888, {90, 120}, "c2ab5800e3211420bc6c97829ca583efffadb460"},
        // heic-thumbnail.heic: 256 x 192
        {"heic-thumbnail.heic", Full, {}, RGB888, {256, 192}, "9bb7643631c1d6b19cc89ce11a689b9e303176d5"},
        {"heic-thumbnail.heic", Scaled, {32, 24}, RGB888, {32, 24}, "c8c5c35c04989af53af6ff9e9a5bc0b7a52e9ebf"},
        {"heic-thumbnail.heic", Scaled, {64, 48}, RGB888, {64, 48}, "5b3088ab09c13ac4360d13104b5bc75463fb315a"},
        {"heic-thumbnail.heic", Scaled, {170, 128}, RGB888, {170, 128}, "dafe928e605279079641adb2fd55af5f3547732a"},
        {"heic-thumbnail.heic", Scaled, {384, 288}, RGB888, {384, 288}, "bdfa3a438a21a0d6e253a0c6cae7196de5aa2824"},
        {"heic-thumbnail.heic", Browser, {120, 120}, RGB888, {120, 90}, "24b81cfa2acc67cc80ba66400198a09036c3f580"},
        {"heic-thumbnail.heic", Scaled, {120, 90}, RGB888, {120, 90}, "24b81cfa2acc67cc80ba66400198a09036c3f580"},
        {"heic-thumbnail.heic", Scaled, {96, 72}, RGB888, {96, 72}, "90433c2ca8fde5d2b5f861e880d1f19f508032d0"},
    };
    return reads;
}
// clang-format on

class HonestReads : public ::testing::Test
{
protected:
    // Runs before each test of this fixture, so that Qt knows the plug-ins before the first
    // QImageReader is made. HonestFiles.DISABLED_Record does not use the fixture and makes the
    // call itself.
    void SetUp() override { registerImagePlugins(); }
};

// The table covers every file of the folder, each with its full read and that read's PNG.
TEST_F(HonestReads, EveryFileHasItsReadsRecorded)
{
    // Checked in both directions: first that each file in the folder has rows, then that each row
    // has a file.
    const QStringList files = honestFiles();
    // With an empty folder the loop below would have nothing to check and would pass. This minimum
    // makes such a run fail; it need not change when files are added.
    EXPECT_GE(files.size(), 40);
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const auto reads = std::count_if(recordedReads().begin(), recordedReads().end(),
                                         [&](const Read &read) { return file == QLatin1String(read.file); });
        // Six is what readsOf gives for a file without a stored thumbnail. A file with one has
        // more, as heic-thumbnail.heic has eight, so this is a minimum and not an equality.
        EXPECT_GE(reads, 6);
        // The count alone doesn't show which reads are there, and the PNG comparison happens only
        // for rows of full reads. Without such a row a file's PNG would never be looked at.
        EXPECT_TRUE(std::any_of(recordedReads().begin(), recordedReads().end(), [&](const Read &read) {
            return read.way == Full && file == QLatin1String(read.file);
        }));
        // Only that the PNG exists. Its pixels are compared in the next test.
        EXPECT_TRUE(QFile::exists(pngPath(file)));
    }
    // The other direction: a row whose file was renamed or removed is reported here by name,
    // instead of only as a null image in the pixel test.
    for (const Read &read : recordedReads())
        EXPECT_TRUE(files.contains(QLatin1String(read.file))) << read.file;
}

// Every file reads every way to the recorded format, size and pixels, and each full read to
// the pixels of its PNG; the whole table twice in a row, which must agree whatever the
// decoders' threads did. A read that differs is written to the test output folder.
TEST_F(HonestReads, EveryReadGivesTheRecordedPixels)
{
    const QList<Read> &reads = recordedReads();
    // The hashes of pass 0, at the same index as their rows. This holds because each turn of the
    // inner loop appends exactly one, even when its checks fail, as those are EXPECTs and don't
    // leave the test.
    QList<QByteArray> firstPass;
    // The passes go through the whole table instead of reading each row twice running. The other
    // files are thus decoded between the two reads of a row, which gives state left over from them
    // a chance to show.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < reads.size(); ++i) {
            const Read &read = reads[i];
            // "Full", "Scaled-20x15", "Browser-120x120"
            QString way = QLatin1String(wayName(read.way));
            // A full read has an invalid request and keeps the bare name.
            if (read.request.isValid())
                way += QStringLiteral("-%1x%2").arg(read.request.width()).arg(read.request.height());
            SCOPED_TRACE(QStringLiteral("%1, %2, pass %3")
                             .arg(QLatin1String(read.file), way)
                             .arg(pass + 1)
                             .toStdString());
            const QImage image = readWay(honestPath(QLatin1String(read.file)), read.way, read.request);
            const QByteArray hash = pixelHash(image);
            // Compared as text, so that a failure prints RGB888 or RGBA8888 and not a bare enum
            // value.
            EXPECT_EQ(formatName(image.format()).toStdString(), formatName(read.format).toStdString());
            EXPECT_EQ(image.size(), read.size);
            // One side is a std::string, so the characters are compared. Two char pointers would
            // be compared by address.
            EXPECT_EQ(hash.toStdString(), read.sha1);
            // Separate from the comparison with the table, because the two failures mean different
            // things. If both passes differ from the table in the same way, the output has
            // changed; if they differ from each other, the read isn't repeatable.
            if (pass == 0)
                firstPass.append(hash);
            else
                EXPECT_EQ(hash.toStdString(), firstPass[i].toStdString())
                    << "the second pass read other pixels than the first";

            // The EXPECTs above don't return their outcome, so the same conditions are worked out
            // again here, to decide whether to save the picture.
            bool same = image.format() == read.format && image.size() == read.size && hash == read.sha1;
            // Only full reads have a PNG; scaled reads and thumbnails rest on their hashes alone.
            // This also ties each PNG to its row, because both have to match the same image.
            if (read.way == Full) {
                const Difference difference = differenceOf(image, QImage(pngPath(QLatin1String(read.file))));
                EXPECT_EQ(difference.largest, 0) << "against " << read.file << ".png, first at "
                                                 << difference.first.x() << ", " << difference.first.y();
                same = same && difference.largest == 0;
            }
            // A null image has nothing to save, and a read that passes writes nothing. The name
            // holds the file and the way, for example honest-heic-420.heic-Scaled-20x15.png, but
            // not the pass, so when both passes fail the second picture replaces the first.
            if (!same && !image.isNull()) {
                const QString out = testutil::outputPath(
                    QStringLiteral("honest-%1-%2.png").arg(QLatin1String(read.file), way));
                EXPECT_TRUE(image.save(out, "PNG"));
                std::printf("The read is in %s\n", qPrintable(out));
            }
        }
    }
}

// Making the files.

// Alpha of a cut-out: a diagonal ramp from opaque at the top left to a quarter at the bottom
// right, with a transparent disc off the centre, so that a turn or a mirror shows. A picture of
// 16 bits a channel keeps them.
QImage withCutOut(const QImage &opaque)
{
    // 64 bits a pixel means four channels of 16 bits, as deepPhoto returns. Anything else is
    // treated as 8 bits a channel.
    const bool deep = opaque.depth() == 64;
    // Both targets have alpha and are unpremultiplied, so setting alpha below leaves the colours
    // as they are, also where it becomes 0.
    QImage image = opaque.convertToFormat(deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // A fifth of the shorter side, so the disc stays round at any proportions. For 160 x 120 the
    // radius is 24 and the centre, set below, is at (48, 42).
    const double radius = 0.2 * std::min(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The two fractions run from 0 at the first pixel to 1 at the last, so the ramp goes
            // from 1 to 0.25: alpha 255 at the top left, and 255 * 0.25 = 63.75, rounded to 64, at
            // the bottom right. Dividing by w - 1 and h - 1 requires both sides to be at least two
            // pixels.
            const double ramp = 1.0 - 0.75 * (double(x) / (w - 1) + double(y) / (h - 1)) / 2;
            const bool hole = std::hypot(x - 0.3 * w, y - 0.35 * h) < radius;
            const int alpha = hole ? 0 : int(std::lround(255 * ramp));
            // 257 spreads 8 bits over 16 without a gap at the top: 255 * 257 = 65535 is fully
            // opaque, and 64 gives 16448. In the 8-bit branch the mask clears the old alpha before
            // the new one is put in the top byte.
            if (deep)
                reinterpret_cast<QRgba64 *>(image.scanLine(y))[x].setAlpha(quint16(alpha * 257));
            else
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] =
                    (reinterpret_cast<QRgb *>(image.scanLine(y))[x] & 0xffffff) | uint32_t(alpha) << 24;
        }
    }
    return image;
}

// Copies alpha into a grey picture of the same size, so that an encoder that knows nothing of
// alpha can code it as an ordinary picture. The result has 8 bits, whatever the depth of the
// source, and an opaque source gives 255 throughout.
QImage alphaOf(const QImage &image)
{
    QImage alpha(image.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            alpha.scanLine(y)[x] = uchar(qAlpha(image.pixel(x, y)));
    return alpha;
}

// building.jpg at 16 bits a channel.
QImage deepPhoto(QSize size)
{
    // The picture is converted before it is scaled. The JPEG has 8 bits a channel; smooth scaling
    // averages neighbouring pixels, and in a 16-bit format those averages can fall between two
    // 8-bit levels. Scaling first would round them, and the 10-bit and 12-bit files would carry no
    // finer levels. The proportions are ignored so that the result has exactly the size asked for.
    return QImage(testutil::dataPath(QStringLiteral("building.jpg")))
        .convertToFormat(QImage::Format_RGBX64)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Builds a clean aperture box: the size of the crop, and the offset of its centre from the centre
// of the picture, as fractions. Width and height are whole numbers over 1; the offsets need real
// fractions, because removing a single column moves the centre by half a pixel.
QByteArray clapBox(int width, int height, int horizontalNumerator, int horizontalDenominator,
                   int verticalNumerator, int verticalDenominator)
{
    QByteArray body;
    // The box's own order, each numerator followed by its denominator: eight values of four bytes,
    // 32 bytes in all.
    for (const int value : {width, 1, height, 1, horizontalNumerator, horizontalDenominator,
                            verticalNumerator, verticalDenominator}) {
        // Most significant byte first, as the box format requires: 95 becomes 00 00 00 5f. Going
        // through uint32_t gives a negative offset its two's complement bytes, so -1 becomes ff ff
        // ff ff.
        for (int shift = 24; shift >= 0; shift -= 8)
            body.append(char(uint32_t(value) >> shift));
    }
    return heiffixture::plainBox("clap", body);
}

// Builds the pixel information box for pictures of 8 bits a channel: four zero bytes of version
// and flags, the number of channels, then a depth for each. Three channels give 00 00 00 00 03 08
// 08 08. A deeper picture could not use it as it stands.
QByteArray pixiBox(int channels)
{
    QByteArray body(4, '\0');
    body.append(char(channels));
    for (int c = 0; c < channels; ++c)
        body.append(char(8));
    return heiffixture::plainBox("pixi", body);
}

// Runs the command line encoders on pictures and collects the bytes they write. Sources and
// results are numbered files in a temporary folder that goes away with the object; only write puts
// something into the output folder. Failures are recorded as test failures and the work goes on,
// so one run shows all the files that could not be made.
class Maker
{
public:
    // EXPECT and not ASSERT, because ASSERT returns from the function and can't be used in a
    // constructor. For the same reason the methods below that return a value use EXPECT.
    explicit Maker(const QString &out) : out(out) { EXPECT_TRUE(work.isValid()); }

    QByteArray heifEnc(const QImage &image, const QStringList &arguments)
    {
        // source has to run first: it advances count, and the result's name is then built from the
        // new number. The first picture is 1.png and its result 1.heic.
        const QString png = source(image);
        const QString heic = work.filePath(QStringLiteral("%1.heic").arg(count));
        EXPECT_EQ(testutil::runTool(QStringLiteral("heif-enc"),
                                    arguments + QStringList{png, QStringLiteral("-o"), heic})
                      .toStdString(),
                  "");
        return pluginstest::readFile(heic);
    }

    QByteArray avifEnc(const QList<QImage> &frames, const QStringList &arguments, const char *suffix = "avif")
    {
        QStringList sources;
        // avifenc takes several inputs as the frames of a sequence, in the order given, so the
        // list keeps the order of frames. A still picture is a list of one.
        for (const QImage &frame : frames)
            sources.append(source(frame));
        // By now count is the number of the last source. If three frames were saved as 7.png to
        // 9.png, the result is 9 with the suffix. The suffix matters to the samples too, as avif
        // for stills and avifs for the sequence.
        const QString avif = work.filePath(QStringLiteral("%1.%2").arg(count).arg(QLatin1String(suffix)));
        EXPECT_EQ(testutil::runTool(QStringLiteral("avifenc"), arguments + sources + QStringList{avif})
                      .toStdString(),
                  "");
        return pluginstest::readFile(avif);
    }

    // Encodes with heif-enc and keeps only what heiffixture::codedPicture takes out of that file:
    // the coded data, its configuration and its size. The callers build containers of their own
    // around it, with properties that heif-enc was not asked for.
    heiffixture::CodedPicture coded(const QImage &image, const QStringList &arguments)
    {
        const heiffixture::CodedPicture picture = heiffixture::codedPicture(heifEnc(image, arguments));
        EXPECT_FALSE(picture.data.isEmpty());
        return picture;
    }

    // ASSERT_TRUE leaves only this method, so DISABLED_Make goes on with the next file. An
    // existing file of the same name is overwritten, which lets the folder be made again in place.
    void write(const char *name, const QByteArray &data)
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(data.isEmpty());
        QFile file(QDir(out).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // QFile::write returns the number of bytes taken, or -1, so a short write, as on a full
        // disk, fails here too.
        EXPECT_EQ(file.write(data), data.size());
    }

private:
    QString source(const QImage &image)
    {
        // The number is raised before use, so no two sources share a name, and it stays in count
        // for the caller to name the result by. PNG carries alpha and 16-bit channels without
        // loss, so the encoder gets the picture as it was made.
        const QString png = work.filePath(QStringLiteral("%1.png").arg(++count));
        EXPECT_TRUE(image.save(png, "PNG"));
        return png;
    }

    QString out;
    QTemporaryDir work;
    int count = 0;
};

// A file of a colour picture and, when given, its alpha picture (coded apart, as heif-enc
// codes one), both with these transformations: clap, irot, imir in that order.
QByteArray transformedHeic(const heiffixture::CodedPicture &colour, const heiffixture::CodedPicture *alpha,
                           const QList<QByteArray> &transformations)
{
    heiffixture::File file;
    // Items name their properties by position in this list, counted from 1: configuration 1, size
    // 2, channels 3. Inserting something in front would shift each number used below.
    file.properties = {heiffixture::hvcCProperty(colour.configuration),
                       heiffixture::ispeProperty(colour.size), pixiBox(3)};
    QList<int> own{1, 2, 3};
    // The positions of the transformations. Colour and alpha both refer to the same boxes, so the
    // two pictures are cropped, turned and mirrored alike and stay aligned.
    QList<int> shared;
    for (const QByteArray &box : transformations) {
        file.properties.append(box);
        // Taken after the append, so the size of the list is the counted-from-1 position of the
        // box just added: 4 for the first transformation.
        shared.append(int(file.properties.size()));
    }
    // The descriptive properties come first, then the transformations in the order given. A reader
    // applies transformations in the order an item lists them, so another order would give another
    // picture.
    file.items = {{1, "hvc1", own + shared, colour.data, false, {}}};
    if (alpha) {
        file.properties.append(heiffixture::hvcCProperty(alpha->configuration));
        // This must be read before the next line adds three more properties, because the item
        // below counts on from it. With three transformations at 4 to 6, the alpha picture's
        // configuration is 7, its size 8, its channels 9 and the alpha mark 10, and item 2 lists
        // 7, 8, 9, 10, 4, 5, 6.
        const int configuration = int(file.properties.size());
        file.properties += {heiffixture::ispeProperty(alpha->size), pixiBox(1), heiffixture::alphaProperty()};
        file.items.append(
            {2,
             "hvc1",
             QList<int>{configuration, configuration + 1, configuration + 2, configuration + 3} + shared,
             alpha->data,
             false,
             {}});
        // The auxl reference runs from the alpha item to the picture it belongs to. Without it,
        // item 2 would be a picture of its own and item 1 would be opaque.
        file.references = {{"auxl", 2, {1}}};
    }
    return heiffixture::heicFile(file);
}

// The file with these items' infe boxes flagged hidden, as writers flag a grid's tiles.
QByteArray withHiddenItems(QByteArray file, const QList<uint32_t> &ids)
{
    // Looks for the infe boxes by their type and changes them in place in the copy passed in. One
    // bit is set and no byte added, so box sizes and data offsets in the file stay right. The last
    // byte read is at + 9, which the bound of at + 10 keeps inside the file.
    for (qsizetype at = file.indexOf("infe"); at >= 0 && at + 10 <= file.size();
         at = file.indexOf("infe", at + 4)) {
        // The item ID stands behind the type, one version byte and three flag bytes, in two bytes
        // with the higher first: 00 03 is item 3. The uchar casts keep a byte of 0x80 or more from
        // turning negative.
        const uint32_t id = uint32_t(uchar(file[at + 8])) << 8 | uchar(file[at + 9]);
        // Version 2 is the one with a 16-bit ID at this place; version 3 has 32 bits there, so the
        // ID just read would be wrong for it. The bit set below is the lowest of the flags, which
        // marks an item as hidden.
        if (file[at + 4] == 2 && ids.contains(id))
            file[at + 7] = char(file[at + 7] | 1);
    }
    return file;
}

// A grid of columns x rows tiles of tile's size cut from picture, on a canvas of canvas.
QByteArray gridHeic(Maker &maker, const QImage &picture, QSize tile, int columns, int rows, QSize canvas,
                    const QStringList &arguments)
{
    // Item 1 is the grid, with the canvas size as property 1 and the channels as property 2; the
    // tiles follow as items 2 and up. The tiles together may be larger than the canvas: 2 x 2
    // tiles of 88 x 64 cover 176 x 128, and 160 x 120 of that is shown.
    heiffixture::File file;
    file.properties = {heiffixture::ispeProperty(canvas), pixiBox(3)};
    file.items = {{1, "grid", {1, 2}, heiffixture::gridDescriptor(rows, columns, canvas), true, {}}};
    heiffixture::Reference inputs{"dimg", 1, {}};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Each tile is encoded separately, from its own part of the picture. With tiles of 88
            // x 64, the one in the second column and second row starts at (88, 64).
            const heiffixture::CodedPicture coded = maker.coded(
                picture.copy(QRect(QPoint(c * tile.width(), r * tile.height()), tile)), arguments);
            file.properties.append(heiffixture::hvcCProperty(coded.configuration));
            // Position of this tile's configuration, followed by its size: 3 and 4 for the first
            // tile, 5 and 6 for the second. Property 2, the channels, is shared with the grid.
            const int configuration = int(file.properties.size());
            file.properties.append(heiffixture::ispeProperty(coded.size));
            // Numbered row by row from 2, since 1 is the grid. With two columns, the first tile of
            // the second row is 2 + 1 * 2 + 0 = 4.
            const uint32_t id = uint32_t(2 + r * columns + c);
            file.items.append({id, "hvc1", {configuration, configuration + 1, 2}, coded.data, false, {}});
            // A grid places its tiles by their order in this reference, row by row from the top
            // left. The row loop therefore has to stay outside the column loop, or the tiles would
            // change places.
            inputs.to.append(id);
        }
    }
    file.references = {inputs};
    // The tiles' IDs are the reference's targets, so the same list says which items to hide. Item
    // 1 is not among them and stays visible as the picture.
    return withHiddenItems(heiffixture::heicFile(file), inputs.to);
}

// Writes the files into GLOSSMERE_HONEST_DIR (tests/data/honest/make.sh sets it), or the
// test output folder.
TEST(HonestFiles, DISABLED_Make)
{
    // The DISABLED_ prefix keeps googletest from running this unless disabled tests are asked for,
    // so an ordinary run never rewrites the samples. When the variable is set it decides the
    // folder; otherwise the files land in the output folder, away from the recorded ones.
    const QString out =
        qEnvironmentVariable("GLOSSMERE_HONEST_DIR", testutil::outputPath(QStringLiteral("honest")));
    ASSERT_TRUE(QDir().mkpath(out));
    Maker maker(out);
    // One size with both sides even, and below it one with both sides odd. With 4:2:0 colour an
    // odd side leaves a last column or row with half a chroma sample, which is where rounding in a
    // reader shows.
    const QSize base(160, 120);
    const QSize odd(197, 131);
    const QImage photo = pluginstest::photo(base, false);
    const QImage oddPhoto = pluginstest::photo(odd, false);
    const QStringList heic{QStringLiteral("-q"), QStringLiteral("60")};
    // The list is passed by value, so each call adds to a copy and the common arguments stay the
    // same for the next file.
    const auto with = [](QStringList list, std::initializer_list<const char *> more) {
        for (const char *argument : more)
            list.append(QLatin1String(argument));
        return list;
    };

    // heif-enc's own files. An odd size it codes padded to even sides, in a grid of one tile.
    maker.write("heic-420.heic", maker.heifEnc(photo, heic));
    maker.write("heic-420-odd.heic", maker.heifEnc(oddPhoto, heic));
    maker.write("heic-alpha.heic", maker.heifEnc(withCutOut(photo), heic));
    // The deeper files start from deepPhoto, as an 8-bit source would have no finer levels to
    // keep.
    maker.write("heic-10bit.heic", maker.heifEnc(deepPhoto(base), with(heic, {"-b", "10"})));
    maker.write("heic-10bit-alpha.heic", maker.heifEnc(withCutOut(deepPhoto(odd)), with(heic, {"-b", "10"})));
    maker.write("heic-12bit.heic", maker.heifEnc(deepPhoto(base), with(heic, {"-b", "12"})));
    maker.write("heic-444.heic", maker.heifEnc(photo, with(heic, {"-p", "chroma=444"})));
    maker.write("heic-grey.heic", maker.heifEnc(photo.convertToFormat(QImage::Format_Grayscale8), heic));
    // Asks for a stored thumbnail with sides of at most 120, so 256 x 192 gives one of 120 x 90.
    // It is the reason for this file's two additional rows in the table.
    maker.write("heic-thumbnail.heic",
                maker.heifEnc(pluginstest::photo(QSize(256, 192), false), with(heic, {"-t", "120"})));

    // A grid of 2 x 2 tiles of 88 x 64 overhanging its 160 x 120 canvas, as phones write one.
    maker.write("heic-grid.heic",
                gridHeic(maker, pluginstest::photo(QSize(176, 132), false), QSize(88, 64), 2, 2, base, heic));

    // Turned, mirrored and cropped pictures of 96 x 72, opaque and with alpha. The crop of
    // one column and row is how newer libheif versions code an odd size.
    const QImage small = pluginstest::photo(QSize(96, 72), false);
    // Colour and alpha are each coded once and go into all the files of the list below. These
    // files thus differ only in their boxes and in whether they have alpha, not in coded data.
    const heiffixture::CodedPicture colour = maker.coded(small, heic);
    const heiffixture::CodedPicture alpha = maker.coded(alphaOf(withCutOut(small)), heic);
    // Takes off the last column and row of 96 x 72. The picture's centre is at 47.5 across; half a
    // pixel to the left is 47, and 95 columns around it run from 0 to 94. Down, 35.5 becomes 35,
    // and 71 rows run from 0 to 70.
    const QByteArray oddCrop = clapBox(95, 71, -1, 2, -1, 2);
    // A crop away from the centre, so that applying the transformations in the wrong order shows
    // in the pixels. Across, the centre moves from 47.5 to 42.5 and 80 columns start at 3; down,
    // it moves from 35.5 to 38.5 and 60 rows start at 9.
    const QByteArray offCentre = clapBox(80, 60, -5, 1, 3, 1);
    struct Transformed
    {
        const char *name;
        QList<QByteArray> boxes;
        bool alpha;
    };
    // The number of an irot box counts quarter turns anticlockwise, so 1 and 3 make 96 x 72 into
    // 72 x 96 and 2 keeps the size. In the combined files the 80 x 60 crop is turned to 60 x 80,
    // the size the table gives for them.
    const QList<Transformed> transformed{
        {"heic-irot1.heic", {heiffixture::irotProperty(1)}, false},
        {"heic-irot2.heic", {heiffixture::irotProperty(2)}, false},
        {"heic-irot3.heic", {heiffixture::irotProperty(3)}, false},
        {"heic-imir0.heic", {heiffixture::imirProperty(0)}, false},
        {"heic-imir1.heic", {heiffixture::imirProperty(1)}, false},
        {"heic-clap.heic", {oddCrop}, false},
        {"heic-clap-irot-imir.heic",
         {offCentre, heiffixture::irotProperty(1), heiffixture::imirProperty(0)},
         false},
        {"heic-alpha-irot1.heic", {heiffixture::irotProperty(1)}, true},
        {"heic-alpha-irot2.heic", {heiffixture::irotProperty(2)}, true},
        {"heic-alpha-irot3.heic", {heiffixture::irotProperty(3)}, true},
        {"heic-alpha-imir0.heic", {heiffixture::imirProperty(0)}, true},
        {"heic-alpha-clap.heic", {oddCrop}, true},
        {"heic-alpha-clap-irot-imir.heic",
         {offCentre, heiffixture::irotProperty(3), heiffixture::imirProperty(1)},
         true},
    };
    for (const Transformed &t : transformed)
        maker.write(t.name, transformedHeic(colour, t.alpha ? &alpha : nullptr, t.boxes));

    // avifenc's files, at the quality of a camera's.
    const QStringList avif{QStringLiteral("-s"), QStringLiteral("8"),     QStringLiteral("--min"),
                           QStringLiteral("16"), QStringLiteral("--max"), QStringLiteral("28")};
    maker.write("avif-420.avif", maker.avifEnc({oddPhoto}, with(avif, {"-y", "420"})));
    maker.write("avif-444.avif", maker.avifEnc({photo}, with(avif, {"-y", "444"})));
    maker.write("avif-10bit.avif", maker.avifEnc({deepPhoto(base)}, with(avif, {"-y", "420", "-d", "10"})));
    maker.write("avif-12bit.avif", maker.avifEnc({deepPhoto(odd)}, with(avif, {"-y", "420", "-d", "12"})));
    // 400 codes brightness without chroma, so the colour photo turns grey in the encoder and needs
    // no conversion first, unlike the one for heif-enc.
    maker.write("avif-grey.avif", maker.avifEnc({photo}, with(avif, {"-y", "400"})));
    maker.write("avif-alpha.avif", maker.avifEnc({withCutOut(photo)}, with(avif, {"-y", "420"})));
    // Three columns and two rows of avifenc's smallest cells, 64 x 64.
    maker.write("avif-grid.avif", maker.avifEnc({pluginstest::photo(QSize(192, 128), false)},
                                                with(avif, {"-y", "420", "--grid", "3x2"})));
    // The common arguments with 4:2:0 added, for the pictures that are turned, mirrored or
    // cropped, and for the sequence.
    const QStringList turned = with(avif, {"-y", "420"});
    maker.write("avif-irot1.avif", maker.avifEnc({small}, with(turned, {"--irot", "1"})));
    maker.write("avif-irot2.avif", maker.avifEnc({small}, with(turned, {"--irot", "2"})));
    maker.write("avif-irot3.avif", maker.avifEnc({small}, with(turned, {"--irot", "3"})));
    maker.write("avif-imir0.avif", maker.avifEnc({small}, with(turned, {"--imir", "0"})));
    maker.write("avif-imir1.avif", maker.avifEnc({small}, with(turned, {"--imir", "1"})));
    // libavif crops 4:2:0 at even columns and rows only.
    maker.write("avif-clap.avif", maker.avifEnc({small}, with(turned, {"--crop", "4,2,88,66"})));
    // With 4:4:4 each pixel has its own chroma sample, so this crop may start at the odd column
    // and row 1, 1 and have odd sides.
    maker.write("avif-444-clap.avif",
                maker.avifEnc({small}, with(avif, {"-y", "444", "--crop", "1,1,93,69"})));
    // The arguments of --crop are x, y, width and height. The 80 x 60 crop is turned by a quarter
    // and so reads as 60 x 80.
    maker.write("avif-clap-irot-imir.avif",
                maker.avifEnc({small}, with(turned, {"--crop", "6,4,80,60", "--irot", "1", "--imir", "0"})));
    maker.write("avif-alpha-clap-irot-imir.avif",
                maker.avifEnc({withCutOut(small)},
                              with(turned, {"--crop", "6,4,80,60", "--irot", "3", "--imir", "1"})));

    // A sequence of three frames panning across the photo.
    const QImage wide = pluginstest::photo(QSize(160, 96), false);
    // The frames start at columns 0, 16 and 32. The last one ends at 32 + 128 = 160, exactly the
    // width of the wide picture, so more frames or a larger step would need a wider one.
    QList<QImage> frames;
    for (int f = 0; f < 3; ++f)
        frames.append(wide.copy(f * 16, 0, 128, 96));
    maker.write("avif-sequence.avifs", maker.avifEnc(frames, with(turned, {"--fps", "10"}), "avifs"));
}

// Prints the table of what the plug-ins read from the files, and writes each full read
// beside its file as PNG.
TEST(HonestFiles, DISABLED_Record)
{
    // A plain TEST has no SetUp, so the plug-ins are registered here, before the first reader is
    // made.
    registerImagePlugins();
    for (const QString &file : honestFiles()) {
        SCOPED_TRACE(file.toStdString());
        const QString path = honestPath(file);
        // The picture's size as a reader reports it, from which the scaled requests are worked
        // out. It is invalid when the file can't be read; 1 x 1 then stands in below, so that the
        // requests are still valid sizes.
        const QSize stated = QImageReader(path).size();
        const QList<QSize> thumbnails =
            file.endsWith(QLatin1String(".heic")) ? storedThumbnails(path) : QList<QSize>();
        std::printf("    // %s: %d x %d\n", qPrintable(file), stated.width(), stated.height());
        for (const auto &[way, request] : readsOf(stated.isValid() ? stated : QSize(1, 1), thumbnails)) {
            const QImage image = readWay(path, way, request);
            // Reads once more and compares before the row is used, so that a result that changes
            // from one read to the next is noticed while recording and not only when the table is
            // checked.
            EXPECT_EQ(pixelHash(readWay(path, way, request)), pixelHash(image)) << "a second read differs";
            // Nothing is printed for a full read, which leaves {} in the row, and that is again an
            // invalid QSize when compiled. Otherwise it is width and height, as in {20, 15}.
            const QByteArray requested = request.isValid() ? QByteArray::number(request.width()) + ", " +
                                                                 QByteArray::number(request.height())
                                                           : QByteArray();
            // Follows the order of Read's members: file, way, request, format, size, hash.
            // Changing the struct means changing this line too.
            std::printf("    {\"%s\", %s, {%s}, %s, {%d, %d}, \"%s\"},\n", qPrintable(file), wayName(way),
                        requested.constData(), formatName(image.format()).constData(), image.width(),
                        image.height(), image.isNull() ? "" : pixelHash(image).constData());
            if (way == Full && !image.isNull()) {
                // PNG is lossless at any quality; in Qt the number sets only the compression, and
                // 0 asks for the smallest file. An older PNG is overwritten, so table and PNGs
                // come from the same run.
                EXPECT_TRUE(image.save(pngPath(file), "PNG", 0));
            }
        }
    }
}

} // namespace honestreads
