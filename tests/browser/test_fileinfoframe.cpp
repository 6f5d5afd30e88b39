/*
 * Tests a panel that shows a picture's file data, Exif values, preview and histogram. Each test
 * writes small pictures into a temporary directory, hands a path to the panel's setFile and reads
 * the result back from the widgets themselves: labels by grid position, the viewer and histogram
 * as child objects. The fixture fixes locale, theme and window state first, because the expected
 * texts and widths depend on them. Between them the tests cover clearing, decoding size, text
 * formatting, elision, missing or damaged input and a change of translator.
 */
#include "browser_test_support.h"
#include "fileinfoframe.h"
#include "graphicsimageviewer.h"
#include "iqimageplugins.h"
#include "qhistogramwidget.h"
#include "testutil.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

using browsertest::jpegBytes;
using browsertest::writeFile;

namespace {

// Expected titles in column 0, indexed by grid row. The order must match the Row enum below, since
// tests use one index for both.
const char *const rowNames[] = {"File name",         "Document Type", "File size", "File creation",
                                "File modification", "Image size",    "Maker",     "Model",
                                "Exposure Time",     "F Number",      "ISO",       "Flash",
                                "Focal Length"};
// Values double as grid row numbers, from FileName = 0 to FocalLength = 12, which is why the loops
// over all rows stop at 13. A new row needs an entry here, one in rowNames and a new loop bound.
enum Row
{
    FileName,
    DocumentType,
    FileSize,
    Creation,
    Modification,
    ImageSize,
    Maker,
    Model,
    ExposureTime,
    FNumber,
    Iso,
    Flash,
    FocalLength
};

// Holds one shown panel per test together with the directory its pictures live in. An ASSERT that
// fails in SetUp makes gtest skip the test body, so the bodies use the child pointers without
// checking them again.
class FileInfoPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerImagePlugins();
        ASSERT_TRUE(dir.isValid());
        // Fixed locale: the size and time texts must not depend on the machine's.
        frame.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // The application's theme, which sets the size of the panel's texts.
        QFile css(QStringLiteral(":/qss/psblack.css"));
        ASSERT_TRUE(css.open(QIODevice::ReadOnly));
        frame.setStyleSheet(QString::fromUtf8(css.readAll()));
        frame.show();
        // Elision, wrapping and label heights are checked against real widths, so the window has
        // to be on screen and laid out before a test starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, testutil::waitBound(5000)));
        viewer = frame.findChild<GraphicsImageViewer *>();
        histogram = frame.findChild<QHistogramWidget *>();
        grid = frame.findChild<QGridLayout *>();
        ASSERT_TRUE(viewer && histogram && grid);
    }

    // Gives null when the grid position is empty or holds something other than a QLabel. value()
    // and toolTip() dereference the result directly, so they need a row that exists.
    QLabel *cell(int row, int column) const
    {
        QLayoutItem *item = grid->itemAtPosition(row, column);
        return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    }
    QString value(int row) const { return cell(row, 1)->text(); }
    QString toolTip(int row) const { return cell(row, 1)->toolTip(); }

    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    // Writes a picture of one flat colour and then edits the Exif data in the finished file.
    // Without exif commands that step is skipped. A failed edit is reported but the path is still
    // returned, so the test carries on.
    QString jpeg(const QString &name, int width, int height, const QStringList &exif = {}) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(90, 120, 150));
        const QString path = write(name, jpegBytes(image, 80));
        if (!exif.isEmpty()) {
            const QString error = browsertest::setExif(path, exif);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        return path;
    }

    // An empty row shows three dashes and has no tool tip. SCOPED_TRACE adds the row's title to a
    // failure, as the loop index alone would not appear.
    void expectAllEmpty() const
    {
        for (int row = 0; row < 13; ++row) {
            SCOPED_TRACE(rowNames[row]);
            EXPECT_EQ(value(row), QLatin1String("---"));
            EXPECT_TRUE(toolTip(row).isEmpty());
        }
    }

    // Declared before frame and therefore destroyed after it, so the pictures still exist for as
    // long as the panel does.
    QTemporaryDir dir;
    FileInfoFrame frame;
    // These three point to children of frame, which owns them.
    GraphicsImageViewer *viewer = nullptr;
    QHistogramWidget *histogram = nullptr;
    QGridLayout *grid = nullptr;
};

