// Save As from the editor page: the dialog driven as a user would, the files it writes in
// every format, the replace question, the folder checks and writes that fail.
#include "baimageviewerwidget.h"
#include "dialogpart.h"
#include "editorpagefixture.h"
#include "iqexportdialog.h"
#include "modalanswerer.h"
#include "settingsfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTranslator>

#include <cmath>
#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace editortest;
using testutil::ModalAnswerer;

namespace {

// What a user enters in the dialog before pressing Save; empty or negative: left alone.
struct Entry
{
    QString name;
    QString format;
    int quality = -1;
    // Three states: a negative value leaves the box as the dialog opened it, 0 clears it and a
    // positive value ticks it.
    int lzw = -1;
};

// The format is chosen before the name is typed. Quality 0 counts as a value to enter, since only
// negative numbers are skipped.
void enter(QWidget *dialog, const Entry &entry)
{
    ASSERT_NE(qobject_cast<IQExportDialog *>(dialog), nullptr) << "not the Save As dialog";
    if (!entry.format.isEmpty())
        part<QComboBox>(dialog, "formatComboBox")->setCurrentText(entry.format);
    if (!entry.name.isEmpty())
        part<QLineEdit>(dialog, "nameEdit")->setText(entry.name);
    if (entry.quality >= 0)
        part<QSlider>(dialog, "qualitySlider")->setValue(entry.quality);
    if (entry.lzw >= 0)
        part<QCheckBox>(dialog, "compressionChck")->setChecked(entry.lzw != 0);
}

// click() runs the dialog's Save handling before it returns. Message boxes opened in between are
// answered by the next handlers, so a caller can check right afterwards whether the dialog is
// still open.
void clickSave(QWidget *dialog)
{
    part<QPushButton>(dialog, "convertButton")->click();
}

// The entry is captured by value, so the handler does not depend on the caller's object when the
// dialog opens later.
ModalAnswerer::Handler saveWith(const Entry &entry)
{
    return [entry](QWidget *dialog) {
        enter(dialog, entry);
        clickSave(dialog);
    };
}

// Answers a message box with a button, keeping its text.
ModalAnswerer::Handler answer(QMessageBox::StandardButton button, QString *text)
{
    // The text is read before the click, because the click closes the box. The string behind the
    // pointer must live until saveAs returns; null means the caller does not need the text.
    return [button, text](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        ASSERT_NE(box, nullptr) << "not a message box";
        if (text)
            *text = box->text();
        EXPECT_EQ(box->windowTitle(), QGuiApplication::applicationDisplayName());
        // button() gives null when the box does not offer that standard button, so a box with
        // other buttons fails here instead of crashing on the click.
        ASSERT_NE(box->button(button), nullptr);
        box->button(button)->click();
    };
}

// A file that cannot be opened gives the same empty array as an empty file, so comparisons are
// meaningful against bytes that are not empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so bytes left by an earlier loop pass are replaced. The function returns
// void because the ASSERT macros need that.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Peak signal-to-noise ratio in decibels over the three colour channels; higher means closer. Both
// images must have the same size, since the loops take their bounds from the first and read the
// second at the same places. A mean squared error of 65.025 gives 65025 / 65.025 = 1000, which is
// 30 dB.
double psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // Blue, green and red of a QRgb; the alpha byte at shift 24 is left out, which matches
            // the factor 3 in the mean.
            for (int shift : {0, 8, 16}) {
                const double d = double((p[col] >> shift) & 0xff) - double((q[col] >> shift) & 0xff);
                sum += d * d;
            }
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    // Identical images would divide by zero, so 99 stands for a perfect match and passes every
    // threshold used here.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A key that was never written reads as an empty string, which is how the cancel test sees that no
// option was stored.
QString storedValue(const char *key)
{
    QSettings ini(IQSettings::fileName(), QSettings::IniFormat);
    return ini.value(QLatin1String(key)).toString();
}

// Each test starts with fruits.jpg on an editor page and with the output folder set as the last
// save folder, so the dialog needs no folder choice. The tests reach the dialog through saveAs()
// and then look at the files in that folder.
class SaveAs : public testutil::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The interface keys shown as their English texts.
        ASSERT_TRUE(english.load(QStringLiteral(":/qm/language_en")));
        // The application keeps a pointer and takes no ownership, so the translator is a member
        // that outlives the dialogs of the test.
        QCoreApplication::installTranslator(&english);
        outDir = homeDir() + QStringLiteral("/out");
        ASSERT_TRUE(QDir().mkpath(outDir));
        IQSettings::instance()->setLastSaveDir(outDir);

