/*
 * Turns the interface language into three embedded translation files and installs a translator for
 * each that loads. The language comes from IQSettings, with 0 meaning the system's, and the file
 * names come from the language table. Three static translators are reused by every call, which is
 * how a later call can replace the earlier texts.
 */
#include "iqtranslations.h"

#include "iqlanguagetable.h"
#include "iqsettings.h"
#include "iqweblinks.h"
#include "orbenv.h"

#include <QCoreApplication>
#include <QTextCodec>
#include <QTranslator>

#include <utility>

IQTranslationFiles translationFiles(int language)
{
    // Greek, for example, gives ":/qm/language_gr", ":/qt/qtbase_en" and ":/update/update_gr": its
    // row names the English file for Qt's own texts.
    const IQLanguageRow &row = IQLanguageTable::row(language);
    const QString suffix = QString::fromLatin1(row.fileSuffix);
    return {QStringLiteral(":/qm/language") + suffix,
            QStringLiteral(":/qt/") + QString::fromLatin1(row.qtTranslation),
            QStringLiteral(":/update/update") + suffix};
}

int interfaceLanguage()
{
    const int stored = IQSettings::instance()->language();
    return stored != 0 ? stored : int(systemLanguage());
}

void installTranslators()
{
    installTranslators([](QTranslator *translator) { QCoreApplication::installTranslator(translator); });
}

void installTranslators(const IQTranslatorInstaller &install)
{
    // Kept for the whole process.
    static QTranslator *const applicationTranslator = new QTranslator;
    static QTranslator *const updateTranslator = new QTranslator;
    static QTranslator *const qtTranslator = new QTranslator;

    QTextCodec::setCodecForLocale(QTextCodec::codecForName("System"));
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("GBK"));

    const int stored = IQSettings::instance()->language();
    int language = stored;
    if (stored != 0)
        OrbEnv::instance()->webLinks()->setLanguageOverride(QLocale::Language(stored));
    else
        language = systemLanguage();

    const IQTranslationFiles files = translationFiles(language);
    const std::pair<QTranslator *, QString> order[] = {
        {applicationTranslator, files.application},
        {qtTranslator, files.qt},
        {updateTranslator, files.update},
    };
    // All three come out before any is loaded again. Otherwise one whose new file fails to load
    // would stay installed, and the installation order would no longer be the one listed above.
    for (const auto &entry : order)
        QCoreApplication::removeTranslator(entry.first);
    for (const auto &entry : order) {
        if (entry.first->load(entry.second))
            install(entry.first);
    }
}
