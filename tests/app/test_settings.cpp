/*
 * Checks the settings store from both sides: what its getters return and what text its setters
 * leave in the file. The store is shared by the whole process, so the tests reopen it to make it
 * read its files afresh, as a new process would. Raw values are written past the setters to test
 * text that is no number. The update feed address also depends on the working directory, another
 * state shared by the process.
 */
#include "iqsettings.h"
#include "settingsfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>

namespace {

class Settings : public testutil::SettingsTest
{
protected:
    // Reads the bytes from disk, past the store. A missing file and an empty one both give an
    // empty array.
    static QByteArray fileText()
    {
        QFile file(IQSettings::fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes keys into "IQSettings.ini" behind the store's back, then reopens it.
    static void writeRaw(const QList<QPair<QString, QVariant>> &values)
    {
        // The store is reopened before the write and not again after it, so callers must fetch
        // instance() only once this function has returned.
        IQSettings::reopen();
        QDir().mkpath(QFileInfo(IQSettings::fileName()).path());
        QSettings raw(IQSettings::fileName(), QSettings::IniFormat);
        for (const auto &value : values)
            raw.setValue(value.first, value.second);
        raw.sync();
    }
};

TEST_F(Settings, FirstStartReadsDefaultsAndWritesNothing)
{
    IQSettings *store = IQSettings::instance();
    EXPECT_EQ(IQSettings::fileName(), homeDir() + QStringLiteral("/.local/share/") +
                                          QCoreApplication::applicationName() +
                                          QStringLiteral("/IQSettings.ini"));
    EXPECT_TRUE(QFileInfo(IQSettings::fileName()).dir().exists());

    EXPECT_EQ(store->language(), 0);
    EXPECT_EQ(store->jpegQuality(), 90);
    EXPECT_EQ(store->webpQuality(), 90);
    EXPECT_EQ(store->tiffCompression(), 0);
    EXPECT_EQ(store->lastOpenDir(), picturesDir());
    EXPECT_EQ(store->lastSaveDir(), picturesDir());
    EXPECT_EQ(store->lastBatchDir(), picturesDir());
    // Checked after all the getters, so a getter that stored its default would be caught here.
    EXPECT_FALSE(QFile::exists(IQSettings::fileName()));

    store->setTiffCompression(1);
    EXPECT_TRUE(QFile::exists(IQSettings::fileName()));
}

TEST_F(Settings, EverySetterWritesTheFileAtOnce)
{
    const QString folder = homeDir() + QStringLiteral("/chosen");
    // The folder has to exist, because a missing one reads as the Pictures folder and the
    // comparison would fail.
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case
    {
        std::function<void(IQSettings *)> set;
        // QVariant lets number and folder settings share one table.
        std::function<QVariant(IQSettings *)> get;
        // The exact line expected in the file, without line ends; it also labels the case in
        // failure messages.
        QByteArray line;
        QVariant expected;
    };
    const Case cases[] = {
        {[](IQSettings *s) { s->setJpegQuality(85); }, [](IQSettings *s) { return s->jpegQuality(); },
         "jpegquality=85", 85},
        {[](IQSettings *s) { s->setWebpQuality(40); }, [](IQSettings *s) { return s->webpQuality(); },
         "webpquality=40", 40},
        {[](IQSettings *s) { s->setTiffCompression(2); }, [](IQSettings *s) { return s->tiffCompression(); },
         "tiffcompression=2", 2},
        {[](IQSettings *s) { s->setLanguage(94); }, [](IQSettings *s) { return s->language(); },
         "language=94", 94},
        {[&](IQSettings *s) { s->setLastOpenDir(folder); }, [](IQSettings *s) { return s->lastOpenDir(); },
         "lastOpenDir=" + folder.toUtf8(), folder},
        {[&](IQSettings *s) { s->setLastSaveDir(folder); }, [](IQSettings *s) { return s->lastSaveDir(); },
         "lastSaveDir=" + folder.toUtf8(), folder},
        {[&](IQSettings *s) { s->setLastBatchDir(folder); }, [](IQSettings *s) { return s->lastBatchDir(); },
         "lastBatchDir=" + folder.toUtf8(), folder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        c.set(IQSettings::instance());
        const QByteArray text = fileText();
        EXPECT_TRUE(text.startsWith("[app]\n")) << text.toStdString();
        // The line ends on both sides demand a whole line: "jpegquality=85" does not match
        // "jpegquality=850". The section header checked above ensures that even the first key
        // follows a line end.
        EXPECT_TRUE(text.contains("\n" + c.line + "\n")) << text.toStdString();
        EXPECT_EQ(c.get(IQSettings::instance()), c.expected);
        // A new process (a reopened store) reads the same value.
        IQSettings::reopen();
        EXPECT_EQ(c.get(IQSettings::instance()), c.expected);
    }
}

TEST_F(Settings, FoldersThatAreGoneOrNotFoldersReadAsPictures)
{
    const QString gone = homeDir() + QStringLiteral("/gone");
    ASSERT_TRUE(QDir().mkpath(gone));
    const QString file = homeDir() + QStringLiteral("/a-file.jpg");
    // Leaves an empty file, giving a path that exists but is no folder.
    QFile(file).open(QIODevice::WriteOnly);
    const QString kept = homeDir() + QStringLiteral("/kept");
    ASSERT_TRUE(QDir().mkpath(kept));

    IQSettings *store = IQSettings::instance();
    store->setLastOpenDir(gone);
    store->setLastSaveDir(file);
    store->setLastBatchDir(kept);
    // Removed only after it was stored, so it is the getter that has to notice the loss.
    ASSERT_TRUE(QDir(gone).removeRecursively());

    const QByteArray before = fileText();
    EXPECT_EQ(store->lastOpenDir(), picturesDir());
    EXPECT_EQ(store->lastSaveDir(), picturesDir());
    EXPECT_EQ(store->lastBatchDir(), kept);
    // The fallback is never stored.
    EXPECT_EQ(fileText(), before);
    // The file still names the removed folder, although the getter answers with Pictures.
    EXPECT_TRUE(before.contains("lastOpenDir=" + gone.toUtf8()));
}

// A fresh home has no Pictures folder: the folders then read as the home folder, which
// exists, and a Pictures folder made later is taken from then on.
TEST_F(Settings, WithoutAPicturesFolderTheFoldersReadAsHome)
{
    ASSERT_TRUE(QDir(picturesDir()).removeRecursively());
    IQSettings *store = IQSettings::instance();
    for (const QString &folder : {store->lastOpenDir(), store->lastSaveDir(), store->lastBatchDir()}) {
        EXPECT_EQ(folder, homeDir());
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }

    ASSERT_TRUE(QDir().mkpath(picturesDir()));
    // Read through the same store without reopening it, so the fallback has to be worked out at
    // the time of reading.
    EXPECT_EQ(store->lastSaveDir(), picturesDir());
}

TEST_F(Settings, TextThatIsNoNumber)
{
    // Empty text counts as no number too: webpquality falls back to 90, just as "abc" does for
    // jpegquality.
    writeRaw({{QStringLiteral("/app/jpegquality"), QStringLiteral("abc")},
              {QStringLiteral("/app/webpquality"), QStringLiteral("")},
              {QStringLiteral("/app/tiffcompression"), QStringLiteral("abc")},
              {QStringLiteral("/app/language"), QStringLiteral("xx")}});
    IQSettings *store = IQSettings::instance();
    EXPECT_EQ(store->jpegQuality(), 90);
    EXPECT_EQ(store->webpQuality(), 90);
    EXPECT_EQ(store->tiffCompression(), 0);
    EXPECT_EQ(store->language(), 0);

    // A stored "0" is a real value and must not be mistaken for a missing one, which would read as
    // 90.
    writeRaw({{QStringLiteral("/app/jpegquality"), QStringLiteral("75")},
              {QStringLiteral("/app/webpquality"), QStringLiteral("0")}});
    // The store is fetched again because writeRaw() reopened it after the earlier pointer was
    // taken.
    EXPECT_EQ(IQSettings::instance()->jpegQuality(), 75);
    EXPECT_EQ(IQSettings::instance()->webpQuality(), 0);
}

TEST_F(Settings, UpdateFeedAddressFollowsTheWorkingDirectory)
{
    const QString withFile = homeDir() + QStringLiteral("/with");
    const QString without = homeDir() + QStringLiteral("/without");
    ASSERT_TRUE(QDir().mkpath(withFile));
    ASSERT_TRUE(QDir().mkpath(without));
    {
        // The inner block closes the file, so its text is on disk before the store looks for it.
        QFile ini(withFile + QStringLiteral("/Settings.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[checkupdate]\nurl=http://127.0.0.1:9/feed.json\n");
    }

    const QString builtIn = defaultUpdateFeedUrl();
    EXPECT_TRUE(builtIn.startsWith(QStringLiteral("https://www."))) << builtIn.toStdString();
    EXPECT_TRUE(builtIn.endsWith(QStringLiteral("/update/update.json"))) << builtIn.toStdString();

    EXPECT_EQ(updateFeedUrl(), builtIn);

    QDir::setCurrent(withFile);
    // The new directory counts only from here: reopening makes the next read look for Settings.ini
    // again.
    IQSettings::reopen();
    EXPECT_EQ(updateFeedUrl(), QStringLiteral("http://127.0.0.1:9/feed.json"));
    // The file was opened at first use; a later change of directory does not move it.
    QDir::setCurrent(without);
    EXPECT_EQ(updateFeedUrl(), QStringLiteral("http://127.0.0.1:9/feed.json"));

    IQSettings::reopen();
    EXPECT_EQ(updateFeedUrl(), builtIn);
    // Looking for the file must not create an empty one in the working directory.
    EXPECT_FALSE(QFile::exists(without + QStringLiteral("/Settings.ini")));
}

} // namespace