        // The page is built after the translator and the settings are in place, so texts and
        // folders read during construction are already the right ones.
        rig = std::make_unique<EditorRig>();
        source = openFile(testutil::dataPath(QStringLiteral("fruits.jpg")));
        rig->page->setDataSource(source);
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the page goes while the translator and the test's
        // settings still exist.
        rig.reset();
        QCoreApplication::removeTranslator(&english);
        SettingsTest::TearDown();
    }

    // Quarter turn clockwise, then a crop with odd sides in the turned image.
    QImage rotateAndCrop()
    {
        const QRect crop(31, 40, 301, 257);
        rig->page->rotateRight();
        rig->page->beginCrop(crop);
        rig->page->setCropRect(crop, false);
        rig->page->endCrop();
        // The expected image is worked out from the untouched original, independently of the page.
        // The turn comes first because the crop rectangle is given in the coordinates of the
        // turned image.
        return turned(source->original(), 90).copy(crop);
    }

    // Runs Save As with one handler per modal window, in the order the windows open: first the
    // dialog, then whatever it or the write brings up. With expectedAnswers negative every handler
    // must have been used, so a question that fails to appear is caught too. The result is 1 for a
    // written file and 0 for a cancelled or failed save.
    int saveAs(QList<ModalAnswerer::Handler> handlers, int expectedAnswers = -1)
    {
        // Counted before the move, which leaves the list without a reliable size.
        const int count = int(handlers.size());
        ModalAnswerer answerer(std::move(handlers));
        const int result = rig->page->saveAs();
        EXPECT_EQ(answerer.answeredCount(), expectedAnswers < 0 ? count : expectedAnswers);
        return result;
    }

    QString out(const QString &name) const { return outDir + QLatin1Char('/') + name; }

    QTranslator english;
    QString outDir;
    std::unique_ptr<EditorRig> rig;
    std::shared_ptr<IQEngineDataSource> source;
};

TEST_F(SaveAs, WritesTheRotatedAndCroppedResultInEveryFormat)
{
    const QImage expected = rotateAndCrop();
    // The page must already show the expected pixels, so a mismatch further down comes from
    // writing or reading the file.
    ASSERT_TRUE(samePixels(rig->page->viewers()->afterImage(), expected));

    // Entry fields left out keep -1 and do not touch their widgets. The BMP row types the suffix
    // itself and must still give photo.bmp, not a doubled suffix.
    const struct
    {
        Entry entry;
        const char *file;
        const char *readFormat;
        double minPsnr; // 0: exact
    } cases[] = {
        {{"photo", "JPG", 90}, "photo.jpg", "jpeg", 30},   {{"photo", "PNG"}, "photo.png", "png", 0},
        {{"photo.bmp", "BMP"}, "photo.bmp", "bmp", 0},     {{"photo", "TIF", -1, 1}, "photo.tif", "tiff", 0},
        {{"photo", "WEBP", 80}, "photo.webp", "webp", 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(saveAs({saveWith(c.entry)}), 1);
        const QString path = out(QLatin1String(c.file));
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(c.readFormat));
        const QImage written = reader.read();
        ASSERT_EQ(written.size(), expected.size()) << reader.errorString().toStdString();
        if (c.minPsnr == 0)
            EXPECT_TRUE(samePixels(written, expected));
        else
            EXPECT_GT(psnr(written, expected), c.minPsnr);
        // Keeps the wrong picture of a lossless format for inspection, for example as
        // saveas_photo.bmp.png. The lossy formats are expected to differ and are not kept.
        if (!samePixels(written, expected) && c.minPsnr == 0)
            written.save(testutil::outputPath(QStringLiteral("saveas_%1.png").arg(QLatin1String(c.file))));
    }
    // One file per save; Save As never numbers names.
    EXPECT_EQ(QDir(outDir).entryList(QDir::Files),
              (QStringList{"photo.bmp", "photo.jpg", "photo.png", "photo.tif", "photo.webp"}));
    // A save keeps the document modified.
    EXPECT_TRUE(rig->page->isModified());

    // The options of the last accepted dialog, all three whichever format was written.
    EXPECT_EQ(storedValue("app/jpegquality"), QStringLiteral("90"));
    EXPECT_EQ(storedValue("app/webpquality"), QStringLiteral("80"));
    // The tick was set for the TIF save and is still stored after the WEBP save that followed it.
    EXPECT_EQ(storedValue("app/tiffcompression"), QStringLiteral("1"));
}

