/*
 * Keeps the language table as constant data and answers lookups by a linear search over it. row()
 * is total, since it falls back to English, so languageNativeName needs no check of its own;
 * contains() is the way to learn whether a value is really listed. webLanguageCodes() turns the
 * same rows into a map for the menu and the help links.
 */
#include "iqlanguagetable.h"

#include <algorithm>

// The row count is part of the type. With fewer rows than 16 the rest would be zero-filled, with
// null strings, so change the number here and in the header together with the rows.
const std::array<IQLanguageRow, 16> &IQLanguageTable::rows()
{
    static const std::array<IQLanguageRow, 16> table{{
        {QLocale::Arabic, "العربية", "_ae", "qtbase_ar", "ar"},
        {QLocale::Chinese, "中文", "_cn", "qtbase_zh_TW", "zh-tw"},
        {QLocale::Danish, "Dansk", "_da", "qtbase_da", "da"},
        {QLocale::Dutch, "Nederlands", "_du", "qtbase_nl", "nl"},
        {QLocale::English, "English", "_en", "qtbase_en", "en"},
        {QLocale::French, "Français", "_fr", "qtbase_fr", "fr"},
        {QLocale::German, "Deutsch", "_de", "qtbase_de", "de"},
        {QLocale::Greek, "Ελληνικά", "_gr", "qtbase_en", "el"},
        {QLocale::Italian, "Italiano", "_it", "qtbase_it", "it"},
        {QLocale::Japanese, "日本語", "_jp", "qtbase_ja", "ja"},
        {QLocale::NorwegianBokmal, "Norsk", "_no", "qtbase_en", "no"},
        {QLocale::Portuguese, "Português", "_pr", "qtbase_pt_PT", "pt"},
        {QLocale::Russian, "Русский", "_ru", "qtbase_ru", "ru"},
        {QLocale::Spanish, "Español", "_sp", "qtbase_es", "es"},
        {QLocale::Swedish, "Svenska", "_sw", "qtbase_sv", "sv"},
        {QLocale::Turkish, "Türkçe", "_tk", "qtbase_tr", "tr"},
    }};
    return table;
}

const IQLanguageRow &IQLanguageTable::row(int language)
{
    const auto &table = rows();
    const auto found = std::find_if(table.begin(), table.end(), [language](const IQLanguageRow &row) {
        return row.language == language;
    });
    if (found != table.end())
        return *found;
    // The result is dereferenced without a check, so the English row must stay in the table. For
    // example row(0) matches nothing above and ends here.
    return *std::find_if(table.begin(), table.end(),
                         [](const IQLanguageRow &row) { return row.language == QLocale::English; });
}

bool IQLanguageTable::contains(int language)
{
    const auto &table = rows();
    return std::any_of(table.begin(), table.end(),
                       [language](const IQLanguageRow &row) { return row.language == language; });
}

QLocale::Language systemLanguage()
{
    return QLocale().language();
}

QString languageNativeName(QLocale::Language language)
{
    return QString::fromUtf8(IQLanguageTable::row(language).nativeName);
}

QMap<QLocale::Language, QString> webLanguageCodes()
{
    QMap<QLocale::Language, QString> codes;
    // A language listed twice would keep only its later code, because insert() overwrites.
    for (const IQLanguageRow &row : IQLanguageTable::rows())
        codes.insert(row.language, QString::fromLatin1(row.webCode));
    return codes;
}
