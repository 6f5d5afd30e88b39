/*
 * Checks the translation sources against the embedded translation files without building a widget.
 * Messages are read with readTs() and identified by messageKey(), and the same texts are then
 * looked up in a QTranslator loaded from the resources. The first test pins the English texts to
 * the table below, in both directions. The second takes the English messages as the reference set
 * and holds the other languages to it: same keys, same placeholders, same text in source and
 * embedded file.
 */
#include "translationtestsupport.h"

#include <QRegularExpression>
#include <QSet>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>

using namespace translationtest;

namespace {

// Sorted, so a translation may reorder its placeholders but not drop, add or repeat one: "%1 of
// %2" and "%2: %1" both give ("%1", "%2"). The pattern takes a single digit, so "%10" counts as
// "%1".
QStringList placeholders(const QString &text)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("%\\d")).globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured());
    std::sort(found.begin(), found.end());
    return found;
}

// The context is part of the identity, because the same source can occur in several contexts:
// IDS_CANCEL is a message of IQBatchDenoiseFrame and of IQExportDialog.
QString messageKey(const TsMessage &message)
{
    return message.context + QLatin1Char('|') + message.source;
}

struct KeyCase
{
    const char *context;
    const char *source;
    // UTF-8, since a text may hold characters such as the typographic apostrophe; compare it
    // through QString::fromUtf8().
    const char *english;
};

// Every key of the interface with the English text it must show, and the two sources the
// English translation changes.
const KeyCase englishTexts[] = {
    {"FileInfoFrame", "Document Type", "Document type"},
    {"MainWindow", "E&xit", "Quit"},
    {"IQAdjustingFrame", "IDS_CONTRAST", "Contrast"},
    {"IQAdjustingFrame", "IDS_SATURATION", "Saturation"},
    {"IQAdjustingFrame", "IDS_VIGNETTING", "Vignetting"},
    {"IQBatchDenoiseFrame", "IDS_START", "Start"},
    {"IQBatchDenoiseFrame", "IDS_CANCEL", "Cancel"},
    {"IQBatchDenoiseFrame", "IDS_PROCESSING", "Processing..."},
    {"IQBatchDenoiseFrame", "IDS_BATCH_FINISHED", "Process finished. %1 successed, %2 failed."},
    {"IQExportDialog", "IDS_OUTPUT", "Output:"},
    {"IQExportDialog", "IDS_SELECT", "Select"},
    {"IQExportDialog", "IDS_NAME", "Name:"},
    {"IQExportDialog", "IDS_FORMAT", "Format:"},
    {"IQExportDialog", "IDS_QUALITY", "Quality:"},
    {"IQExportDialog", "IDS_CANCEL", "Cancel"},
    {"IQExportDialog", "IDS_DIRECTORY_NOT_EXIST", "The selected folder does not exist."},
    {"IQExportDialog", "IDS_DIRECTORY_NOT_WRITEABLE",
     "The folder you selected does not have write permissions."},
    {"IQFaceFrame", "IDS_SKIN_SOFT", "Skin Soften"},
    {"IQFaceFrame", "IDS_SKIN_WHITEN", "Skin Whiten"},
    {"IQWizardFrame", "IDS_OR", "Or"},
    {"IQWizardFrame", "IDS_DARGDROP", "Drag your photos here"},
    {"MainWindow", "IDS_BEFORE_AFTER", "Before / After"},
    {"MainWindow", "IDS_MENU_ACTUALSIZE", "Actual Size"},
    {"MainWindow", "IDS_MENU_FITIN", "Fit In"},
    {"MainWindow", "IDS_HELP", "Help"},
    {"MainWindow", "IDS_MENU_ONLINE_HELP", "Online Help"},
    {"MainWindow", "IDS_MENU_FAQ", "Product FAQ"},
    {"MainWindow", "IDS_MENU_CCS", "Contact Customer Service"},
    {"MainWindow", "IDS_ABOUT", "About"},
    {"MainWindow", "IDS_SAVE_PROMPT", "Your changes will be lost if you don\u2019t save them."},
    {"MainWindow", "IDS_PIX", "Pix"},
};

