/*
 * Checks which image family a file name belongs to by its suffix, and how the open-files,
 * pick-directory and select-folder dialogs behave. The suffix tests call the static functions
 * directly, one of them from eight threads at once. The dialog calls block until the dialog
 * closes, so a ModalAnswerer is created beforehand; its callback receives the dialog, inspects it
 * and then accepts or rejects it. The folder tests use a temporary directory, and runDialog()
 * gives the three dialogs one string interface so that the same loop can drive them.
 */
#include "iqimageformats.h"
#include "modalanswerer.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct SuffixCase
{
    const char *path;
    bool common, heif, raw, avif;
};

TEST(ImageFormats, FamiliesBySuffixAlone)
{
    // Only the last suffix of the last path part counts: "archive.jpg.zip" is a zip, and in
    // "album.jpg/cover" the dot belongs to the folder, so the file has no suffix.
    const SuffixCase cases[] = {
        {"Photo.JPG", true, false, false, false},  {"/some/dir/photo.jpeg", true, false, false, false},
        {"scan.TiFf", true, false, false, false},  {"web.webp", true, false, false, false},
        {"shot.Cr3", false, false, true, false},   {"pic.dng", false, false, true, false},
        {"pic.HEIC", false, true, false, false},   {"pic.heif", false, true, false, false},
        {"image.AVIF", false, false, false, true}, {"archive.jpg.zip", false, false, false, false},
        {"anim.gif", false, false, false, false},  {"README", false, false, false, false},
        {"photo.", false, false, false, false},    {"album.jpg/cover", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const SuffixCase &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IQImageFormats::isCommonFormat(path), c.common);
        EXPECT_EQ(IQImageFormats::isHeifFormat(path), c.heif);
        EXPECT_EQ(IQImageFormats::isRawFormat(path), c.raw);
        EXPECT_EQ(IQImageFormats::isAvifFormat(path), c.avif);
        // Support is exactly the union of the four families. For "anim.gif" all four flags are
        // false, so isSupported() must be false too.
        EXPECT_EQ(IQImageFormats::isSupported(path), c.common || c.heif || c.raw || c.avif);
    }
}

TEST(ImageFormats, SuffixTableAndNameFilter)
{
    using List = QList<QByteArray>;
    // QList comparison includes the order, which matters because the name filter below lists the
    // suffixes in this order, family after family.
    EXPECT_EQ(IQImageFormats::commonFormats(), (List{"jpg", "jpeg", "bmp", "png", "tif", "tiff", "webp"}));
    EXPECT_EQ(IQImageFormats::heifFormats(), (List{"heic", "heif"}));
    EXPECT_EQ(IQImageFormats::rawFormats(), (List{"arw", "sr2", "srf", "nef", "nrw", "dng", "orf", "raf",
                                                  "mrw", "pef", "x3f", "crw", "cr2", "cr3", "raw", "rw2"}));
    EXPECT_EQ(IQImageFormats::avifFormats(), (List{"avif"}));

    EXPECT_EQ(IQImageFormats::nameFilter(),
              QStringLiteral("( *.jpg *.jpeg *.bmp *.png *.tif *.tiff *.webp *.heic *.heif *.arw *.sr2 *.srf "
                             "*.nef *.nrw *.dng *.orf *.raf *.mrw *.pef *.x3f *.crw *.cr2 *.cr3 *.raw *.rw2 "
                             "*.avif)"));

    // Every listed suffix is accepted in any case and belongs to exactly one family.
    for (const auto &family : {IQImageFormats::commonFormats(), IQImageFormats::heifFormats(),
                               IQImageFormats::rawFormats(), IQImageFormats::avifFormats()}) {
        for (const QByteArray &suffix : family) {
            // Upper-casing turns "jpg" into "x.JPG", which also covers the suffixes that the table
            // above has only in lower case or not at all.
            const QString path = QStringLiteral("x.") + QString::fromUtf8(suffix).toUpper();
            SCOPED_TRACE(path.toStdString());
            EXPECT_TRUE(IQImageFormats::isSupported(path));
            // Each bool counts as 0 or 1. A sum of 0 means a listed suffix is not recognised, and
            // 2 means that two families claim it.
            EXPECT_EQ(int(IQImageFormats::isCommonFormat(path)) + int(IQImageFormats::isHeifFormat(path)) +
                          int(IQImageFormats::isRawFormat(path)) + int(IQImageFormats::isAvifFormat(path)),
                      1);
        }
    }
}

