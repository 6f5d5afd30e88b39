/*
 * Checks what a file item reports about one picture file: its identifier and times, the names
 * taken from its path, and the thumbnail and full image read from disk. The common pictures are
 * written once into a temporary folder shared by the whole suite, and tests that need more files
 * add them there under names of their own. Most pictures are red on the left half and blue on the
 * right, so sampling two pixels shows whether a picture was turned, and which way.
 */
#include "browser_test_support.h"
#include "iqfileitem.h"
#include "iqimagefileitem.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace browsertest;

namespace {

// A file item that reads no picture of its own.
class PlainFileItem : public IQFileItem
{
public:
    using IQFileItem::IQFileItem;
    QImage thumbnail(const QSize &) override { return QImage(); }
    QString text() override { return QStringLiteral("plain"); }
};

// The bounds are loose because JPEG compression and scaling shift pure colours: (230, 20, 30)
// still counts, while a blend of both halves such as (128, 0, 128) is neither reddish nor bluish.
bool isReddish(QRgb c)
{
    return qRed(c) > 180 && qBlue(c) < 80;
}
bool isBluish(QRgb c)
{
    return qBlue(c) > 180 && qRed(c) < 80;
}

class FileItemTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // path() goes through dir, so the folder has to exist before the first file is written.
        dir = new QTemporaryDir;
        const QByteArray large = jpegBytes(halvesImage(4000, 3000));
        ASSERT_TRUE(writeFile(path("large.jpg"), large));
        ASSERT_TRUE(writeFile(path("large_turned.jpg"), withOrientation(large, 6)));
        ASSERT_TRUE(
            writeFile(path("small_turned.jpg"), withOrientation(jpegBytes(halvesImage(400, 300)), 6)));
        ASSERT_TRUE(halvesImage(60, 40).save(path("tiny.png")));
        // A picture's suffix on plain text: a null image for this file must come from its content,
        // not from its name.
        ASSERT_TRUE(writeFile(path("notes.jpg"), QByteArray("not a picture at all\n")));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const QString &name) { return dir->filePath(name); }

    // Static because SetUpTestSuite runs without a fixture object, and GoogleTest makes a new
    // fixture for each test.
    static QTemporaryDir *dir;
};

QTemporaryDir *FileItemTest::dir = nullptr;

TEST_F(FileItemTest, IdentifiersAreFreshUuidsWithoutBraces)
{
    const QString file = path("large.jpg");
    // Two items on the same path, to show that an identifier belongs to the item and not to the
    // file.
    auto a = std::make_shared<IQImageFileItem>(file);
    auto b = std::make_shared<IQImageFileItem>(file);
    EXPECT_NE(a->id(), b->id());
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    for (const QString &id : {a->id(), b->id()}) {
        EXPECT_EQ(id.size(), 36);
        EXPECT_TRUE(uuid.match(id).hasMatch()) << id.toStdString();
    }
    EXPECT_EQ(a->id(), a->id()) << "stored, not made anew";
    EXPECT_TRUE(a->addedTime().isValid());
    EXPECT_LE(a->addedTime(), QDateTime::currentDateTime());
}

