#pragma once

#include <QLocale>
#include <QMap>
#include <QString>

#include <array>

// One user-interface language.
struct IQLanguageRow
{
    QLocale::Language language;
    const char *nativeName;    // UTF-8, the Language menu's text
    const char *fileSuffix;    // of the application and update translations, "_de"
    const char *qtTranslation; // Qt's own translation file, "qtbase_de"
    const char *webCode;       // the vendor web site's language code, "de"
};

// The sixteen user-interface languages, in ascending QLocale::Language value.
class IQLanguageTable
{
public:
    static const std::array<IQLanguageRow, 16> &rows();

    // The row of the language, or the English row for a value not in the table.
    static const IQLanguageRow &row(int language);

    static bool contains(int language);
};

// The default locale's language: the system's unless QLocale::setDefault changed it.
QLocale::Language systemLanguage();

// The Language menu's text; "English" for any value not in the table.
QString languageNativeName(QLocale::Language language);

// The table's sixteen web-language codes.
QMap<QLocale::Language, QString> webLanguageCodes();
