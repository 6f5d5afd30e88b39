/*
 * Checks the language table, the product identity and the web links that depend on both. One list
 * of expected rows drives the table test and the override test, so a language's number, texts and
 * web code are written out once. The link tests build an OrbEnv, choose a language through an
 * override or the default locale, and compare the links with strings assembled from the main
 * address. The default locale is shared by the whole process, so the fixture puts it back after
 * each test.
 */
#include "iqidentity.h"
#include "iqlanguagetable.h"
#include "iqweblinks.h"
#include "orbenv.h"
#include "orbonline.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

struct LanguageCase
{
    int value;
    QLocale::Language language;
    const char *nativeName;
    const char *suffix;
    const char *qtFile;
    const char *webCode;
};

// Kept in ascending order of value: RowsInMenuOrder walks this list, the map's sorted keys and the
// table's rows with one index. A new language has to go in at its sorted place, and the size of 16
// asserted there has to change with it.
const LanguageCase languages[] = {
    {14, QLocale::Arabic, "العربية", "_ae", "qtbase_ar", "ar"},
    {58, QLocale::Chinese, "中文", "_cn", "qtbase_zh_TW", "zh-tw"},
    {68, QLocale::Danish, "Dansk", "_da", "qtbase_da", "da"},
    {72, QLocale::Dutch, "Nederlands", "_du", "qtbase_nl", "nl"},
    {75, QLocale::English, "English", "_en", "qtbase_en", "en"},
    {85, QLocale::French, "Français", "_fr", "qtbase_fr", "fr"},
    {94, QLocale::German, "Deutsch", "_de", "qtbase_de", "de"},
    {96, QLocale::Greek, "Ελληνικά", "_gr", "qtbase_en", "el"},
    {119, QLocale::Italian, "Italiano", "_it", "qtbase_it", "it"},
    {120, QLocale::Japanese, "日本語", "_jp", "qtbase_ja", "ja"},
    {209, QLocale::NorwegianBokmal, "Norsk", "_no", "qtbase_en", "no"},
    {231, QLocale::Portuguese, "Português", "_pr", "qtbase_pt_PT", "pt"},
    {239, QLocale::Russian, "Русский", "_ru", "qtbase_ru", "ru"},
    {270, QLocale::Spanish, "Español", "_sp", "qtbase_es", "es"},
    {275, QLocale::Swedish, "Svenska", "_sw", "qtbase_sv", "sv"},
    {298, QLocale::Turkish, "Türkçe", "_tk", "qtbase_tr", "tr"},
};

TEST(LanguageTable, RowsInMenuOrder)
{
    const QMap<QLocale::Language, QString> codes = webLanguageCodes();
    // Fatal on purpose: the key iterator below is advanced once per expected row and would run
    // past the end of a smaller map.
    ASSERT_EQ(codes.size(), 16);
    auto key = codes.keyBegin();
    const auto &rows = IQLanguageTable::rows();
    for (size_t i = 0; i < std::size(languages); ++i, ++key) {
        const LanguageCase &c = languages[i];
        SCOPED_TRACE(c.value);
        // Pins the enumerator's number as well as its name, since the table is looked up by plain
        // int; French must be 85, for example.
        EXPECT_EQ(int(c.language), c.value);
        EXPECT_EQ(int(*key), c.value);
        EXPECT_EQ(codes.value(c.language), QString::fromLatin1(c.webCode));
        EXPECT_EQ(languageNativeName(c.language), QString::fromUtf8(c.nativeName));
        EXPECT_EQ(int(rows[i].language), c.value);
        const IQLanguageRow &row = IQLanguageTable::row(c.value);
        EXPECT_STREQ(row.fileSuffix, c.suffix);
        EXPECT_STREQ(row.qtTranslation, c.qtFile);
        EXPECT_TRUE(IQLanguageTable::contains(c.value));
    }
}

TEST(LanguageTable, UnknownLanguagesAreEnglish)
{
    // Two real enumerators without a row, the number 0 and one far above the listed values: each
    // gets the English row, and only contains() tells that apart from a real match.
    for (int value : {0, int(QLocale::Korean), int(QLocale::C), 100000}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(languageNativeName(QLocale::Language(value)), QStringLiteral("English"));
        EXPECT_EQ(IQLanguageTable::row(value).language, QLocale::English);
        EXPECT_STREQ(IQLanguageTable::row(value).fileSuffix, "_en");
        EXPECT_FALSE(IQLanguageTable::contains(value));
    }
}

TEST(Identity, NameChannelAndCopyright)
{
    EXPECT_EQ(productDisplayName(), QStringLiteral("Corvane AI Glossmere"));
    EXPECT_EQ(updateChannel(), 1);
    const QString line = copyrightLine();
    EXPECT_TRUE(line.contains(QChar(0x00A9)));
    EXPECT_TRUE(line.contains(QString::number(QDate::currentDate().year())));
}