// Each entry is a command of the form "set key value" for setExif. Fractions are stored as
// written, so 28/10 is expected as F/2.8 and 185/10 as 18.5 mm. The DateTime entry is there to
// prove that no row shows it.
const QStringList cameraExif = {QStringLiteral("set Exif.Image.Make Canon"),
                                QStringLiteral("set Exif.Image.Model EOS R5"),
                                QStringLiteral("set Exif.Image.DateTime 2021:03:04 05:06:07"),
                                QStringLiteral("set Exif.Photo.ExposureTime 1/250"),
                                QStringLiteral("set Exif.Photo.FNumber 28/10"),
                                QStringLiteral("set Exif.Photo.ISOSpeedRatings 400"),
                                QStringLiteral("set Exif.Photo.Flash 16"),
                                QStringLiteral("set Exif.Photo.FocalLength 185/10")};

} // namespace

TEST_F(FileInfoPanel, RowsStartEmptyAndClearEmptiesEverything)
{
    EXPECT_EQ(frame.width(), 240);
    for (int row = 0; row < 13; ++row) {
        ASSERT_TRUE(cell(row, 0) && cell(row, 1)) << row;
        EXPECT_EQ(cell(row, 0)->text(), QLatin1String(rowNames[row]));
    }
    expectAllEmpty();
    EXPECT_FALSE(viewer->hasImage());
    EXPECT_TRUE(histogram->bins().isEmpty());

    // Both the name and the model are too long for their column, so the panel holds tool tips as
    // well as texts, a preview and a histogram before clear() has to remove them all.
    const QString longModel = QStringLiteral("A camera model name far too long for the narrow panel");
    QString path = jpeg(QStringLiteral("a rather long file name that cannot fit the panel.jpg"), 64, 32,
                        {QStringLiteral("set Exif.Image.Model ") + longModel});
    frame.setFile(path);
    EXPECT_EQ(frame.currentFile(), path);
    EXPECT_TRUE(viewer->hasImage());
    EXPECT_FALSE(toolTip(FileName).isEmpty());
    EXPECT_EQ(toolTip(Model), longModel);

    frame.clear();
    EXPECT_TRUE(frame.currentFile().isEmpty());
    expectAllEmpty();
    EXPECT_FALSE(viewer->hasImage());
    EXPECT_TRUE(histogram->bins().isEmpty());
}

TEST_F(FileInfoPanel, DecodesLargePicturesAtPreviewSize)
{
    // Pairs the size written to disk with the size the viewer should hold after decoding.
    struct Case
    {
        QSize stored;
        QSize decoded;
    };
    // Larger than the preview both ways: fitted into 220 x 220; otherwise full size.
    ASSERT_EQ(viewer->height(), 160);
    // Fitting keeps the aspect ratio and drops the fraction: 6000 x 4000 scales by 220/6000,
    // giving 220 x 146.67 and so 146. The 3000 x 100 case stays whole because only its width
    // exceeds the preview.
    const Case cases[] = {
        {{6000, 4000}, {220, 146}},
        {{4000, 6000}, {146, 220}},
        {{200, 100}, {200, 100}},
        {{3000, 100}, {3000, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.stored.width()).arg(c.stored.height()).toStdString());
        // Every case reuses the same file name, so a result remembered by path alone would show
        // the previous case's sizes.
        frame.setFile(jpeg(QStringLiteral("size.jpg"), c.stored.width(), c.stored.height()));
        EXPECT_EQ(viewer->sourceSize(), c.decoded);
        EXPECT_EQ(histogram->bins().size(), 256);
        // The stored size, not the decoded one.
        EXPECT_EQ(value(ImageSize),
                  QStringLiteral("%1 x %2 Pix").arg(c.stored.width()).arg(c.stored.height()));
    }
    // A picture smaller than the preview is shown at its own size, not enlarged.
    frame.setFile(jpeg(QStringLiteral("small.jpg"), 100, 50));
    EXPECT_EQ(viewer->sourceSize(), QSize(100, 50));
    EXPECT_DOUBLE_EQ(viewer->currentScale(), 1.0);
}