TEST_F(SaveAs, QualityAndCompressionReachTheWriter)
{
    rotateAndCrop();
    ASSERT_EQ(saveAs({saveWith({"q20", "JPG", 20})}), 1);
    ASSERT_EQ(saveAs({saveWith({"q100", "JPG", 100})}), 1);
    // More than a factor of two between the sizes, so that a small difference for some other
    // reason cannot pass as the quality setting.
    EXPECT_LT(QFileInfo(out("q20.jpg")).size() * 2, QFileInfo(out("q100.jpg")).size());
    // The dialog opens with the quality stored by the last save.
    int shownQuality = 0;
    // This dialog is only looked at and then cancelled, so it stores no options of its own.
    saveAs({[&](QWidget *dialog) {
        shownQuality = part<QSlider>(dialog, "qualitySlider")->value();
        part<QPushButton>(dialog, "cancelButton")->click();
    }});
    EXPECT_EQ(shownQuality, 100);

    ASSERT_EQ(saveAs({saveWith({"plain", "TIF", -1, 0})}), 1);
    EXPECT_EQ(storedValue("app/tiffcompression"), QStringLiteral("0"));
    ASSERT_EQ(saveAs({saveWith({"lzw", "TIF", -1, 1})}), 1);
    EXPECT_EQ(storedValue("app/tiffcompression"), QStringLiteral("1"));
    const QImage plain(out("plain.tif"));
    const QImage lzw(out("lzw.tif"));
    ASSERT_FALSE(plain.isNull());
    // LZW is lossless: the pixels must agree while the size and bytes of the two files differ.
    EXPECT_TRUE(samePixels(plain, lzw));
    EXPECT_NE(QFileInfo(out("plain.tif")).size(), QFileInfo(out("lzw.tif")).size());
    EXPECT_NE(contents(out("plain.tif")), contents(out("lzw.tif")));
}