TEST(TranslationCatalog, EnglishGivesEveryKeyItsText)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/qm/language_en")));
    for (const KeyCase &c : englishTexts) {
        SCOPED_TRACE(c.source);
        // Asks the translator itself instead of tr(), so nothing has to be installed, and a
        // message that is not found gives an empty string rather than its source.
        EXPECT_EQ(english.translate(c.context, c.source), QString::fromUtf8(c.english));
    }

    // Every other message shows its source unchanged, and no key is left without a text.
    QSet<QString> changed;
    // Must build the same string as messageKey(), or the lookups below find nothing.
    for (const KeyCase &c : englishTexts)
        changed.insert(QString::fromUtf8(c.context) + QLatin1Char('|') + QString::fromUtf8(c.source));
    for (const TsMessage &message : readTs(tsPath(QStringLiteral("language"), QStringLiteral("en")))) {
        SCOPED_TRACE((message.context + QLatin1Char(' ') + message.source).toStdString());
        const bool isKey = message.source.startsWith(QLatin1String("IDS_"));
        EXPECT_FALSE(message.unfinished);
        // Works both ways. "E&xit" is no key but becomes "Quit", so it has to be in the table; a
        // new IDS_ key that is not listed fails too, and so does a listed message that shows its
        // source unchanged.
        EXPECT_EQ(changed.contains(messageKey(message)), isKey || message.translation != message.source);
        EXPECT_FALSE(message.translation.startsWith(QLatin1String("IDS_")));
    }
}

// Each language translates exactly the English messages, keeps their placeholders, and its
// embedded file gives the text of its source.
TEST(TranslationCatalog, EveryLanguageTranslatesEveryMessage)
{
    const struct
    {
        const char *kind;
        const char *resource;
    } catalogs[] = {{"language", ":/qm/language_%1"}, {"update", ":/update/update_%1"}};
    for (const auto &catalog : catalogs) {
        const QString kind = QString::fromLatin1(catalog.kind);
        // Maps to the English translation, not to the source: for a key such as IDS_BATCH_FINISHED
        // the placeholders appear only in the translation.
        QMap<QString, QString> english;
        for (const TsMessage &message : readTs(tsPath(kind, QStringLiteral("en"))))
            english.insert(messageKey(message), message.translation);
        // With no messages read at all, the loops below would compare nothing and the sizes 0 and
        // 0 would agree.
        ASSERT_FALSE(english.isEmpty());

        for (const QString &suffix : languageSuffixes()) {
            SCOPED_TRACE((kind + QLatin1Char('_') + suffix).toStdString());
            QTranslator translator;
            ASSERT_TRUE(translator.load(QString::fromLatin1(catalog.resource).arg(suffix)));
            const QList<TsMessage> messages = readTs(tsPath(kind, suffix));
            QSet<QString> seen;
            for (const TsMessage &message : messages) {
                const QString key = messageKey(message);
                SCOPED_TRACE(key.toStdString());
                EXPECT_FALSE(seen.contains(key)) << "twice";
                seen.insert(key);
                // Stops the test here, since the placeholder check below would otherwise compare
                // with the empty string that value() gives for an unknown key.
                ASSERT_TRUE(english.contains(key)) << "not in English";
                EXPECT_FALSE(message.translation.trimmed().isEmpty());
                EXPECT_FALSE(message.translation.contains(QLatin1String("IDS_")));
                EXPECT_EQ(placeholders(message.translation), placeholders(english.value(key)));
                // Messages outside the English files are expected to carry the unfinished mark, so
                // marking one as finished means changing this line as well.
                EXPECT_EQ(message.unfinished, suffix != QLatin1String("en"));
                // Fails when the source was edited but the embedded file still holds the old text.
                EXPECT_EQ(translator.translate(message.context.toUtf8().constData(),
                                               message.source.toUtf8().constData()),
                          message.translation);
            }
            // The keys seen are all English keys, so equal counts mean that none is missing.
            EXPECT_EQ(seen.size(), english.size());
        }
    }
}

} // namespace