TEST_F(FileInfoPanel, ShowsFileDataAndExif)
{
    QString path = jpeg(QStringLiteral("photo.jpg"), 16, 8, cameraExif);
    {
        // Padded to 1,536 bytes; the JPEG decoder ignores bytes after the end marker.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Keeps the padding length below positive. 1,536 bytes is exactly 1.5 x 1024, hence "1.50
        // KiB" later on.
        ASSERT_LT(file.size(), 1536);
        file.write(QByteArray(int(1536 - file.size()), '\0'));
    }
    const QDateTime modified(QDate(2020, 1, 2), QTime(15, 4));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Must come after the padding is written and that file closed, because writing would set
        // the modification time to now again.
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    frame.setFile(path);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(value(FileName), QLatin1String("photo.jpg"));
    EXPECT_TRUE(toolTip(FileName).isEmpty());
    // The trailing spaces count: the type is followed by two spaces and then an optional note, as
    // in "GIF  (Animation)". A missing file leaves just the two spaces.
    EXPECT_EQ(value(DocumentType), QLatin1String("JPG  "));
    EXPECT_EQ(value(FileSize), QLatin1String("1.50 KiB"));
    // The birth time cannot be set here, so the expected text is computed from the file. Where the
    // file system records none, the invalid time formats to an empty string.
    EXPECT_EQ(value(Creation),
              english.toString(QFileInfo(path).fileTime(QFileDevice::FileBirthTime), QLocale::ShortFormat));
    EXPECT_EQ(value(Modification), english.toString(modified, QLocale::ShortFormat));
    EXPECT_TRUE(value(Modification).contains(QLatin1String("1/2/20"))) << value(Modification).toStdString();
    EXPECT_EQ(value(ImageSize), QLatin1String("16 x 8 Pix"));
    EXPECT_EQ(value(Maker), QLatin1String("Canon"));
    EXPECT_EQ(value(Model), QLatin1String("EOS R5"));
    EXPECT_TRUE(toolTip(Model).isEmpty());
    EXPECT_EQ(value(ExposureTime), QLatin1String("1/250 sec"));
    EXPECT_EQ(value(FNumber), QLatin1String("F/2.8"));
    EXPECT_EQ(value(Iso), QLatin1String("400"));
    EXPECT_EQ(value(Flash), QLatin1String("16"));
    EXPECT_EQ(value(FocalLength), QLatin1String("18.5 mm"));
    for (int row = 0; row < 13; ++row)
        EXPECT_NE(value(row), QLatin1String("2021:03:04 05:06:07")) << rowNames[row];

    // Values too wide for their column wrap onto further lines and get the height for them.
    const auto tallEnough = [this](int row) {
        const QLabel *label = cell(row, 1);
        return label->height() >= label->heightForWidth(label->width());
    };
    // Label heights settle only as layout events are processed, so this polls for them. The
    // outcome is not checked here; the loop further down repeats the test row by row and names the
    // one that fails.
    testutil::waitFor(
        [&] {
            for (int row = 0; row < 13; ++row) {
                if (!tallEnough(row))
                    return false;
            }
            return true;
        },
        2000);
    // Proves that wrapping really took place: the date and time need more height at their column
    // width than the short size text does.
    EXPECT_GT(cell(Modification, 1)->heightForWidth(cell(Modification, 1)->width()),
              cell(FileSize, 1)->heightForWidth(cell(FileSize, 1)->width()));
    for (int row = 0; row < 13; ++row)
        EXPECT_TRUE(tallEnough(row)) << rowNames[row];

    // The panel's own locale formats the size, whatever the machine's.
    frame.setLocale(QLocale(QLocale::German, QLocale::Germany));
    // The file is set again so that the rows are filled under the new locale, which uses a decimal
    // comma.
    frame.setFile(path);
    EXPECT_EQ(value(FileSize), QLatin1String("1,50 KiB"));
}

TEST_F(FileInfoPanel, DocumentTypesAndMissingOrUnreadableFiles)
{
    frame.setFile(write(QStringLiteral("still.gif"), browsertest::gifBytes()));
    EXPECT_EQ(value(DocumentType), QLatin1String("GIF  (Animation)"));
    EXPECT_EQ(value(ImageSize), QLatin1String("1 x 1 Pix"));
    EXPECT_TRUE(viewer->hasImage());

    // A missing file is not the same as a cleared panel: the name is still shown and the size rows
    // report zero, while only the Exif rows fall back to dashes.
    frame.setFile(dir.filePath(QStringLiteral("gone.jpg")));
    EXPECT_EQ(value(FileName), QLatin1String("gone.jpg"));
    EXPECT_EQ(value(DocumentType), QLatin1String("  "));
    EXPECT_EQ(
        value(FileSize),
        QLocale(QLocale::English, QLocale::UnitedStates).formattedDataSize(0, 2, QLocale::DataSizeIecFormat));
    EXPECT_TRUE(value(Creation).isEmpty());
    EXPECT_TRUE(value(Modification).isEmpty());
    EXPECT_EQ(value(ImageSize), QLatin1String("0 x 0 Pix"));
    for (int row = Maker; row <= FocalLength; ++row)
        EXPECT_EQ(value(row), QLatin1String("---")) << rowNames[row];
    EXPECT_FALSE(viewer->hasImage());
    EXPECT_TRUE(histogram->bins().isEmpty());

    // Readable, unreadable, readable again.
    const QString good = jpeg(QStringLiteral("good.jpg"), 40, 20);
    // The explicit length is needed because the data contains a zero byte, where a plain C string
    // would end. Four bytes plus the seven of "garbage" make the 11 expected as the file size
    // below.
    const QString bad = write(QStringLiteral("bad.jpg"), QByteArray("\xff\xd8\xff\x00garbage", 11));
    frame.setFile(good);
    EXPECT_TRUE(viewer->hasImage());
    frame.setFile(bad);
    EXPECT_FALSE(viewer->hasImage());
    EXPECT_TRUE(histogram->bins().isEmpty());
    EXPECT_EQ(value(FileName), QLatin1String("bad.jpg"));
    EXPECT_EQ(value(FileSize), QLatin1String("11 bytes"));
    // Returning to the good file shows that a failed decode leaves nothing behind that blocks the
    // next one.
    frame.setFile(good);
    EXPECT_EQ(viewer->sourceSize(), QSize(40, 20));
    EXPECT_EQ(histogram->bins().size(), 256);
}