TEST_F(FileItemTest, NamesAndSuffixesComeFromTheLastPathComponent)
{
    struct Case
    {
        const char *path;
        const char *name;
        const char *suffix;
    };
    // The test creates none of these files: the names come from the path string alone. The suffix
    // is what follows the last dot, with its case kept, and a dot in a folder name such as
    // pictures.d does not count.
    const Case cases[] = {
        {"/any/folder/holiday.tar.JPG", "holiday.tar.JPG", "JPG"},
        {"holiday.tar.JPG", "holiday.tar.JPG", "JPG"},
        {"/pictures.d/README", "README", ""},
        {"/x/photo.jpeg", "photo.jpeg", "jpeg"},
    };
    for (const Case &c : cases) {
        IQImageFileItem item(QString::fromUtf8(c.path));
        EXPECT_EQ(item.text(), QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(item.toolTip(), QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(item.suffix(), QString::fromUtf8(c.suffix)) << c.path;
        EXPECT_EQ(item.filePath(), QString::fromUtf8(c.path));
    }
}

TEST_F(FileItemTest, ThumbnailsFitTheRequestAndFollowTheOrientation)
{
    struct Case
    {
        QString file;
        QSize request;
        QSize expected;
    };
    // The longer side fills the box and the aspect ratio is kept: 4000 x 3000 is scaled by 120 /
    // 4000 = 0.03 to 120 x 90, and 60 x 40 by 2 to 120 x 80.
    const Case cases[] = {
        {path("large.jpg"), {120, 120}, {120, 90}},
        {path("tiny.png"), {120, 120}, {120, 80}},         // smaller pictures grow
        {path("large_turned.jpg"), {120, 120}, {90, 120}}, // quarter turn by orientation
        {path("large.jpg"), {240, 240}, {240, 180}},       // a high-density request
        {testutil::dataPath("fruits.jpg"), {120, 120}, {120, 112}},
    };
    for (const Case &c : cases) {
        IQImageFileItem item(c.file);
        const QImage thumb = item.thumbnail(c.request);
        ASSERT_FALSE(thumb.isNull()) << c.file.toStdString();
        EXPECT_EQ(thumb.size(), c.expected) << c.file.toStdString();
    }

    // Red left half, blue right half: unturned the halves stay side by side, and a turn
    // of 90 degrees clockwise puts red on top.
    const QImage plain = IQImageFileItem(path("large.jpg")).thumbnail({120, 120});
    // The thumbnail is 120 x 90, so both samples lie at half height and well away from x = 60,
    // where the colours meet.
    EXPECT_TRUE(isReddish(plain.pixel(10, 45)));
    EXPECT_TRUE(isBluish(plain.pixel(110, 45)));
    const QImage turned = IQImageFileItem(path("large_turned.jpg")).thumbnail({120, 120});
    EXPECT_TRUE(isReddish(turned.pixel(45, 10)));
    EXPECT_TRUE(isBluish(turned.pixel(45, 110)));
}

TEST_F(FileItemTest, FullImageIsReadOriented)
{
    const QImage image = IQImageFileItem(path("small_turned.jpg")).image();
    // Stops here on a wrong size, since (150, 380) would lie outside an unturned 400 x 300
    // picture.
    ASSERT_EQ(image.size(), QSize(300, 400));
    EXPECT_TRUE(isReddish(image.pixel(150, 20)));
    EXPECT_TRUE(isBluish(image.pixel(150, 380)));
    EXPECT_EQ(IQImageFileItem(path("tiny.png")).image().size(), QSize(60, 40));
}

TEST_F(FileItemTest, UnreadableFilesGiveNullImages)
{
    for (const QString &file : {path("notes.jpg"), path("missing.jpg")}) {
        IQImageFileItem item(file);
        EXPECT_TRUE(item.thumbnail({120, 120}).isNull()) << file.toStdString();
        EXPECT_TRUE(item.image().isNull()) << file.toStdString();
    }
    EXPECT_FALSE(IQImageFileItem(path("missing.jpg")).createdTime().isValid());
}

TEST_F(FileItemTest, DeletedFileKeepsNameAndIdButLosesPictureAndTime)
{
    const QString file = path("soon_gone.png");
    ASSERT_TRUE(halvesImage(40, 30).save(file));
    IQImageFileItem item(file);
    const QString id = item.id();
    // Read once before the file goes, so that the last check also shows that no earlier thumbnail
    // is handed out again.
    ASSERT_FALSE(item.thumbnail({120, 120}).isNull());
    ASSERT_TRUE(QFile::remove(file));

    EXPECT_EQ(item.text(), QStringLiteral("soon_gone.png"));
    EXPECT_EQ(item.suffix(), QStringLiteral("png"));
    EXPECT_EQ(item.id(), id);
    EXPECT_FALSE(item.createdTime().isValid());
    EXPECT_TRUE(item.thumbnail({120, 120}).isNull());
}

TEST_F(FileItemTest, BaseItemHasNoImageAndSetFilePathKeepsIdentity)
{
    // The path names a readable picture, so the null image is the base class's answer and not the
    // result of a missing file.
    PlainFileItem item(path("large.jpg"));
    EXPECT_TRUE(item.image().isNull());

    const QString id = item.id();
    const QDateTime added = item.addedTime();
    item.setFilePath(path("tiny.png"));
    EXPECT_EQ(item.filePath(), path("tiny.png"));
    EXPECT_EQ(item.suffix(), QStringLiteral("png"));
    EXPECT_EQ(item.toolTip(), QStringLiteral("tiny.png"));
    EXPECT_EQ(item.id(), id);
    EXPECT_EQ(item.addedTime(), added);
}

TEST_F(FileItemTest, NamesDifferingInCaseAreDistinctFilesWhereTheFileSystemSaysSo)
{
    const QString lower = path("case.png");
    const QString upper = path("CASE.png");
    EXPECT_TRUE(IQFileItem::isSamePath(lower, lower));
    ASSERT_TRUE(halvesImage(40, 30).save(lower));
    QImage blue(40, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(upper));
    // The folder also holds the pictures of the suite, so only names containing "case" in either
    // spelling are counted. Where case is ignored, the second save replaces the first file and the
    // count is 1.
    const bool twoFiles = QDir(dir->path())
                              .entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)
                              .filter(QStringLiteral("case"), Qt::CaseInsensitive)
                              .size() == 2;
    if (IQFileItem::pathCaseSensitivity() == Qt::CaseInsensitive) {
        EXPECT_TRUE(IQFileItem::isSamePath(lower, upper));
        return;
    }
    ASSERT_TRUE(twoFiles);
    EXPECT_FALSE(IQFileItem::isSamePath(lower, upper));
    // Each item reads its own file.
    EXPECT_TRUE(isReddish(IQImageFileItem(lower).thumbnail({40, 40}).pixel(2, 15)));
    // A 40 x 30 picture fits the 40 x 40 request at its own size, so the same pixel is red in one
    // file and blue in the other, and an item reading the wrong file would show it.
    EXPECT_TRUE(isBluish(IQImageFileItem(upper).thumbnail({40, 40}).pixel(2, 15)));
}

} // namespace
