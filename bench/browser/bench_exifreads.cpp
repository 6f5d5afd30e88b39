// The Properties panel's Exif read (IQDocumentInfo::exifData: BmffExifScreen, then Exiv2) of
// honest and of crafted files, against a JPEG's of the same Exif block. Counters: the file's
// size, the rise of the resident peak during the reads ("peakRiseMB") and the rows read.
//   Jpeg/Camera: a 16 x 8 JPEG whose APP1 segment holds IFD0 with Make and Model; the other
//     crafted files carry the same block where they carry one. Jpeg/SharedValues: the JPEG of
//     the SharedValues file's block, 256 fields that each name one 60,000-byte value.
//   Honest/Heic, /Avif, /Cr3: a heif-enc picture and an avifenc one with the camera's block as
//     their Exif item, and a CR3-shaped file whose CMT1 and CMT2 boxes hold Make, Model and
//     ExposureTime.
//   Read/<file>: the crafted files of hostilefixture::exifFiles, which the Exif read's tests
//     read too.
//   Unscreened/<file>: Exiv2's own read, its BMFF reader enabled, without the screen: what the
//     screen costs an honest file and saves a crafted one, at sizes a shared machine bears (a
//     nest of 100,000 boxes overflows the stack):
//     Honest/Heic, /Cr3: as above;
//     NestedMoov/N: N moov boxes, each holding the next;
//     LargeTrakBox: a trak box of 32 MiB in a moov box;
//     ManyItems: 65,535 items;
//     RepeatedMeta: 10,000 meta boxes, each naming the same Exif item;
//     SharedValues/N: an Exif item of 256 fields that each name one value of N bytes;
//     XmpLarge: an XMP item of 7 MiB.
#include "av1fixtures.h"
#include "benchmemory.h"
#include "heiffixtures.h"
#include "hostilefixtures.h"
#include "iqdocumentinfo.h"
#include "iqimageplugins.h"
#include "metadatafixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

QByteArray jpegOf(const QByteArray &tiff)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return metadatafixture::withExifSegment(jpeg, tiff);
}

QByteArray honestHeic()
{
    const heiffixture::CodedPicture picture = hostilefixture::smallPicture();
    heiffixture::File file;
    file.properties = {heiffixture::hvcCProperty(picture.configuration),
                       heiffixture::ispeProperty(picture.size)};
    file.items = {{1, "hvc1", {1, 2}, picture.data, false, {}},
                  {2, "Exif", {}, metadatafixture::exifItem(metadatafixture::cameraTiff()), false, {}}};
    file.references = {{"cdsc", 2, {1}}};
    return picture.data.isEmpty() ? QByteArray() : heiffixture::heicFile(file);
}

QByteArray honestAvif()
{
    const heiffixture::CodedPicture tile = hostilefixture::av1Tile();
    heiffixture::File file;
    file.properties = {heiffixture::av1CProperty(tile.configuration),
                       heiffixture::ispeProperty(QSize(256, 256))};
    file.items = {{1, "av01", {1, 2}, tile.data, false, {}},
                  {2, "Exif", {}, metadatafixture::exifItem(metadatafixture::cameraTiff()), false, {}}};
    file.references = {{"cdsc", 2, {1}}};
    return tile.data.isEmpty() ? QByteArray() : av1fixture::avifFile(file);
}

QByteArray honestCr3()
{
    return metadatafixture::canonRawFile(metadatafixture::canonMetadata("Canon", "EOS R5", 1, 250));
}

// Times the Exif read of the file made by make: read prepares a reader for a path and
// returns the read, which gives the rows; only the read is timed.
void timeReads(benchmark::State &state, const std::function<QByteArray()> &make,
               const std::function<std::function<int()>(const QString &)> &read)
{
    const QByteArray data = make();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    QFile file(path);
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    file.close();
    double rise = 0;
    int rows = 0;
    for (auto _ : state) {
        const std::function<int()> reading = read(path);
        resetPeak();
        const double before = residentMiB("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        rows = reading();
        const auto end = std::chrono::steady_clock::now();
        rise = std::max(rise, residentMiB("VmHWM:") - before);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["fileKB"] = double(data.size()) / 1024.0;
    state.counters["peakRiseMB"] = rise;
    state.counters["rows"] = rows;
}

// The panel's object for the file, made before the read (its format detection is not timed).
std::function<int()> panelRead(const QString &path)
{
    auto info = std::make_shared<IQDocumentInfo>(path);
    return [info] { return int(info->exifData().size()); };
}

// Exiv2 as the Exif read calls it, without the screen; the Exif read has enabled the BMFF
// reader by then.
std::function<int()> exiv2Read(const QString &path)
{
    return [path] {
        try {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.toStdString());
            if (!image.get())
                return 0;
            image->readMetadata();
            return int(image->exifData().count());
        } catch (...) {
            return 0;
        }
    };
}

void registerAll()
{
    const auto panel = [](const char *family, const char *name, std::function<QByteArray()> make) {
        benchmark::RegisterBenchmark((std::string(family) + "/" + name).c_str(),
                                     [make](benchmark::State &state) { timeReads(state, make, panelRead); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(20);
    };
    const QByteArray sharedValues = metadatafixture::sharedValueTiff(256, 60000);
    panel("Jpeg", "Camera", [] { return jpegOf(metadatafixture::cameraTiff()); });
    panel("Jpeg", "SharedValues", [sharedValues] { return jpegOf(sharedValues); });
    panel("Honest", "Heic", honestHeic);
    panel("Honest", "Avif", honestAvif);
    panel("Honest", "Cr3", honestCr3);
    for (const hostilefixture::ExifFile &file : hostilefixture::exifFiles())
        panel("Read", file.name, file.make);

    const auto unscreened = [](const std::string &name, std::function<QByteArray()> make,
                               int iterations = 1) {
        benchmark::RegisterBenchmark(("Unscreened/" + name).c_str(),
                                     [make](benchmark::State &state) { timeReads(state, make, exiv2Read); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(iterations);
    };
    const auto exifFile = [](const QByteArray &tiff, int metaBoxes) {
        return metadatafixture::itemFile("Exif", metadatafixture::exifItem(tiff), metaBoxes);
    };
    unscreened("Honest/Heic", honestHeic, 20);
    unscreened("Honest/Cr3", honestCr3, 20);
    for (int depth : {1000, 4000})
        unscreened("NestedMoov/" + std::to_string(depth),
                   [depth] { return hostilefixture::nestedBoxes("heic", "moov", depth); });
    unscreened("LargeTrakBox", [] { return hostilefixture::largeBox("heic", "moov", "trak", 32 << 20); });
    unscreened("ManyItems", [] { return hostilefixture::manyItems(65535, metadatafixture::cameraTiff()); });
    unscreened("RepeatedMeta", [exifFile] { return exifFile(metadatafixture::cameraTiff(), 10000); });
    for (int bytes : {60000, 256 << 10})
        unscreened("SharedValues/" + std::to_string(bytes),
                   [exifFile, bytes] { return exifFile(metadatafixture::sharedValueTiff(256, bytes), 1); });
    unscreened("XmpLarge",
               [] { return metadatafixture::itemFile("mime", metadatafixture::xmpPacket(1 << 20)); });
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerImagePlugins();
    // The Exif read sets Exiv2 up (its BMFF reader among it) before the unscreened reads.
    panelRead(QString())();
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
