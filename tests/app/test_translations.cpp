/*
 * Checks which translation files belong to a language, in what order they are installed, and what
 * the interface and the help links make of it. The language comes from the settings or, with
 * nothing stored, from the default locale, and it is read when a ScopedTranslators object is
 * created. The tests therefore set both before creating one, then compare the list of files and
 * look up sample texts through the application. Default locale and link override are shared by the
 * whole process, so the fixture resets them around each test.
 */
#include "iqlanguagetable.h"
#include "iqsettings.h"
#include "iqtranslations.h"
#include "iqweblinks.h"
#include "orbenv.h"
#include "settingsfixture.h"
#include "translationtestsupport.h"

#include <QCoreApplication>
#include <QTextCodec>
#include <QTranslator>

#include <gtest/gtest.h>

using translationtest::ScopedTranslators;

namespace {

// Fresh settings, the default locale and no help-link override, all restored afterwards.
class Translators : public testutil::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // A default-constructed QLocale is a copy of the current default, kept for TearDown().
        m_locale = QLocale();
        // AnyLanguage means no override; the links then follow the default locale.
        webLinks()->setLanguageOverride(QLocale::AnyLanguage);
    }

    void TearDown() override
    {
        // Undoes the steps of SetUp() in reverse order, with the base class last.
        webLinks()->setLanguageOverride(QLocale::AnyLanguage);
        QLocale::setDefault(m_locale);
        SettingsTest::TearDown();
    }

    static IQWebLinks *webLinks() { return OrbEnv::instance()->webLinks(); }

    static QString text(const char *context, const char *source)
    {
        // Gives the source back when no installed translator knows it, which is how a test sees
        // that a translation is absent.
        return QCoreApplication::translate(context, source);
    }

private:
    QLocale m_locale;
};

TEST_F(Translators, FileNamesFollowTheLanguageTable)
{
    const IQTranslationFiles german = translationFiles(QLocale::German);
    EXPECT_EQ(german.application, QStringLiteral(":/qm/language_de"));
    EXPECT_EQ(german.qt, QStringLiteral(":/qt/qtbase_de"));
    EXPECT_EQ(german.update, QStringLiteral(":/update/update_de"));

    // Four ways to miss the table: 0 as for nothing stored, a real language without a row, a
    // negative number and one that is far too large. All end at the English files.
    for (int outside : {0, int(QLocale::Korean), -3, 100000}) {
        const IQTranslationFiles files = translationFiles(outside);
        EXPECT_EQ(files.application, QStringLiteral(":/qm/language_en")) << outside;
        EXPECT_EQ(files.qt, QStringLiteral(":/qt/qtbase_en")) << outside;
        EXPECT_EQ(files.update, QStringLiteral(":/update/update_en")) << outside;
    }
}

// Every row of the table: its application, Qt and update translations are embedded and
// installed in that order; Swedish has no Qt translation, Greek and Norwegian use the empty
// English one.
TEST_F(Translators, EveryStoredLanguageInstallsItsFilesInOrder)
{
    // Korean has no row, so a stored language that was ignored would show up as the English files
    // and Korean links.
    QLocale::setDefault(QLocale(QLocale::Korean));
    for (const IQLanguageRow &row : IQLanguageTable::rows()) {
        SCOPED_TRACE(row.fileSuffix);
        IQSettings::instance()->setLanguage(row.language);
        ScopedTranslators translators;
        const QString suffix = QString::fromLatin1(row.fileSuffix);
        // fileSuffix brings its own underscore, so "_de" gives ":/qm/language_de.qm", whereas
        // qtTranslation is a complete base name such as "qtbase_de".
        QStringList expected{QStringLiteral(":/qm/language%1.qm").arg(suffix)};
        if (row.language != QLocale::Swedish)
            expected.append(QStringLiteral(":/qt/%1.qm").arg(QString::fromLatin1(row.qtTranslation)));
        expected.append(QStringLiteral(":/update/update%1.qm").arg(suffix));
        EXPECT_EQ(translators.files(), expected);
        EXPECT_EQ(webLinks()->language(), row.language);
    }
}