TEST_F(FileInfoPanel, ElidesLongNamesAndModels)
{
    const QString longName = QStringLiteral("holiday_at_the_seaside_with_the_whole_family_2021_0001.jpg");
    const QString longModel = QStringLiteral("Professional Mirrorless Camera Body Mark XVII Limited Edition");
    frame.setFile(jpeg(longName, 32, 16, {QStringLiteral("set Exif.Image.Model ") + longModel}));
    for (const auto &[row, whole] : {std::pair{int(FileName), longName}, std::pair{int(Model), longModel}}) {
        SCOPED_TRACE(rowNames[row]);
        const QString shown = value(row);
        EXPECT_NE(shown, whole);
        // U+2026 is the single ellipsis character, not three dots. For the file name the kept ends
        // are "hol" and "jpg".
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        // Middle elision keeps both ends.
        EXPECT_TRUE(whole.startsWith(shown.left(3)));
        EXPECT_TRUE(whole.endsWith(shown.right(3)));
        // Measured with the label's own font, so the check holds for whatever font the theme
        // selects.
        EXPECT_LE(cell(row, 1)->fontMetrics().horizontalAdvance(shown), cell(row, 1)->width());
        EXPECT_EQ(toolTip(row), whole);
    }

    // A short name has no tool tip; a missing model empties the model's.
    frame.setFile(jpeg(QStringLiteral("short.jpg"), 32, 16, {QStringLiteral("set Exif.Image.Make Canon")}));
    EXPECT_EQ(value(FileName), QLatin1String("short.jpg"));
    EXPECT_TRUE(toolTip(FileName).isEmpty());
    EXPECT_EQ(value(Model), QLatin1String("---"));
    EXPECT_TRUE(toolTip(Model).isEmpty());
}

TEST_F(FileInfoPanel, DamagedExifLeavesTheRestWorking)
{
    const QString path = jpeg(QStringLiteral("damaged.jpg"), 48, 24, cameraExif);
    // The same Exif set fills every camera row in ShowsFileDataAndExif, so the dashes expected
    // here come from the damage alone.
    ASSERT_TRUE(browsertest::damageExifByteOrder(path));
    frame.setFile(path);
    for (int row = Maker; row <= FocalLength; ++row)
        EXPECT_EQ(value(row), QLatin1String("---")) << rowNames[row];
    EXPECT_EQ(value(DocumentType), QLatin1String("JPG  "));
    EXPECT_EQ(value(ImageSize), QLatin1String("48 x 24 Pix"));
    EXPECT_EQ(viewer->sourceSize(), QSize(48, 24));
    EXPECT_EQ(histogram->bins().size(), 256);
}

TEST_F(FileInfoPanel, TranslatorsInstalledLaterKeepTheRowsWorking)
{
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/qm/language_de.qm")));
    // The fixture's panel already exists at this point, so its titles were created in English.
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    // A second panel built now proves that the translation is active; without this check the rest
    // could pass with no German text loaded at all.
    FileInfoFrame translated;
    EXPECT_NE(
        translated.findChild<QGridLayout *>()->itemAtPosition(0, 0)->widget()->property("text").toString(),
        QLatin1String("File name"));

    // This panel's rows were named before the German texts came in; it still fills them.
    frame.setFile(jpeg(QStringLiteral("a.jpg"), 16, 8, {QStringLiteral("set Exif.Image.Make Canon")}));
    // Removed before the checks, so a failing one cannot leave the translator installed for later
    // tests.
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(cell(0, 0)->text(), QLatin1String("File name"));
    EXPECT_EQ(value(FileName), QLatin1String("a.jpg"));
    EXPECT_EQ(value(Maker), QLatin1String("Canon"));
}