TEST(ImageFormats, FirstCallsFromSeveralThreadsAgree)
{
    // Both vectors get their full size before the threads start. Each thread then writes its own
    // element, so no lock is needed as long as nothing resizes them.
    std::vector<QString> filters(8);
    std::vector<int> raw(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs; the vectors are shared by reference.
        threads.emplace_back([&, i] {
            filters[i] = IQImageFormats::nameFilter();
            raw[i] =
                IQImageFormats::isRawFormat(QStringLiteral("a.NEF")) + IQImageFormats::rawFormats().size();
        });
    }
    // Joining comes before the comparison, so that the results are complete and the captured
    // references are no longer in use.
    for (auto &t : threads)
        t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(filters[i], filters[0]);
        // The expected 17 is 1 for the recognised "a.NEF" plus the 16 RAW suffixes; a new RAW
        // suffix changes this number.
        EXPECT_EQ(raw[i], 17);
    }
}

// Creates an empty file. A failed ASSERT leaves this function but not its caller, which goes on to
// its own checks.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Files the open dialog lists for its folder, once the model has loaded it.
QStringList listedFiles(QFileDialog *dialog, int expected)
{
    // Qt's own dialog keeps its file model as a child object. A native dialog has none, and the
    // result is then an empty list.
    auto *model = dialog->findChild<QFileSystemModel *>();
    if (!model)
        return {};
    const QModelIndex root = model->index(dialog->directory().absolutePath());
    // The model lists the folder from its own thread; give it time to add what it finds.
    testutil::waitFor([&] { return model->rowCount(root) >= expected; }, 5000);
    // The wait above ends as soon as the expected number of rows is there. This pause gives an
    // unwanted file, such as one the filter should hide, time to show up as well.
    testutil::settle(100);
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (!model->isDir(index))
            names.append(model->fileName(index));
    }
    // Sorted so that the comparison does not depend on the order of the model's rows.
    names.sort();
    return names;
}

// Types a name as the user would; selectFile() leaves a focused name field alone.
void choose(QFileDialog *dialog, const QString &name)
{
    // This object name comes from Qt's widget-based file dialog, so the lookup fails with a native
    // one.
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
}

TEST(ImageFormats, OpenDialogShowsImagesOfAnyCaseAndReplacesTheList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"PHOTO.JPG", "shot.Cr3", "notes.txt", "anim.gif"})
        touch(dir.filePath(QString::fromLatin1(name)));

    // Filled inside the callback while the dialog is open and compared after the call has
    // returned.
    QStringList seen;
    testutil::ModalAnswerer answerer([&](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open File"));
        EXPECT_EQ(dialog->nameFilters(), QStringList{IQImageFormats::nameFilter()});
        EXPECT_EQ(dialog->selectedNameFilter(), IQImageFormats::nameFilter());
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        // The callback depends on this option, since listedFiles() and choose() look for child
        // widgets and models that a native dialog lacks.
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_TRUE(dialog->isModal());
        // Comparing QDir objects instead of strings accepts different spellings of the same
        // folder, for example through a symbolic link.
        EXPECT_EQ(QDir(dialog->directory()), QDir(dir.path()));
        seen = listedFiles(dialog, 2);
        choose(dialog, QStringLiteral("PHOTO.JPG"));
        // QFileDialog redeclares accept() as protected, so it is called through the public QDialog
        // interface.
        static_cast<QDialog *>(dialog)->accept();
    });

    // The list starts with an entry so that the check below can tell replacing from appending.
    QStringList files{QStringLiteral("old entry")};
    const int result = IQImageFormats::openImageFiles(nullptr, files, dir.path(), QFileDialog::ExistingFiles);
    ASSERT_TRUE(answerer.answered());
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(files, QStringList{dir.filePath(QStringLiteral("PHOTO.JPG"))});
    // Two of the four files remain: the text file and the GIF are filtered out, while the
    // upper-case JPG matches the lower-case pattern.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("PHOTO.JPG"), QStringLiteral("shot.Cr3")}));
}

