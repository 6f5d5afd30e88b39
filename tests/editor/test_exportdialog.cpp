// The Save As dialog on its own: format names and file names, what it proposes when it
// opens, the format rows, and the name field.
#include "dialogpart.h"
#include "iqexportdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>

#include <gtest/gtest.h>

using editortest::part;

namespace {

// Asks whether the widget would be visible if the dialog were. The tests never call show() on the
// dialog, so isVisible() would be false for every child and could not tell a hidden frame from a
// displayed one.
bool shown(QWidget *dialog, const char *name)
{
    return part<QWidget>(dialog, name)->isVisibleTo(dialog);
}

// The two qualities differ from each other and lie inside the slider's 20 to 100 range, so a
// mix-up between them shows up in a test. The format and name are values the dialog must not carry
// over: it opens on JPG and takes its name from the source path.
IQExportOptions storedOptions()
{
    IQExportOptions options;
    options.format = IQExportWebp;
    options.jpegQuality = 70;
    options.webpQuality = 40;
    options.tiffCompression = 1;
    options.outputDir = QStringLiteral("/srv/out");
    options.name = QStringLiteral("ignored");
    return options;
}

TEST(ExportDialog, FormatSuffixesAndIndices)
{
    // Numbers with no suffix of their own, below the range (-1) or above it (6, 99), fall back to
    // "jpg", so a caller gets a usable suffix for them too.
    const struct
    {
        int format;
        const char *suffix;
    } suffixes[] = {{-1, "jpg"}, {0, "jpg"},  {1, "png"}, {2, "bmp"}, {3, "tif"},
                    {4, "gif"},  {5, "webp"}, {6, "jpg"}, {99, "jpg"}};
    for (const auto &c : suffixes)
        EXPECT_EQ(IQExportDialog::suffixOf(c.format), QLatin1String(c.suffix)) << c.format;

    // The lookup ignores case but needs the whole text to match: "jpeg", "tiff", an empty string
    // and "jpg " with its trailing space all give -1. It is not the inverse of suffixOf: "avif"
    // gives 6, yet suffixOf(6) is "jpg".
    const struct
    {
        const char *text;
        int index;
    } indices[] = {{"jpg", 0},   {"JPG", 0},   {"Png", 1},  {"bmp", 2},   {"TIF", 3},
                   {"gif", 4},   {"WEBP", 5},  {"avif", 6}, {"avifs", 7}, {"PDF", 8},
                   {"jpeg", -1}, {"tiff", -1}, {"", -1},    {"jpg ", -1}};
    for (const auto &c : indices)
        EXPECT_EQ(IQExportDialog::formatIndex(QLatin1String(c.text)), c.index) << c.text;
}

TEST(ExportDialog, FileNamesTakeTheSuffixOnce)
{
    // A suffix already in the name counts only if it is the target format's own, with its dot and
    // in lower case. So "photo.webp" stays as it is for WebP, while "photo.JPG" becomes
    // "photo.JPG.jpg" and the bare name "webp" becomes "webp.webp". Other endings are kept as part
    // of the name, even a lone trailing dot.
    const struct
    {
        const char *name;
        int format;
        const char *fileName;
    } cases[] = {
        {"photo", IQExportWebp, "photo.webp"},       {"photo.webp", IQExportWebp, "photo.webp"},
        {"photo.JPG", IQExportJpg, "photo.JPG.jpg"}, {"photo.jpg", IQExportPng, "photo.jpg.png"},
        {"webp", IQExportWebp, "webp.webp"},         {"a.b", IQExportTif, "a.b.tif"},
        {"photo.tif", IQExportTif, "photo.tif"},     {"photo.", IQExportBmp, "photo..bmp"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IQExportDialog::fileNameFor(QLatin1String(c.name), c.format), QLatin1String(c.fileName))
            << c.name;

    // The full path follows the same rule, so a name that already ends in ".webp" does not get a
    // second suffix behind the directory.
    IQExportOptions options;
    options.outputDir = QStringLiteral("/srv/out");
    options.name = QStringLiteral("photo.webp");
    options.format = IQExportWebp;
    EXPECT_EQ(IQExportDialog::targetPath(options), QStringLiteral("/srv/out/photo.webp"));
}

TEST(ExportDialog, OpensOnJpgWithTheSourceBaseName)
{
    // The proposed name stops at the first dot, not the last: "holiday.beach.png" gives "holiday".
    IQExportDialog dialog(QStringLiteral("C:/pics/holiday.beach.png"), storedOptions(), nullptr);
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    EXPECT_EQ(dialog.size(), QSize(400, 280));
    EXPECT_EQ(dialog.minimumSize(), QSize(400, 280));
    EXPECT_EQ(dialog.maximumSize(), QSize(400, 280));
    EXPECT_EQ(dialog.layoutDirection(), Qt::LeftToRight);

    auto *combo = part<QComboBox>(&dialog, "formatComboBox");
    QStringList entries;
    // GIF has a format number but no entry here, so a row position is not a format number: WEBP is
    // the fifth entry, at row 4, while suffixOf knows it as 5.
    for (int i = 0; i < combo->count(); ++i)
        entries.append(combo->itemText(i));
    EXPECT_EQ(entries, (QStringList{"JPG", "PNG", "BMP", "TIF", "WEBP"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("JPG"));

    EXPECT_EQ(part<QLineEdit>(&dialog, "nameEdit")->text(), QStringLiteral("holiday"));
    auto *output = part<QLineEdit>(&dialog, "outputEdit");
    EXPECT_TRUE(output->isReadOnly());
    EXPECT_EQ(output->text(), QStringLiteral("/srv/out"));
    EXPECT_EQ(output->toolTip(), QStringLiteral("/srv/out"));

    auto *slider = part<QSlider>(&dialog, "qualitySlider");
    EXPECT_EQ(slider->minimum(), 20);
    EXPECT_EQ(slider->maximum(), 100);
    // JPG is selected on opening, so the slider starts from the stored JPEG quality of 70, not the
    // WebP value of 40.
    EXPECT_EQ(slider->value(), 70);
    EXPECT_EQ(part<QLabel>(&dialog, "qualityLabel")->text(), QStringLiteral("70"));
    EXPECT_TRUE(shown(&dialog, "qualityFrame"));
    EXPECT_FALSE(shown(&dialog, "compressFrame"));
    // The box is loaded from the stored TIFF setting even while its frame is hidden.
    EXPECT_TRUE(part<QCheckBox>(&dialog, "compressionChck")->isChecked());
    EXPECT_TRUE(part<QPushButton>(&dialog, "convertButton")->isEnabled());

    // Settings of formats not on display must come back unchanged, here the WebP quality of 40 and
    // the TIFF compression of 1.
    const IQExportOptions options = dialog.options();
    EXPECT_EQ(options.format, IQExportJpg);
    EXPECT_EQ(options.jpegQuality, 70);
    EXPECT_EQ(options.webpQuality, 40);
    EXPECT_EQ(options.tiffCompression, 1);
    EXPECT_EQ(options.outputDir, QStringLiteral("/srv/out"));
    EXPECT_EQ(options.name, QStringLiteral("holiday"));
}

TEST(ExportDialog, EachFormatShowsItsOwnOption)
{
    IQExportDialog dialog(QStringLiteral("/pics/a.jpg"), storedOptions(), nullptr);
    auto *combo = part<QComboBox>(&dialog, "formatComboBox");
    auto *slider = part<QSlider>(&dialog, "qualitySlider");
    auto *number = part<QLabel>(&dialog, "qualityLabel");
    auto *lzw = part<QCheckBox>(&dialog, "compressionChck");

    // The rows start away from JPG, the opening entry, so that each step is a real change of
    // selection. They end on JPG because the slider steps after the loop rely on it being current.
    const struct
    {
        const char *entry;
        int format;
        bool options, quality, compression;
    } rows[] = {{"PNG", IQExportPng, false, false, false},
                {"TIF", IQExportTif, true, false, true},
                {"BMP", IQExportBmp, false, false, false},
                {"WEBP", IQExportWebp, true, true, false},
                {"JPG", IQExportJpg, true, true, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.entry);
        combo->setCurrentText(QLatin1String(row.entry));
        EXPECT_EQ(dialog.options().format, row.format);
        EXPECT_EQ(shown(&dialog, "formatOptionFrame"), row.options);
        EXPECT_EQ(shown(&dialog, "qualityFrame"), row.quality);
        EXPECT_EQ(shown(&dialog, "compressFrame"), row.compression);
    }

    // Each quality format keeps its own value while the user switches.
    slider->setValue(55);
    combo->setCurrentText(QStringLiteral("WEBP"));
    EXPECT_EQ(slider->value(), 40);
    EXPECT_EQ(number->text(), QStringLiteral("40"));
    slider->setValue(85);
    // The way back goes through PNG, which has no quality, to check that passing such a format
    // neither loses the 85 set for WebP nor disturbs the 55 held for JPG.
    combo->setCurrentText(QStringLiteral("PNG"));
    combo->setCurrentText(QStringLiteral("JPG"));
    EXPECT_EQ(slider->value(), 55);
    EXPECT_EQ(number->text(), QStringLiteral("55"));
    EXPECT_EQ(dialog.options().jpegQuality, 55);
    EXPECT_EQ(dialog.options().webpQuality, 85);

    combo->setCurrentText(QStringLiteral("TIF"));
    EXPECT_TRUE(lzw->isChecked());
    // The check box maps to 0 or 1 in the options, and changing it must leave the JPEG quality
    // alone.
    lzw->setChecked(false);
    EXPECT_EQ(dialog.options().tiffCompression, 0);
    lzw->setChecked(true);
    EXPECT_EQ(dialog.options().tiffCompression, 1);
    EXPECT_EQ(dialog.options().jpegQuality, 55);
}

TEST(ExportDialog, StoredQualitiesOutsideTheSliderAreSavedAsShown)
{
    // Both values fall outside the slider's 20 to 100 range, one on each side. The options must
    // report what the user sees, so 5 comes back as 20 and 400 as 100, without the slider being
    // touched.
    IQExportOptions stored;
    stored.jpegQuality = 5;
    stored.webpQuality = 400;
    IQExportDialog dialog(QStringLiteral("/pics/a.jpg"), stored, nullptr);
    EXPECT_EQ(dialog.options().jpegQuality, 20);
    EXPECT_EQ(part<QLabel>(&dialog, "qualityLabel")->text(), QStringLiteral("20"));
    part<QComboBox>(&dialog, "formatComboBox")->setCurrentText(QStringLiteral("WEBP"));
    EXPECT_EQ(dialog.options().webpQuality, 100);
}

TEST(ExportDialog, SaveNeedsAName)
{
    // A source without a base name: the field opens empty and Save is off.
    for (const char *source : {"", "/pics/.hidden"}) {
        // "/pics/.hidden" has nothing before its first dot, so its base name is as empty as that
        // of an empty path.
        SCOPED_TRACE(source);
        IQExportDialog dialog(QLatin1String(source), storedOptions(), nullptr);
        auto *name = part<QLineEdit>(&dialog, "nameEdit");
        auto *save = part<QPushButton>(&dialog, "convertButton");
        EXPECT_TRUE(name->text().isEmpty());
        EXPECT_FALSE(save->isEnabled());
        // Save has to follow changes made by code as well as typing, and in both directions:
        // setting a name enables it and clearing the field disables it again.
        name->setText(QStringLiteral("x"));
        EXPECT_TRUE(save->isEnabled());
        EXPECT_EQ(dialog.options().name, QStringLiteral("x"));
        name->clear();
        EXPECT_FALSE(save->isEnabled());
    }
}

TEST(ExportDialog, NameRefusesSeparatorsAndReservedCharacters)
{
    IQExportDialog dialog(QStringLiteral("/pics/a.jpg"), storedOptions(), nullptr);
    // The validator is called directly because QLineEdit::setText does not apply it, so setting
    // the field's text would prove nothing.
    const QValidator *validator = part<QLineEdit>(&dialog, "nameEdit")->validator();
    // An assertion that ends the test, since the loops below dereference the pointer.
    ASSERT_NE(validator, nullptr);
    for (const char *text : {"a\\b", "a/b", "c:", "*", "why?", "\"q\"", "<a", "b>", "a|b"}) {
        QString input = QString::fromLatin1(text);
        int position = 0;
        // Invalid, not Intermediate, is required: a line edit rejects typed input only when the
        // validator says Invalid, and would let an Intermediate text stand.
        EXPECT_EQ(validator->validate(input, position), QValidator::Invalid) << text;
    }
    // The empty string is acceptable here so that the field can be cleared; an empty name is
    // stopped by the disabled Save button instead.
    for (const char *text : {"", "holiday beach", "photo.jpg", "été 2024 (1)", "a-b_c"}) {
        // Decoded as UTF-8 because one name has accented letters; the refused texts above are
        // plain ASCII, for which Latin-1 is enough.
        QString input = QString::fromUtf8(text);
        int position = 0;
        EXPECT_EQ(validator->validate(input, position), QValidator::Acceptable) << text;
    }
}

} // namespace