TEST_F(SaveAs, CancelWritesNothingButKeepsAChosenFolder)
{
    const QString chosen = outDir + QStringLiteral("/chosen");
    ASSERT_TRUE(QDir().mkpath(chosen));
    QString startFolder;
    QString shownFolder;
    // The handlers nest: the click on selectButton opens the folder dialog, the second handler
    // answers it, and only then does the first go on to read outputEdit.
    const int result = saveAs({[&](QWidget *dialog) {
                                   enter(dialog, {"photo", "PNG"});
                                   part<QPushButton>(dialog, "selectButton")->click();
                                   shownFolder = part<QLineEdit>(dialog, "outputEdit")->text();
                                   EXPECT_EQ(part<QLineEdit>(dialog, "outputEdit")->toolTip(), shownFolder);
                                   part<QPushButton>(dialog, "cancelButton")->click();
                               },
                               [&](QWidget *widget) {
                                   auto *folders = qobject_cast<QFileDialog *>(widget);
                                   ASSERT_NE(folders, nullptr);
                                   EXPECT_EQ(folders->windowTitle(), QStringLiteral("Select Folder"));
                                   startFolder = folders->directory().absolutePath();
                                   // Qt's own file dialog gives its name field this object name.
                                   // The relative name is resolved against the folder the dialog
                                   // shows, so "chosen" means the subfolder made above.
                                   folders->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                                       ->setText(QStringLiteral("chosen"));
                                   // accept() is protected in QFileDialog but public in QDialog.
                                   // The cast gives access, and as the function is virtual the
                                   // file dialog's version still runs.
                                   static_cast<QDialog *>(folders)->accept();
                               }});
    EXPECT_EQ(result, 0);
    // Compared as QDir, so two spellings of the same folder count as equal.
    EXPECT_EQ(QDir(startFolder), QDir(outDir));
    EXPECT_EQ(QDir(shownFolder), QDir(chosen));
    EXPECT_EQ(QDir(IQSettings::instance()->lastSaveDir()), QDir(chosen));
    EXPECT_TRUE(QDir(outDir).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(chosen).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(storedValue("app/jpegquality").isEmpty()) << "a cancelled dialog stores no options";
}

TEST_F(SaveAs, ReplacingAsksFirstAndNoKeepsTheDialog)
{
    rotateAndCrop();
    const QByteArray old("old bytes, not an image");
    // With and without the typed suffix the target is photo.jpg, so both names must lead to the
    // question.
    for (const char *name : {"photo", "photo.jpg"}) {
        SCOPED_TRACE(name);
        // Written anew in each pass, because the pass before ended by replacing it. The bytes are
        // no image, so a JPEG found afterwards proves the replacement.
        writeBytes(out("photo.jpg"), old);
        QString question;
        QString replaceQuestion;
        bool stayedOpen = false;
        const int result = saveAs(
            {[&](QWidget *dialog) {
                 enter(dialog, {QLatin1String(name), "JPG", 64});
                 clickSave(dialog);
                 // The first click has been answered with No by now. The checks that follow cover
                 // the entries and the old file before the second click is answered with Yes.
                 stayedOpen = dialog->isVisible();
                 EXPECT_EQ(part<QLineEdit>(dialog, "nameEdit")->text(), QLatin1String(name));
                 EXPECT_EQ(part<QComboBox>(dialog, "formatComboBox")->currentText(), QStringLiteral("JPG"));
                 EXPECT_EQ(part<QSlider>(dialog, "qualitySlider")->value(), 64);
                 EXPECT_EQ(contents(out("photo.jpg")), old);
                 clickSave(dialog);
             },
             answer(QMessageBox::No, &question), answer(QMessageBox::Yes, &replaceQuestion)});
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(question, QStringLiteral("photo.jpg already exists. Do you want to replace it?"));
        EXPECT_EQ(replaceQuestion, question);
        EXPECT_EQ(QImageReader(out("photo.jpg")).format(), QByteArray("jpeg"));
        EXPECT_EQ(QDir(outDir).entryList(QDir::Files), QStringList{"photo.jpg"});
    }

    // No, then Cancel: the old file stays.
    writeBytes(out("photo.jpg"), old);
    const int result = saveAs({[&](QWidget *dialog) {
                                   enter(dialog, {"photo", "JPG"});
                                   clickSave(dialog);
                                   part<QPushButton>(dialog, "cancelButton")->click();
                               },
                               answer(QMessageBox::No, nullptr)});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(contents(out("photo.jpg")), old);

    // Another suffix case is another file: no question.
    ASSERT_EQ(saveAs({saveWith({"photo.JPG", "JPG"})}), 1);
    // The upper-case suffix is not taken for the format's own, so ".jpg" is added. The single
    // handler passed to saveAs shows that no question came up, although photo.jpg exists.
    EXPECT_TRUE(QFileInfo::exists(out("photo.JPG.jpg")));
}

TEST_F(SaveAs, MissingFolderKeepsTheDialogOpen)
{
    QString warning;
    bool stayedOpen = false;
    const int result = saveAs({[&](QWidget *dialog) {
                                   enter(dialog, {"photo", "PNG"});
                                   // Removed while the dialog is open, so the folder must be
                                   // checked when Save is pressed.
                                   ASSERT_TRUE(QDir(outDir).removeRecursively());
                                   clickSave(dialog);
                                   stayedOpen = dialog->isVisible();
                                   // The refused save leaves the dialog running; without this
                                   // click saveAs would not return.
                                   part<QPushButton>(dialog, "cancelButton")->click();
                               },
                               answer(QMessageBox::Ok, &warning)});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(warning, QStringLiteral("The selected folder does not exist."));
}

TEST_F(SaveAs, ReadOnlyFolderKeepsTheDialogOpen)
{
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: folder permissions do not stop root from writing";
#endif
    // Read and enter stay allowed and only writing is taken away, so the folder still counts as
    // existing and the other warning is not the one shown.
    ASSERT_TRUE(QFile::setPermissions(outDir, QFile::ReadOwner | QFile::ExeOwner));
    QString warning;
    bool stayedOpen = false;
    const int result = saveAs({[&](QWidget *dialog) {
                                   enter(dialog, {"photo", "PNG"});
                                   clickSave(dialog);
                                   stayedOpen = dialog->isVisible();
                                   part<QPushButton>(dialog, "cancelButton")->click();
                               },
                               answer(QMessageBox::Ok, &warning)});
    // Write permission comes back before the checks, so it is restored whichever of them fails.
    QFile::setPermissions(outDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(warning, QStringLiteral("The folder you selected does not have write permissions."));
}

TEST_F(SaveAs, FolderRemovedBeforeTheWriteIsReported)
{
    rig->runAndWait(std::make_shared<FillController>(qRgb(200, 30, 60)), source);
    ASSERT_TRUE(rig->page->isModified());
    QString message;
    const int result = saveAs({[&](QWidget *dialog) {
                                   enter(dialog, {"photo", "PNG"});
                                   clickSave(dialog);
                                   // Accepted; the folder goes before saveAs writes.
                                   QDir(outDir).removeRecursively();
                               },
                               answer(QMessageBox::Ok, &message)});
    EXPECT_EQ(result, 0);
    const QString prefix =
        QStringLiteral("Cannot write %1: ").arg(QDir::toNativeSeparators(out(QStringLiteral("photo.png"))));
    // Only the beginning is compared, since the reason after it depends on the system; the next
    // check asks that some reason follows.
    EXPECT_TRUE(message.startsWith(prefix)) << message.toStdString();
    EXPECT_GT(message.size(), prefix.size()) << "the reason is given";
    EXPECT_TRUE(rig->page->isModified());
}

#ifdef Q_OS_UNIX
// Files may grow to `bytes` while it lives: a disk that is full beyond that.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, so it also covers settings and other files written
    // while the object lives.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write fails with an error instead, as it does on a full disk.
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit is lowered. A process without privileges cannot raise a lowered hard
        // limit again, and the destructor has to restore the saved one.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the signal handler returns, so there is no moment in which a
        // long write could end the process.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    // A copy would restore the limit and the signal handler a second time, possibly while another
    // object still needs them.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

TEST_F(SaveAs, FullDiskLeavesTheExistingFileIntact)
{
    rotateAndCrop();
    for (const char *format : {"JPG", "PNG", "BMP", "TIF", "WEBP"}) {
        SCOPED_TRACE(format);
        const QString file =
            QStringLiteral("photo.") + IQExportDialog::suffixOf(IQExportDialog::formatIndex(format));
        // 24 characters repeated 8 times make 192 bytes, well under the limit of 4096 and easy to
        // tell from an image.
        const QByteArray old = QByteArray("the user's earlier file ").repeated(8);
        writeBytes(out(file), old);
        QString message;
        // Declared outside the handler, so the limit lasts from the replace question through the
        // write and the error message.
        std::unique_ptr<FileSizeLimit> limit;
        const int result = saveAs({saveWith({"photo", QLatin1String(format)}),
                                   [&](QWidget *question) {
                                       // Room for the settings file, not for the image.
                                       limit = std::make_unique<FileSizeLimit>(4096);
                                       answer(QMessageBox::Yes, nullptr)(question);
                                   },
                                   answer(QMessageBox::Ok, &message)});
        // Lifted before the checks, so that reports and later files can be written at full size.
        limit.reset();
        EXPECT_EQ(result, 0);
        const QString prefix = QStringLiteral("Cannot write %1: ").arg(QDir::toNativeSeparators(out(file)));
        EXPECT_TRUE(message.startsWith(prefix)) << message.toStdString();
        EXPECT_GT(message.size(), prefix.size()) << "the reason is given";
        EXPECT_EQ(contents(out(file)), old);
        // Hidden files are listed too, because a temporary file may have a name that starts with a
        // dot.
        EXPECT_EQ(QDir(outDir).entryList(QDir::Files | QDir::Hidden), QStringList{file})
            << "no temporary file is left behind";
        // The next format expects its own file alone in the folder.
        QFile::remove(out(file));
    }
}
#endif

TEST_F(SaveAs, WaitsForTheRunningToolBeforeWriting)
{
    rotateAndCrop();
    // Still running when the dialog is answered.
    rig->adjust()->run(std::make_shared<FillController>(qRgb(20, 180, 90), 400));
    ASSERT_EQ(saveAs({saveWith({"photo", "PNG"})}), 1);
    const QImage written(out("photo.png"));
    ASSERT_FALSE(written.isNull());
    // Two opposite corners in the fill colour show that the tool's result was written and not the
    // photograph from before the run. PNG is lossless, so the colours can be compared exactly.
    EXPECT_EQ(written.pixel(0, 0), qRgb(20, 180, 90));
    EXPECT_EQ(written.pixel(written.width() - 1, written.height() - 1), qRgb(20, 180, 90));
    EXPECT_TRUE(samePixels(written, rig->page->viewers()->afterImage()));
}

} // namespace