TEST(Environment, InstanceCarriesTheProductIdentity)
{
    OrbEnv *env = OrbEnv::instance();
    ASSERT_NE(env, nullptr);
    // A second call has to hand back the same object, not an equal one.
    EXPECT_EQ(OrbEnv::instance(), env);
    EXPECT_EQ(env->productIndex(), 7);
    EXPECT_EQ(env->productName(), QStringLiteral("Corvane AI Glossmere"));
    EXPECT_EQ(env->channel(), 1);
    EXPECT_EQ(env->webCodes(), webLanguageCodes());
    EXPECT_EQ(env->parent(), nullptr);
    ASSERT_NE(env->webLinks(), nullptr);
    ASSERT_NE(env->online(), nullptr);
    EXPECT_FALSE(OrbOnline::applicationId(env->productIndex()).isEmpty());
}

// Restores the default locale that a test changes.
class WebLinks : public ::testing::Test
{
protected:
    // m_saved is default-constructed together with the fixture, so it holds the default locale
    // from before the test body changed it.
    void TearDown() override { QLocale::setDefault(m_saved); }

    // Cuts the bare domain out of the English address, so that no test spells it out. The prefix
    // has 12 characters and the final slash is one more, hence the 13: a base of 30 characters
    // gives the 17 that start at index 12.
    static QString domain()
    {
        QString base = IQWebLinks::siteBase(QStringLiteral("en"));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile
        // in a function that returns a QString.
        EXPECT_TRUE(base.startsWith(QStringLiteral("https://www."))) << base.toStdString();
        EXPECT_TRUE(base.endsWith(QLatin1Char('/'))) << base.toStdString();
        return base.mid(12, base.size() - 13);
    }

    // The three links for a web code, written out.
    static QStringList linksFor(const QString &code)
    {
        // English lives on the main host, while other codes are the host name themselves: "en"
        // gives www, "zh-tw" gives zh-tw.
        const QString host = code == QLatin1String("en") ? QStringLiteral("www") : code;
        const QString base = QStringLiteral("https://%1.%2/").arg(host, domain());
        return {base + QStringLiteral("glossmere/guide"), base + QStringLiteral("faq/glossmere"),
                base + QStringLiteral("support")};
    }

    // Same order as linksFor(), so the two lists can be compared whole.
    static QStringList links(const IQWebLinks &webLinks)
    {
        return {webLinks.guideLink(), webLinks.faqLink(), webLinks.supportLink()};
    }

    OrbEnv env{7, QStringLiteral("Corvane AI Glossmere"), 1, webLanguageCodes()};

private:
    QLocale m_saved;
};

TEST_F(WebLinks, EveryLanguageHasItsOwnSubdomain)
{
    ASSERT_FALSE(domain().isEmpty());
    EXPECT_FALSE(domain().contains(QLatin1Char('/')));
    // Only "en" exactly names the main address.
    EXPECT_EQ(IQWebLinks::siteBase(QStringLiteral("EN")), QStringLiteral("https://EN.%1/").arg(domain()));

    // Korean has no row, so an override that was ignored would show up as English links in the
    // loop below.
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    IQWebLinks *webLinks = env.webLinks();
    for (const LanguageCase &c : languages) {
        SCOPED_TRACE(c.webCode);
        webLinks->setLanguageOverride(c.language);
        EXPECT_EQ(webLinks->language(), c.language);
        EXPECT_EQ(links(*webLinks), linksFor(QString::fromLatin1(c.webCode)));
    }
    // An override outside the table falls back to English.
    webLinks->setLanguageOverride(QLocale::Korean);
    EXPECT_EQ(links(*webLinks), linksFor(QStringLiteral("en")));
}

TEST_F(WebLinks, WithoutOverrideTheDefaultLocaleDecides)
{
    struct Case
    {
        QLocale locale;
        const char *code;
    };
    const Case cases[] = {
        {QLocale(QLocale::Korean, QLocale::SouthKorea), "en"},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), "zh-tw"},
        {QLocale(QLocale::German, QLocale::Austria), "de"},
        {QLocale(QLocale::NorwegianBokmal, QLocale::Norway), "no"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        QLocale::setDefault(c.locale);
        // Built after the default locale is set, so each case starts with a link object that has
        // seen no other locale or override.
        OrbEnv fresh(7, QStringLiteral("Corvane AI Glossmere"), 1, webLanguageCodes());
        // In the Korean case language() still reports Korean although the links are the English
        // ones; the fallback shows only in the links.
        EXPECT_EQ(fresh.webLinks()->language(), c.locale.language());
        EXPECT_EQ(links(*fresh.webLinks()), linksFor(QString::fromLatin1(c.code)));
    }

    // The override, once set, wins over the locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::Taiwan));
    // With Taiwan as the default the links would use zh-tw, so a German address can only come from
    // the override. Index 1 is the FAQ link.
    env.webLinks()->setLanguageOverride(QLocale::German);
    EXPECT_EQ(env.webLinks()->faqLink(), linksFor(QStringLiteral("de")).at(1));
}

TEST_F(WebLinks, ProductWithoutPagesGetsTheSiteBase)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Product 3 has neither a guide page nor an application id, unlike product 7 used by the
    // fixture.
    OrbEnv other(3, QStringLiteral("Other"), 1, webLanguageCodes());
    EXPECT_EQ(other.webLinks()->guideLink(), IQWebLinks::siteBase(QStringLiteral("en")));
    EXPECT_TRUE(OrbOnline::applicationId(3).isEmpty());
}

} // namespace
