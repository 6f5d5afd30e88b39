/*
 * Builds the surfaces of a table under the English and then the German translations and searches
 * the texts they show. screenTexts() lists the texts below a widget, keysShown() picks those that
 * hold a key, and untranslatedInGerman() those that equal a source with a different German text.
 * The language is stored first, then the translators are installed, and only then are the widgets
 * built, so texts fetched during construction are already translated. A further test runs both
 * searches on a small hand-made widget tree, to show that they find what they should.
 */
#include "aboutbox.h"
#include "baimageviewerwidget.h"
#include "downloader.h"
#include "editinggraphicsimageviewer.h"
#include "fileinfoframe.h"
#include "imageviewerwidget.h"
#include "iqadjustingframe.h"
#include "iqaiframe.h"
#include "iqbatchdenoisedialog.h"
#include "iqbrowserframe.h"
#include "iqcartoonframe.h"
#include "iqeffectframe.h"
#include "iqenginedatasource.h"
#include "iqexportdialog.h"
#include "iqfaceframe.h"
#include "iqfacemaskframe.h"
#include "iqsettings.h"
#include "iqstyleframe.h"
#include "iqwizardframe.h"
#include "mainwindow.h"
#include "pixmapbutton.h"
#include "pixmaptextbutton.h"
#include "qcontinuesslider.h"
#include "qdoubleslider.h"
#include "qhistogramwidget.h"
#include "qonoffwidget.h"
#include "qsliderwidget.h"
#include "qtoast.h"
#include "qtoolboxwidget.h"
#include "qwaitingdialog.h"
#include "settingsfixture.h"
#include "testutil.h"
#include "translationtestsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace translationtest;