TEST_F(Translators, NothingStoredFollowsTheSystemLanguage)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ScopedTranslators translators;
    EXPECT_EQ(translators.files(),
              (QStringList{QStringLiteral(":/qm/language_de.qm"), QStringLiteral(":/qt/qtbase_de.qm"),
                           QStringLiteral(":/update/update_de.qm")}));
    // One text from each of the three files, in the order of the list above, to show that all of
    // them are in use and not merely listed.
    EXPECT_EQ(text("MainWindow", "IDS_HELP"), QStringLiteral("Hilfe"));
    EXPECT_EQ(text("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(text("Downloader", "Stop"), QStringLiteral("Anhalten"));
    EXPECT_EQ(interfaceLanguage(), int(QLocale::German));

    // No override: the help links follow the system language, also when it changes.
    QLocale::setDefault(QLocale(QLocale::French));
    // The translators are still the German ones; the link language is worked out when it is asked
    // for.
    EXPECT_EQ(webLinks()->language(), QLocale::French);
    // Following the system language stores nothing, so a later change of the system language still
    // takes effect.
    EXPECT_EQ(IQSettings::instance()->language(), 0);

    const QTextCodec *codec = QTextCodec::codecForLocale();
    ASSERT_NE(codec, nullptr);
    // Holds under a German interface as well: the codec for local 8-bit text does not go with the
    // language.
    EXPECT_EQ(codec->name(), QByteArray("GBK"));
}

TEST_F(Translators, LanguagesOutsideTheTableGetEnglish)
{
    const QStringList english{QStringLiteral(":/qm/language_en.qm"), QStringLiteral(":/qt/qtbase_en.qm"),
                              QStringLiteral(":/update/update_en.qm")};
    QLocale::setDefault(QLocale(QLocale::Korean));
    {
        ScopedTranslators translators;
        EXPECT_EQ(translators.files(), english);
        EXPECT_EQ(text("MainWindow", "IDS_SAVE_PROMPT"),
                  QStringLiteral("Your changes will be lost if you don\u2019t save them."));
        // The files fall back to English, but the links keep the language that was asked for.
        EXPECT_EQ(webLinks()->language(), QLocale::Korean);
    }
    // A stored value outside the table still steers the links, which then fall back too.
    IQSettings::instance()->setLanguage(QLocale::Korean);
    QLocale::setDefault(QLocale(QLocale::German));
    ScopedTranslators translators;
    // The stored value wins over the German default even though it has no row; otherwise the
    // German files would be listed.
    EXPECT_EQ(translators.files(), english);
    EXPECT_EQ(webLinks()->language(), QLocale::Korean);
    EXPECT_EQ(interfaceLanguage(), int(QLocale::Korean));
}

// A later call replaces the earlier translations; one that does not load leaves nothing of
// the earlier language behind.
TEST_F(Translators, ALaterCallReplacesTheEarlierLanguage)
{
    // The three objects of this test are alive together, so the replacement has to come from the
    // later call and not from the end of an earlier object.
    IQSettings::instance()->setLanguage(QLocale::German);
    ScopedTranslators german;
    ASSERT_EQ(text("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));

    IQSettings::instance()->setLanguage(QLocale::Turkish);
    ScopedTranslators turkish;
    EXPECT_EQ(text("MainWindow", "IDS_HELP"), QStringLiteral("Yardım"));
    EXPECT_EQ(text("QPlatformTheme", "Cancel"), QStringLiteral("İptal"));
    // The later call ends with the same installed translators as the first instead of adding three
    // more.
    EXPECT_EQ(turkish.installed(), german.installed());

    IQSettings::instance()->setLanguage(QLocale::Swedish);
    ScopedTranslators swedish;
    // Swedish brings no Qt file, so two remain. A leftover from before would turn "Cancel" below
    // into the Turkish "İptal"; with nothing left, the source itself comes back.
    EXPECT_EQ(swedish.installed().size(), 2);
    EXPECT_EQ(text("MainWindow", "IDS_HELP"), QStringLiteral("Hjälp"));
    EXPECT_EQ(text("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    EXPECT_EQ(text("Updater", "No updates are available for the moment"),
              QStringLiteral("Det finns inga uppdateringar just nu"));
}

} // namespace