enum class Dialog
{
    Open,
    PickDirectory,
    SelectFolder
};

// Runs one of the three dialogs with a string output (the open dialog's list is joined).
int runDialog(Dialog which, QString &out, const QString &startDir)
{
    if (which == Dialog::Open) {
        // An empty string becomes an empty list and not a list with one empty entry, so nothing in
        // means nothing out after a cancel.
        QStringList files = out.isEmpty() ? QStringList() : QStringList{out};
        const int result = IQImageFormats::openImageFiles(nullptr, files, startDir);
        out = files.join(QLatin1Char('|'));
        return result;
    }
    if (which == Dialog::PickDirectory)
        return IQImageFormats::pickDirectory(nullptr, out, startDir);
    return IQImageFormats::selectFolder(nullptr, out, startDir);
}

TEST(ImageFormats, CancelledDialogsLeaveTheirOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (Dialog which : {Dialog::Open, Dialog::PickDirectory, Dialog::SelectFolder}) {
        SCOPED_TRACE(int(which));
        testutil::ModalAnswerer answerer([](QWidget *widget) { static_cast<QDialog *>(widget)->reject(); });
        QString out = QStringLiteral("untouched");
        EXPECT_EQ(runDialog(which, out, dir.path()), QDialog::Rejected);
        EXPECT_TRUE(answerer.answered());
        // For the open dialog the text goes in as a one-entry list and is joined back unchanged. A
        // list cleared on cancel would come back as an empty string.
        EXPECT_EQ(out, QStringLiteral("untouched"));
    }
}

TEST(ImageFormats, FolderDialogsReturnTheChosenFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    struct Case
    {
        Dialog which;
        QString caption;
    };
    // Without a caption Qt shows its own title for a folder dialog.
    QFileDialog untitled;
    // The default title depends on the file mode, so the mode is set before windowTitle() is read.
    untitled.setFileMode(QFileDialog::Directory);
    for (const Case &c : {Case{Dialog::PickDirectory, untitled.windowTitle()},
                          Case{Dialog::SelectFolder, QStringLiteral("Select Folder")}}) {
        SCOPED_TRACE(c.caption.toStdString());
        testutil::ModalAnswerer answerer([&](QWidget *widget) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), c.caption);
            EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
            // The folder dialogs must not inherit the image filter of the open dialog.
            EXPECT_FALSE(dialog->nameFilters().contains(IQImageFormats::nameFilter()));
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(QDir(dialog->directory()), QDir(dir.path()));
            choose(dialog, QStringLiteral("out"));
            static_cast<QDialog *>(dialog)->accept();
        });
        QString out = QStringLiteral("before");
        EXPECT_EQ(runDialog(c.which, out, dir.path()), QDialog::Accepted);
        EXPECT_EQ(QDir(out), QDir(dir.filePath(QStringLiteral("out"))));
    }
}

TEST(ImageFormats, EmptyStartFolderKeepsTheDialogDefault)
{
    QFileDialog probe;
    // The default folder is read from a fresh dialog instead of being assumed here.
    const QDir expected = probe.directory();
    for (Dialog which : {Dialog::Open, Dialog::PickDirectory, Dialog::SelectFolder}) {
        SCOPED_TRACE(int(which));
        QDir shown;
        testutil::ModalAnswerer answerer([&](QWidget *widget) {
            shown = static_cast<QFileDialog *>(widget)->directory();
            static_cast<QDialog *>(widget)->reject();
        });
        QString out;
        runDialog(which, out, QString());
        // A default QDir stands for the current directory, which may equal the expected folder.
        // Without this check a dialog that was not shown could pass unnoticed.
        ASSERT_TRUE(answerer.answered());
        EXPECT_EQ(shown, expected);
    }
}

} // namespace