namespace {

// Every page, panel, dialog and control of the interface, built as the application builds
// it. Each new one joins this table.
struct Surface
{
    const char *name;
    // A function rather than a finished widget: the table is filled during static initialisation,
    // before a QApplication exists, and each test needs new widgets made under its own language.
    // The returned widget is the root of the search.
    std::function<std::unique_ptr<QWidget>()> build;
};

// The main window restyles the application; the look goes back when the window goes.
struct SavedLook
{
    // Copied when the object is created, so it has to be created before the main window changes
    // the look.
    const QString sheet = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    ~SavedLook()
    {
        qApp->setStyleSheet(sheet);
        QApplication::setPalette(palette);
    }
};

// The order of the bases matters. SavedLook is constructed before MainWindow and destroyed after
// it, so the look is saved before the window restyles the application and put back once the window
// is gone. With the bases swapped, the restyled look would be saved.
class LookKeepingWindow : private SavedLook, public MainWindow
{};

// Builder for widgets that need no arguments or further setup; the pointer is handed on as one to
// QWidget, whose virtual destructor deletes the real type.
template <typename W> std::unique_ptr<QWidget> plain()
{
    return std::make_unique<W>();
}

// The face panels search for faces on the job thread: lets the search end and its rows
// or warning reach the panel.
void settle(IQEngineDataSource &source)
{
    // Waiting comes first: once the job has ended, its results are in the event queue and the two
    // calls below can deliver them. Pumping events before the wait could run while the search is
    // still busy, and the panel would keep its earlier texts.
    source.waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The Face Clean panel attached to a portrait whose face the face kit finds (its rows),
// or to a picture without a face (its warning).
std::unique_ptr<QWidget> facePanel(bool withFace)
{
    QImage image;
    if (withFace) {
        image = QImage(testutil::dataPath(QStringLiteral("messi5.jpg")))
                    .scaled(1920, 1280, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        // One flat colour, so there is nothing in the picture to take for a face.
        image = QImage(640, 480, QImage::Format_RGB32);
        image.fill(QColor(90, 90, 90));
    }
    auto source = std::make_shared<IQEngineDataSource>();
    source->setImage(QString(), image.convertToFormat(QImage::Format_ARGB32), QImage());
    auto panel = std::make_unique<IQFaceFrame>();
    panel->attachDataSource(source);
    settle(*source);
    // True for either mismatch: a face was expected and the rows are hidden, or none was expected
    // and they are there. isHidden() is used because the panel itself is never shown, which makes
    // isVisible() false for all its children. The failure is reported here since the search would
    // otherwise pass on the wrong state of the panel. The object name "faceWidget" has to stay in
    // step with the panel.
    if (panel->findChild<QWidget *>(QStringLiteral("faceWidget"))->isHidden() == withFace)
        ADD_FAILURE() << (withFace ? "the face kit found no face" : "a face was found");
    return panel;
}

// The Face Mosaic panel attached to a photo: its options, or its warning when it finds
// no face.
std::unique_ptr<QWidget> faceMaskFrameOn(const QImage &photo)
{
    auto panel = std::make_unique<IQFaceMaskFrame>();
    auto source = std::make_shared<IQEngineDataSource>();
    source->setImage(QString(), photo.convertToFormat(QImage::Format_ARGB32), QImage());
    panel->attachDataSource(source);
    // The panel is returned only after the search, so the texts examined are those that its result
    // brings up.
    settle(*source);
    return panel;
}

// Each builder runs once per language and has to give a new widget every time. Where a state shows
// other texts, such as a picture without a face, the same class has a row for each state.
const Surface surfaces[] = {
    {"QSliderWidget",
     [] {
         auto row = std::make_unique<QSliderWidget>();
         // Texts passed in by the builders, such as "Row", "Group" or "Toast", are not translated.
         // They must not equal a source that German changes, or the German test reports them.
         row->setDescription(QStringLiteral("Row"));
         return std::unique_ptr<QWidget>(std::move(row));
     }},
    {"QOnOffWidget",
     [] {
         auto row = std::make_unique<QOnOffWidget>();
         row->setDescription(QStringLiteral("Row"));
         return std::unique_ptr<QWidget>(std::move(row));
     }},
    {"QToolBoxWidget",
     [] {
         auto group = std::make_unique<QToolBoxWidget>(nullptr, 0);
         group->setup(QStringLiteral("Group"), new QWidget, true);
         return std::unique_ptr<QWidget>(std::move(group));
     }},
    {"PixmapButton", plain<PixmapButton>},
    {"PixmapTextButton", plain<PixmapTextButton>},
    {"QDoubleSlider", plain<QDoubleSlider>},
    {"QContinuesSlider", plain<QContinuesSlider>},
    {"QHistogramWidget",
     [] {
         auto histogram = std::make_unique<QHistogramWidget>();
         QImage image(16, 16, QImage::Format_RGB32);
         image.fill(Qt::gray);
         histogram->setImage(image);
         return std::unique_ptr<QWidget>(std::move(histogram));
     }},
    {"ImageViewerWidget", plain<ImageViewerWidget>},
    {"BAImageViewerWidget", plain<BAImageViewerWidget>},
    {"QWaitingDialog", plain<QWaitingDialog>},
    {"QToast",
     [] {
         auto parent = std::make_unique<QWidget>();
         // The toast is created for the parent, so the parent is returned and the search starts
         // there; the about box below is handled the same way.
         QToast::showText(QStringLiteral("Toast"), 600, 0.5, 0.5, parent.get());
         return parent;
     }},
    {"About box",
     [] {
         auto parent = std::make_unique<QWidget>();
         showAboutBox(parent.get(),
                      {{AboutName, QStringLiteral("Product")},
                       {AboutVersion, QStringLiteral("Version: 1.0")},
                       {AboutHomePage, QStringLiteral("<a href=\"https://example.invalid\">home</a>")},
                       {AboutSupport, QStringLiteral("<a href=\"https://example.invalid/support\">help</a>")},
                       {AboutNotice, QStringLiteral("Notice")},
                       {AboutIcon, QStringLiteral(":/cg/icon/icon_retouch.png")}},
                      false);
         return parent;
     }},
    {"EditingGraphicsImageViewer", plain<EditingGraphicsImageViewer>},
    {"Downloader", plain<Downloader>},
    {"IQExportDialog",
     [] {
         return std::unique_ptr<QWidget>(std::make_unique<IQExportDialog>(QStringLiteral("/pics/holiday.jpg"),
                                                                          IQExportOptions(), nullptr));
     }},
    {"IQExportDialog on TIF",
     [] {
         auto dialog = std::make_unique<IQExportDialog>(QStringLiteral("/pics/holiday.jpg"),
                                                        IQExportOptions(), nullptr);
         // Selecting the format after construction lets the dialog react before its texts are
         // searched. On a combo box that is not editable, setCurrentText() does nothing unless an
         // item has this exact text, so "TIF" has to stay among the formats.
         dialog->findChild<QComboBox *>(QStringLiteral("formatComboBox"))
             ->setCurrentText(QStringLiteral("TIF"));
         return std::unique_ptr<QWidget>(std::move(dialog));
     }},
    {"IQAdjustingFrame", plain<IQAdjustingFrame>},
    {"IQAIFrame", plain<IQAIFrame>},
    {"IQFaceFrame with a face", [] { return facePanel(true); }},
    {"IQFaceFrame without a face", [] { return facePanel(false); }},
    {"IQFaceMaskFrame with a face", [] { return faceMaskFrameOn(QImage(testutil::dataPath("messi5.jpg"))); }},
    {"IQFaceMaskFrame without a face",
     [] {
         QImage plainPhoto(200, 120, QImage::Format_ARGB32);
         plainPhoto.fill(Qt::gray);
         return faceMaskFrameOn(plainPhoto);
     }},
    {"IQCartoonFrame", plain<IQCartoonFrame>},
    {"IQStyleFrame", plain<IQStyleFrame>},
    {"IQEffectFrame", plain<IQEffectFrame>},
    {"FileInfoFrame", plain<FileInfoFrame>},
    {"IQBatchDenoiseDialog",
     [] { return std::unique_ptr<QWidget>(std::make_unique<IQBatchDenoiseDialog>(QStringList())); }},
    {"IQBatchDenoiseDialog in AI mode",
     [] {
         auto dialog = std::make_unique<IQBatchDenoiseDialog>(QStringList());
         // Switches the finished dialog to its other mode, so that the texts of that mode are
         // searched as well.
         dialog->findChild<QRadioButton *>(QStringLiteral("aiRadio"))->setChecked(true);
         return std::unique_ptr<QWidget>(std::move(dialog));
     }},
    {"IQBrowserFrame", plain<IQBrowserFrame>},
    {"IQWizardFrame", plain<IQWizardFrame>},
    {"MainWindow", plain<LookKeepingWindow>},
};

// Sources whose German text differs from them, in any context.
QSet<QString> germanChangedSources()
{
    // Holds sources without their context, because a text on the screen does not tell which
    // context it came from. A source counts as changed as soon as one context changes it. Words
    // that are the same in both languages stay out, since nobody could tell whether they were
    // translated. Keys are in the set too: IDS_HELP becomes "Hilfe".
    QSet<QString> sources;
    for (const QString &kind : {QStringLiteral("language"), QStringLiteral("update")}) {
        for (const TsMessage &message : readTs(tsPath(kind, QStringLiteral("de")))) {
            if (message.translation != message.source)
                sources.insert(message.source);
        }
    }
    return sources;
}

// Cuts off the class name that screenTexts() puts in front. In "QLabel : IDS_HELP" the first ": "
// is at position 7, so the text starts at 9. Taking the first one keeps a later colon in the text:
// "QLabel : Version: 1.0" gives "Version: 1.0". The entry must contain the separator.
QString shownText(const QString &entry)
{
    return entry.mid(entry.indexOf(QLatin1String(": ")) + 2);
}

// Texts that show an interface key instead of its text.
QStringList keysShown(QWidget *root)
{
    // Searches inside the text, so a key is also found when other words surround it.
    QStringList found;
    for (const QString &entry : screenTexts(root)) {
        if (shownText(entry).contains(QLatin1String("IDS_")))
            found.append(entry);
    }
    return found;
}

// Texts still in English although the German translation has a text for them: a widget that
// translates in a context the catalogue does not use, or not at all.
QStringList untranslatedInGerman(QWidget *root, const QSet<QString> &changed)
{
    // Compares whole texts: a message whose placeholders are already filled in equals no source
    // and is not listed.
    QStringList found;
    for (const QString &entry : screenTexts(root)) {
        if (changed.contains(shownText(entry)))
            found.append(entry);
    }
    return found;
}

// Adds nothing to the settings fixture; it gives these tests a suite name of their own while the
// fixture looks after the stored language they change.
class TranslationCoverage : public testutil::SettingsTest
{};

// Puts keys and English words in the places a widget can show text: label, button, tooltip, combo
// box, menu title and menu entry. If screenTexts() stopped visiting one of them, the two tests
// below would pass without looking there, and this one would fail.
TEST_F(TranslationCoverage, FindsKeysAndUntranslatedTextsOnScreen)
{
    QWidget root;
    auto *layout = new QVBoxLayout(&root);
    layout->addWidget(new QLabel(QStringLiteral("IDS_HELP")));
    auto *button = new QPushButton(QStringLiteral("Import"));
    button->setToolTip(QStringLiteral("IDS_ABOUT"));
    layout->addWidget(button);
    auto *combo = new QComboBox;
    // "Fine" is the current item and "Crop" is not, yet "Crop" is expected below, so all entries
    // of a combo box have to be listed.
    combo->addItems({QStringLiteral("Fine"), QStringLiteral("Crop")});
    layout->addWidget(combo);
    auto *menu = new QMenu(QStringLiteral("Menu"), &root);
    menu->addAction(QStringLiteral("IDS_MENU_FAQ"));
    // Makes the menu reachable through the actions of the root as well, which is why "Menu" is
    // expected twice: once for the action and once for the menu.
    root.addAction(menu->menuAction());
    auto *hidden = new QLabel(QStringLiteral("IDS_PIX"));
    layout->addWidget(hidden);
    // Hidden explicitly, so its key must not be counted. The other widgets are not shown either,
    // but nobody hid them, and they do count.
    hidden->hide();

    // The three are IDS_HELP on the label, IDS_ABOUT in the tooltip and IDS_MENU_FAQ in the menu;
    // IDS_PIX is on the hidden label.
    EXPECT_EQ(keysShown(&root).size(), 3) << keysShown(&root).join(QLatin1Char('\n')).toStdString();
    // The whole list is compared, so the order in which screenTexts() visits the tree is fixed
    // too: actions and menus come before the widgets, and a tooltip before the text of its button.
    // "Fine" is absent because it is not among the changed sources.
    EXPECT_EQ(untranslatedInGerman(&root, germanChangedSources()),
              (QStringList{QStringLiteral("QAction : Menu"), QStringLiteral("QMenu : Menu"),
                           QStringLiteral("QAction : IDS_MENU_FAQ"), QStringLiteral("QLabel : IDS_HELP"),
                           QStringLiteral("QPushButton : IDS_ABOUT"), QStringLiteral("QPushButton : Import"),
                           QStringLiteral("QComboBox : Crop")}));
}

TEST_F(TranslationCoverage, EnglishShowsNoKeys)
{
    // Has to come before the translators, which take the stored language when they are created.
    IQSettings::instance()->setLanguage(QLocale::English);
    ScopedTranslators translators;
    for (const Surface &surface : surfaces) {
        SCOPED_TRACE(surface.name);
        // Destroyed at the end of each round, so the main window's look is undone before another
        // surface is built, and no widget outlives the translators.
        const std::unique_ptr<QWidget> root = surface.build();
        const QStringList keys = keysShown(root.get());
        EXPECT_TRUE(keys.isEmpty()) << keys.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(TranslationCoverage, GermanTranslatesEveryCatalogueText)
{
    // Read from the translation sources, so it does not depend on which translators are installed.
    const QSet<QString> changed = germanChangedSources();
    IQSettings::instance()->setLanguage(QLocale::German);
    ScopedTranslators translators;
    for (const Surface &surface : surfaces) {
        SCOPED_TRACE(surface.name);
        const std::unique_ptr<QWidget> root = surface.build();
        // Lists a text only if German has a different one for it, so proper names and words shared
        // by both languages pass.
        const QStringList missed = untranslatedInGerman(root.get(), changed);
        EXPECT_TRUE(missed.isEmpty()) << missed.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
