/*
 * Runs the main window: three stacked pages (start, photo browser, editor) sharing one set of
 * actions, tool bars and a tools dock. Files from the start page's dialog or a drop pass through
 * importFiles to the browser; a photo opened there is read on a worker thread, wrapped in a data
 * source and shown by the editor. The current page index is the shared state: a page change leads
 * to updateToolBarState, which shows the bars belonging to that page. Leaving the editor or
 * closing the window asks about saving when the picture is modified.
 */
#include "mainwindow.h"

#include "aboutbox.h"
#include "iqbrowserframe.h"
#include "iqeditingframe.h"
#include "iqenginedatasource.h"
#include "iqidentity.h"
#include "iqimageformats.h"
#include "iqimagereadthread.h"
#include "iqlanguageswitch.h"
#include "iqsettings.h"
#include "iqtoolindex.h"
#include "iqtoolsframe.h"
#include "iqweblinks.h"
#include "iqwizardframe.h"
#include "orbenv.h"
#include "qdoubleslider.h"
#include "qtoast.h"
#include "qupdateregistry.h"
#include "qwaitingdialog.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

const char kEditToolBarStyle[] =
    "QToolBar {min-height:32px}"
    "QToolButton {font-weight:bold; font-size:13px; background-color:#222222; color:white; border:1px solid "
    "#444444; border-radius:4px;}"
    "QToolButton:hover {background-color:#333333; border:1px solid #444444; border-radius:4px;}"
    "QToolButton:disabled {background-color:#222222; color:#646464;border:1px solid #444444; "
    "border-radius:4px;}";

const char kEditorButtonStyle[] =
    "QToolButton {font-size:11px; background-color:#222222; color:#bfbfbf; border:1px solid #444444; "
    "border-radius:4px;}"
    "QToolButton:hover {background-color:#333333; border:1px solid #444444; border-radius:4px;}"
    "QToolButton:checked {background-color:#444444; color:white;border:1px solid #444444; "
    "border-radius:4px;}";

const char kViewButtonStyle[] =
    "QToolButton {background-color:#222222; color:#bfbfbf; border:1px solid #444444; border-radius:4px;}"
    "QToolButton:hover {background-color:#333333; border:1px solid #444444; border-radius:4px;}"
    "QToolButton:checked {background-color:#444444; color:white;border:1px solid #444444; "
    "border-radius:4px;}";

const char kTitleBarStyle[] = "QToolBar {min-height:32px; max-height:32px;}";

const char kTitleButtonsStyle[] = "QToolBar {min-height:32px; max-height:32px;}"
                                  "QToolButton {background-color:#222222; border:none;border-radius:3px;}"
                                  "QToolButton:hover {background-color:#333333;}";

// Set on the close button itself, where it wins over the bar's sheet, so that only this button
// turns red under the pointer.
const char kCloseButtonStyle[] = "QToolButton {background-color:#222222; border:none;border-radius:3px;}"
                                 "QToolButton:hover {background-color:rgb(232,17,35);}";

const char kSeparatorStyle[] =
    "QFrame{border:none;background-color:#404040;max-width : 1px; max-height:20px}";

// The palette colour sits at this offset of the style sheet's first rule.
constexpr int kPaletteColourOffset = 20;
// The length of a colour written as #RRGGBB: with the offset above, characters 20 to 26 of the
// sheet are read. A change to the start of the sheet must keep the colour in that place.
constexpr int kPaletteColourLength = 7;

// Gives the disabled state a picture of its own; with only the normal file, Qt would derive a
// greyed one from it.
QIcon twoStateIcon(const QString &normal, const QString &disabled)
{
    QIcon icon;
    icon.addFile(normal, QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(disabled, QSize(), QIcon::Disabled, QIcon::Off);
    return icon;
}

// Made without a parent: the tool bar it is added to takes ownership. Each bar needs a new one,
// since a widget can sit in one place only.
QWidget *onePixelSpacer()
{
    auto *spacer = new QWidget;
    spacer->setFixedWidth(1);
    return spacer;
}

// The bar is only made here; the caller still has to place it with addToolBar. The name serves
// both as window title and as object name, so it is not translated.
QToolBar *fixedToolBar(const QString &name, QWidget *parent)
{
    auto *bar = new QToolBar(name, parent);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    return bar;
}

// Works only once the action has been added to the bar, as the bar creates the button at that
// moment. Before that, or for an action of another bar, the result is null.
QToolButton *buttonOf(QToolBar *bar, QAction *action)
{
    return qobject_cast<QToolButton *>(bar->widgetForAction(action));
}

// The maker's home page: the English site's base without its closing slash.
QString homePage()
{
    QString base = IQWebLinks::siteBase(QStringLiteral("en"));
    // about() appends "/support" to this address, so a slash left here would be doubled.
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Both %1 places take the same text, so one arg() call fills the target and the visible label.
// Escaping keeps an ampersand or a quote in the address from breaking the attribute.
QString anchor(const QString &address)
{
    return QStringLiteral("<a style=\"color: #3399FF;\" href=\"%1\">%1</a>").arg(address.toHtmlEscaped());
}

void openLink(const QString &link)
{
    QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QFramelessWindow(parent), ui(std::make_unique<Ui::MainWindow>())
{
    // Done before any child widget is made, so that they are all created under the final palette
    // and style sheet.
    loadStyleSheet();
    ui->setupUi(this);

    setLayoutDirection(Qt::LeftToRight);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(true);

    // Made without a parent; createDock hands it to the dock, which then owns it. It has to exist
    // before createDock and before the editor is given it.
    toolsFrame = new IQToolsFrame();
    connect(toolsFrame, &IQToolsFrame::frameChanged, this, &MainWindow::onToolsFrameChanged);
    createDock();

    wizard = new IQWizardFrame(this);
    connect(wizard, &IQWizardFrame::select_file, this, &MainWindow::openImageFile);

    browser = new IQBrowserFrame(this);
    connect(browser, &IQBrowserFrame::selectionCountChanged, this,
            &MainWindow::onBrowserSelectionCountChanged);
    connect(browser, &IQBrowserFrame::countChanged, this, &MainWindow::onBrowserCountChanged);
    connect(browser, &IQBrowserFrame::fileTriggered, this, &MainWindow::onBrowserFileTriggered);

    editor = new IQEditingFrame(this);
    editor->setToolsFrame(toolsFrame);
    connect(editor, &IQEditingFrame::imageChanged, this, &MainWindow::onEditImageChanged);
    connect(editor, &IQEditingFrame::imageProcessed, this, &MainWindow::onEditImageChanged);
    connect(editor, &IQBAImageFrame::scaleChanged, this, &MainWindow::onScaleChanged);
    connect(editor, &IQBAImageFrame::scaleRangeChanged, this, &MainWindow::onScaleRangeChanged);

    auto *central = new QWidget;
    pages = new QStackedLayout(central);
    pages->setObjectName(QStringLiteral("pageStack"));
    // The order of adding fixes the page indexes, which must agree with StartPage, BrowserPage and
    // EditorPage.
    pages->addWidget(wizard);
    pages->addWidget(browser);
    pages->addWidget(editor);
    setCentralWidget(central);
    // Connected only after the pages are in: the first addWidget already makes its page current
    // and emits currentChanged, and updateToolBarState would then reach for bars that are not made
    // yet.
    connect(pages, &QStackedLayout::currentChanged, this, &MainWindow::onMainFrameChanged);

    updater = QUpdateRegistry::instance();
    // The registry keeps its settings per feed address. main starts the check with the same
    // updateFeedUrl(), so name, channel and folder have to be stored under exactly this key.
    const QString url = updateFeedUrl();
    updater->setModuleName(url, productDisplayName());
    updater->setModuleChannel(url, updateChannel());
    updater->setDownloadDir(url, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    connect(updater, &QUpdateRegistry::checkingFinished, this, &MainWindow::updateChangelog);

    // These steps depend on each other: the actions connect to the browser and the editor, the
    // title bar creates titleLabel for addPassThroughWidget and setTitle, and the tool bars take
    // up the actions. updateToolBarState comes after them because it touches every bar, and it is
    // called by hand as no page change has been reported so far.
    initStatusBar();
    createActions();
    createTitleBar();
    addTitleBarArea(titleRightBar);
    addTitleBarArea(titleLeftBar);
    addPassThroughWidget(titleLabel);
    createToolBars();
    updateToolBarState();
    setTitle(productDisplayName());
}

// Deletes these two pages while the rest of the window still exists. A deleted widget removes
// itself from its parent, so the central widget does not delete them a second time; the browser is
// left to that parent.
MainWindow::~MainWindow()
{
    delete editor;
    delete wizard;
}

// If the resource cannot be opened, the method returns early and the application keeps its present
// palette and style.
void MainWindow::loadStyleSheet()
{
    QFile file(QStringLiteral(":/qss/psblack.css"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    const QString sheet = QString::fromLatin1(bytes.constData());
    QColor colour;
    // Takes the text at the fixed offset and length as a colour name; QPalette then derives all
    // its shades from this one colour.
    colour.setNamedColor(sheet.mid(kPaletteColourOffset, kPaletteColourLength));
    // The palette first: widgets that the sheet leaves alone take their colours from it.
    QApplication::setPalette(QPalette(colour));
    // Set on the application rather than the window, so that dialogs and widgets without a parent
    // get it too.
    qApp->setStyleSheet(sheet);
    file.close();
}

void MainWindow::initStatusBar()
{
    statusBar()->setSizeGripEnabled(true);
    statusBar()->setStyleSheet(QStringLiteral("QStatusBar::item { border: 0px solid black }; "));
    statusLabel = new QLabel;
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A permanent widget is not covered by temporary status messages, and the stretch of 1 lets it
    // fill the bar. The label is shared: the browser page writes the photo count into it, the
    // editor page the picture size.
    statusBar()->addPermanentWidget(statusLabel, 1);
}

// Needs browser and editor, as most actions connect straight to their slots. Remove and Batch
// start disabled and are switched on by the browser's count signals.
void MainWindow::createActions()
{
    importAct = new QAction(QIcon(QStringLiteral(":/cg/icon/icon_add.png")), tr("Import"), this);
    importAct->setShortcut(QKeySequence::Open);
    // On the browser page Import goes to the browser's own addFiles; the start page's button takes
    // the route through openImageFile instead.
    connect(importAct, &QAction::triggered, browser, &IQBrowserFrame::addFiles);

    removeAct = new QAction(twoStateIcon(QStringLiteral(":/cg/icon/icon_remove.png"),
                                         QStringLiteral(":/cg/icon/icon_remove_disable.png")),
                            tr("Remove"), this);
    removeAct->setShortcut(QKeySequence::Delete);
    removeAct->setEnabled(false);
    connect(removeAct, &QAction::triggered, browser, &IQBrowserFrame::removeSelectedFiles);

    batchAct = new QAction(twoStateIcon(QStringLiteral(":/cg/icon/icon_batch.png"),
                                        QStringLiteral(":/cg/icon/icon_batch_disable.png")),
                           tr("Batch Noise Reduction"), this);
    batchAct->setEnabled(false);
    connect(batchAct, &QAction::triggered, browser, &IQBrowserFrame::batchDenoise);

    editAct = new QAction(tr("Edit"), this);
    connect(editAct, &QAction::triggered, this, &MainWindow::onBrowserEditTriggered);

    thumbnailsAct = new QAction(QIcon(QStringLiteral(":/cg/icon/icon_grid.png")), tr("Thumbnails"), this);
    connect(thumbnailsAct, &QAction::triggered, this, &MainWindow::onBackToBrowser);

    saveAsAct = new QAction(QIcon(QStringLiteral(":/cg/icon/icon_saveas.png")), tr("Save As"), this);
    saveAsAct->setShortcut(QKeySequence::SaveAs);
    connect(saveAsAct, &QAction::triggered, editor, &IQEditingFrame::saveAs);

    revertAct = new QAction(tr("Revert to Original"), this);
    connect(revertAct, &QAction::triggered, this, &MainWindow::restore);

    // Held, not triggered: its tool button's pressed() starts the hold.
    viewOriginalAct = new QAction(QIcon(QStringLiteral(":/cg/icon/icon_ba.png")), tr("View Original"), this);

    // This icon is only the first one: updateToolBarState replaces it according to the crop tool
    // and the before view.
    beforeAfterAct =
        new QAction(QIcon(QStringLiteral(":/cg/icon/Icon_BAN.png")), tr("IDS_BEFORE_AFTER"), this);
    connect(beforeAfterAct, &QAction::triggered, this, &MainWindow::beforeAfter);

    rotateLeftAct = new QAction(twoStateIcon(QStringLiteral(":/cg/icon/rotate-left.png"),
                                             QStringLiteral(":/cg/icon/rotate-left-D.png")),
                                tr("Rotate Left"), this);
    connect(rotateLeftAct, &QAction::triggered, editor, &IQEditingFrame::rotateLeft);

    rotateRightAct = new QAction(twoStateIcon(QStringLiteral(":/cg/icon/rotate-right.png"),
                                              QStringLiteral(":/cg/icon/rotate-right-D.png")),
                                 tr("Rotate Right"), this);
    connect(rotateRightAct, &QAction::triggered, editor, &IQEditingFrame::rotateRight);

    actualSizeAct =
        new QAction(QIcon(QStringLiteral(":/cg/icon/icon_actual_size.png")), tr("IDS_MENU_ACTUALSIZE"), this);
    connect(actualSizeAct, &QAction::triggered, editor, &IQBAImageFrame::zoomActual);

    fitInAct = new QAction(QIcon(QStringLiteral(":/cg/icon/icon_fitin.png")), tr("IDS_MENU_FITIN"), this);
    connect(fitInAct, &QAction::triggered, editor, &IQBAImageFrame::zoomFit);
}

// Builds the window's own title row from two bars, a left one with icon and title and a right one
// with the window buttons. Both are later registered as title bar areas by the constructor.
void MainWindow::createTitleBar()
{
    titleLeftBar = fixedToolBar(QStringLiteral("titleLeftBar"), this);
    titleLeftBar->setStyleSheet(QString::fromLatin1(kTitleBarStyle));
    titleLeftBar->addWidget(onePixelSpacer());
    auto *iconLabel = new QLabel;
    iconLabel->setObjectName(QStringLiteral("titleIconLabel"));
    iconLabel->setFixedSize(20, 20);
    QPixmap icon(QStringLiteral(":/cg/icon/icon_retouch_24"));
    // A ratio of 2 draws the pixmap at half its pixel size, so 40 x 40 pixels would exactly fill
    // the 20 x 20 label and stay sharp on high-density screens.
    icon.setDevicePixelRatio(2);
    iconLabel->setPixmap(icon);
    titleLeftBar->addWidget(iconLabel);
    titleLabel = new QLabel;
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setFixedHeight(20);
    titleLeftBar->addWidget(titleLabel);
    addToolBar(Qt::TopToolBarArea, titleLeftBar);

    titleRightBar = fixedToolBar(QStringLiteral("titleRightBar"), this);
    // Right to left, so the first action added stands at the right edge. Added as close, restore,
    // minimize, menu, they read from the left as menu, minimize, restore, close.
    titleRightBar->setLayoutDirection(Qt::RightToLeft);
    titleRightBar->setStyleSheet(QString::fromLatin1(kTitleButtonsStyle));
    titleRightBar->addWidget(onePixelSpacer());

    auto *closeAct = new QAction(QIcon(QStringLiteral(":/cg/icon/icon-close.png")), tr("Close"), this);
    connect(closeAct, &QAction::triggered, this, &QWidget::close);
    auto *restoreAct = new QAction(QIcon(QStringLiteral(":/cg/icon/icon-maximize.png")), tr("Restore"), this);
    // One button for both directions: the state is looked up at the click, so it also fits when
    // the window was maximized in another way.
    connect(restoreAct, &QAction::triggered, this, [this] {
        if (isMaximized())
            showNormal();
        else
            showMaximized();
    });
    auto *minimizeAct = new QAction(QIcon(QStringLiteral(":/cg/icon/icon-minus.png")), tr("Minimize"), this);
    connect(minimizeAct, &QAction::triggered, this, &QWidget::showMinimized);
    auto *menuAct = new QAction(QIcon(QStringLiteral(":/cg/icon/icon-menu.png")), tr("Menu"), this);

    for (QAction *action : {closeAct, restoreAct, minimizeAct, menuAct}) {
        titleRightBar->addAction(action);
        QToolButton *button = buttonOf(titleRightBar, action);
        button->setFixedSize(24, 24);
        button->setIconSize(QSize(16, 16));
    }
    buttonOf(titleRightBar, closeAct)->setStyleSheet(QString::fromLatin1(kCloseButtonStyle));
    QToolButton *menuButton = buttonOf(titleRightBar, menuAct);
    // The button would otherwise inherit the bar's right-to-left direction, which serves only to
    // order the buttons.
    menuButton->setLayoutDirection(Qt::LeftToRight);
    // Pressing the button opens the menu at once; menuAct itself has no handler.
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setMenu(createHelpMenu());
    addToolBar(Qt::TopToolBarArea, titleRightBar);
    // Ends the title row, so that the bars added by createToolBars start a second row below it.
    addToolBarBreak(Qt::TopToolBarArea);
}

QMenu *MainWindow::createHelpMenu()
{
    auto *menu = new QMenu(tr("IDS_HELP"), this);
    menu->setObjectName(QStringLiteral("helpMenu"));
    QMenu *languages = createLanguageMenu();
    // The flags are passed along because setParent with a parent alone clears the window type, and
    // the menu would turn from a popup into an embedded child widget.
    languages->setParent(menu, languages->windowFlags());
    menu->addMenu(languages);
    menu->addSeparator();

    QAction *help = menu->addAction(tr("IDS_MENU_ONLINE_HELP"), this, &MainWindow::onlineHelp);
    help->setShortcut(QKeySequence::HelpContents);
    menu->addAction(tr("IDS_MENU_FAQ"), this, &MainWindow::faq);
    menu->addAction(tr("IDS_MENU_CCS"), this, &MainWindow::ccs);
    menu->addSeparator();
    QAction *aboutAct = menu->addAction(tr("IDS_ABOUT"), this, &MainWindow::about);
    // On macOS this role moves the entry to the application menu.
    aboutAct->setMenuRole(QAction::AboutRole);
    return menu;
}

QMenu *MainWindow::createLanguageMenu()
{
    // The leading :: picks the free function; the member of the same name would hide it. The
    // address of languageGroup is passed so that the function can set it.
    return ::createLanguageMenu(this, &languageGroup);
}

// Returns a new frame at each call, without a parent, for the tool bar to own. Width and height
// limits come from the style sheet, not from the frame.
QFrame *MainWindow::createSeparator()
{
    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setStyleSheet(QString::fromLatin1(kSeparatorStyle));
    return separator;
}

// Makes two pairs of bars for the row under the title: browserToolBar with editToolBar, and
// editorToolBar with viewToolBar. All are added here, and updateToolBarState shows one pair or
// none. The actions must exist, and buttonOf is called only after the matching addAction.
void MainWindow::createToolBars()
{
    browserToolBar = fixedToolBar(QStringLiteral("browserToolBar"), this);
    browserToolBar->addWidget(onePixelSpacer());
    browserToolBar->addAction(importAct);
    browserToolBar->addAction(removeAct);
    browserToolBar->addWidget(createSeparator());
    browserToolBar->addAction(batchAct);
    addToolBar(Qt::TopToolBarArea, browserToolBar);

    editToolBar = fixedToolBar(QStringLiteral("editToolBar"), this);
    editToolBar->setContentsMargins(0, 0, 4, 0);
    // Right to left puts the Edit button at the right end of the row, opposite the browser's
    // actions.
    editToolBar->setLayoutDirection(Qt::RightToLeft);
    editToolBar->setStyleSheet(QString::fromLatin1(kEditToolBarStyle));
    editToolBar->addAction(editAct);
    buttonOf(editToolBar, editAct)->setFixedWidth(100);
    addToolBar(Qt::TopToolBarArea, editToolBar);

    editorToolBar = fixedToolBar(QStringLiteral("editorToolBar"), this);
    editorToolBar->setContentsMargins(0, 0, 4, 0);
    editorToolBar->addWidget(onePixelSpacer());
    editorToolBar->addAction(thumbnailsAct);
    editorToolBar->addWidget(createSeparator());
    editorToolBar->addAction(saveAsAct);
    editorToolBar->addWidget(createSeparator());
    editorToolBar->addAction(rotateLeftAct);
    editorToolBar->addAction(rotateRightAct);
    editorToolBar->addWidget(createSeparator());
    editorToolBar->addAction(revertAct);
    QToolButton *revertButton = buttonOf(editorToolBar, revertAct);
    revertButton->setFixedHeight(24);
    revertButton->setStyleSheet(QString::fromLatin1(kEditorButtonStyle));
    addToolBar(Qt::TopToolBarArea, editorToolBar);

    viewToolBar = fixedToolBar(QStringLiteral("viewToolBar"), this);
    viewToolBar->setContentsMargins(0, 0, 4, 0);
    // Fills from the right edge: view original, before/after, separator, percentage, slider,
    // actual size, fit. A new item added at the end therefore appears at the far left.
    viewToolBar->setLayoutDirection(Qt::RightToLeft);
    viewToolBar->setStyleSheet(QStringLiteral("QToolBar {min-height:32px}"));
    viewToolBar->addAction(viewOriginalAct);
    viewToolBar->addAction(beforeAfterAct);
    for (QAction *action : {viewOriginalAct, beforeAfterAct}) {
        QToolButton *button = buttonOf(viewToolBar, action);
        button->setFixedWidth(60);
        button->setStyleSheet(QString::fromLatin1(kViewButtonStyle));
    }
    connect(buttonOf(viewToolBar, viewOriginalAct), &QToolButton::pressed, this,
            &MainWindow::onViewOriginalPressed);
    viewToolBar->addWidget(createSeparator());

    zoomPercent = new QLineEdit;
    zoomPercent->setObjectName(QStringLiteral("zoomPercent"));
    zoomPercent->setReadOnly(true);
    zoomPercent->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    zoomPercent->setFixedWidth(60);
    zoomPercent->setMaximumHeight(22);
    zoomPercent->setLayoutDirection(Qt::LeftToRight);
    viewToolBar->addWidget(zoomPercent);

    zoomSlider = new QDoubleSlider;
    zoomSlider->setObjectName(QStringLiteral("zoomSlider"));
    zoomSlider->setFixedWidth(100);
    // A horizontal slider that inherited the bar's right-to-left direction would have its minimum
    // on the right.
    zoomSlider->setLayoutDirection(Qt::LeftToRight);
    // valueChanged has overloads, so the double one is named. This is the way from slider to
    // editor; the way back is onScaleChanged.
    connect(zoomSlider, qOverload<double>(&QDoubleSlider::valueChanged), editor, &IQBAImageFrame::zoom);
    viewToolBar->addWidget(zoomSlider);

    viewToolBar->addAction(actualSizeAct);
    viewToolBar->addAction(fitInAct);
    addToolBar(Qt::TopToolBarArea, viewToolBar);
}

void MainWindow::createDock()
{
    dock = new QDockWidget(this);
    dock->setObjectName(QStringLiteral("toolsDock"));
    // Closable is left out, because no command here would bring a closed dock back; the page alone
    // decides whether it shows.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setAllowedAreas(Qt::RightDockWidgetArea);

    auto *titleBar = new QWidget;
    titleBar->setObjectName(QStringLiteral("dockTitleBar"));
    titleBar->setStyleSheet(QStringLiteral("background-color:#303030; border:1px solid rgb(25, 25, 25);"));
    auto *layout = new QHBoxLayout(titleBar);
    layout->setContentsMargins(10, 6, 7, 6);
    auto *title = new QLabel(tr("Histogram"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("background-color:#303030; border:none;"));
    layout->addWidget(title);
    // The expanding spacer takes up the free width and pushes the float button to the right edge.
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *floatButton = new QPushButton;
    floatButton->setObjectName(QStringLiteral("dockFloatButton"));
    floatButton->setMaximumSize(24, 24);
    floatButton->setIcon(QIcon(QStringLiteral(":/cg/icon/icon_expand.png")));
    floatButton->setStyleSheet(QStringLiteral("border:1px solid #444444; border-radius:4px;"));
    connect(floatButton, &QPushButton::clicked, dock, [this] { dock->setFloating(!dock->isFloating()); });
    layout->addWidget(floatButton);
    // Replaces the standard title bar together with its float button, hence the button made above.
    dock->setTitleBarWidget(titleBar);

    dock->setWidget(toolsFrame);
    addDockWidget(Qt::RightDockWidgetArea, dock);
}

// Sets every bar and the dock from the current page, so it can be called at any time and as often
// as needed. Calls come from page changes, tool changes, restore and before/after.
void MainWindow::updateToolBarState()
{
    switch (pages->currentIndex()) {
    case StartPage:
        dock->hide();
        editorToolBar->hide();
        viewToolBar->hide();
        browserToolBar->hide();
        editToolBar->hide();
        break;
    case BrowserPage:
        dock->hide();
        editorToolBar->hide();
        viewToolBar->hide();
        browserToolBar->show();
        editToolBar->show();
        break;
    case EditorPage: {
        dock->show();
        editorToolBar->show();
        viewToolBar->show();
        browserToolBar->hide();
        editToolBar->hide();
        // The crop tool excludes the before/after view, so the button is disabled and gets its
        // disabled icon. This test comes first and wins even if the before view is visible; only
        // otherwise does isBeforeVisible choose between the two active icons.
        const bool cropping = toolsFrame && toolsFrame->currentFrame() == IQToolCrop;
        beforeAfterAct->setEnabled(!cropping);
        if (cropping)
            beforeAfterAct->setIcon(QIcon(QStringLiteral(":/cg/icon/Icon_BAD.png")));
        else if (editor->isBeforeVisible())
            beforeAfterAct->setIcon(QIcon(QStringLiteral(":/cg/icon/Icon_BAC.png")));
        else
            beforeAfterAct->setIcon(QIcon(QStringLiteral(":/cg/icon/Icon_BAN.png")));
        break;
    }
    default:
        break;
    }
}

// Two places need the text: the label is the title seen in the window, the window title is what
// the system shows, for example in its task list.
void MainWindow::setTitle(const QString &title)
{
    titleLabel->setText(title);
    setWindowTitle(title);
}

// Commands

void MainWindow::open()
{
    openImageFile();
}

// Saving has no path of its own: it takes the same route as the Save As action.
void MainWindow::save()
{
    editor->saveAs();
}

// After the editor has dropped its edits, the original is passed to onEditImageChanged by hand so
// that the status label shows its size again, for example 4000 x 3000 after a crop to 800 x 600.
// Without a data source that step is left out.
void MainWindow::restore()
{
    editor->restore();
    // The result pane shows the unedited picture again.
    if (const auto source = editor->currentDataSource())
        onEditImageChanged(source->original());
    updateToolBarState();
}

void MainWindow::beforeAfter()
{
    editor->toggleBeforeAndAfter();
    // Has to follow the toggle, since the icon is chosen from the editor's new state.
    updateToolBarState();
}

void MainWindow::onlineHelp()
{
    openLink(OrbEnv::instance()->webLinks()->guideLink());
}

void MainWindow::faq()
{
    openLink(OrbEnv::instance()->webLinks()->faqLink());
}

void MainWindow::ccs()
{
    openLink(OrbEnv::instance()->webLinks()->supportLink());
}

void MainWindow::about()
{
    const QString home = homePage();
    // The keys tell the box which field a text belongs to. The version is the one main sets with
    // setApplicationVersion before the window is made.
    const QMap<int, QString> entries = {
        {AboutName, productDisplayName()},
        {AboutVersion, QStringLiteral("Version: %1").arg(QCoreApplication::applicationVersion())},
        {AboutHomePage, anchor(home)},
        {AboutSupport, anchor(home + QStringLiteral("/support"))},
        {AboutNotice, copyrightLine()},
        {AboutIcon, QStringLiteral(":/cg/icon/icon_retouch.png")},
    };
    showAboutBox(this, entries, false);
}

void MainWindow::openImageFile()
{
    QStringList files;
    // The dialog opens in the last folder used and fills files. Cancelling, or accepting without a
    // file, leaves everything as it was.
    if (IQImageFormats::openImageFiles(this, files, IQSettings::instance()->lastOpenDir(),
                                       QFileDialog::ExistingFiles) != QDialog::Accepted ||
        files.isEmpty())
        return;
    // The folder is remembered only when something was imported, and it is that of the first
    // supported file: of notes.txt and b.jpg, with only the second supported, b.jpg decides.
    const QString first = importFiles(files);
    if (!first.isEmpty())
        IQSettings::instance()->setLastOpenDir(QFileInfo(first).path());
}

// Shared by the file dialog and drops. Unsupported paths are dropped silently; if none is left,
// the result is empty and the page does not change. Otherwise the first supported path is
// returned.
QString MainWindow::importFiles(const QStringList &paths)
{
    QStringList supported;
    for (const QString &path : paths) {
        if (IQImageFormats::isSupported(path))
            supported.append(path);
    }
    if (supported.isEmpty())
        return QString();
    browser->appendFiles(supported);
    pages->setCurrentIndex(BrowserPage);
    return supported.first();
}

// An empty browser leads back to the start page. A count above zero does not switch pages here;
// importFiles does that itself.
void MainWindow::onBrowserCountChanged(int count)
{
    if (count != 0) {
        statusLabel->setText(QString::number(count) + QLatin1Char(' ') + tr("Photo(s)"));
    } else {
        statusLabel->setText(QString());
        pages->setCurrentIndex(StartPage);
    }
    batchAct->setEnabled(count > 0);
}

void MainWindow::onBrowserSelectionCountChanged(int count)
{
    removeAct->setEnabled(count > 0);
    // onBrowserCountChanged sets this action too, so the later signal decides: with five photos
    // loaded, clearing the selection disables it.
    batchAct->setEnabled(count > 0);
    editAct->setEnabled(count > 0);
}

// Reads the photo on a worker thread while a modal dialog keeps its event loop running here. The
// method returns when the dialog closes; the picture itself arrives in onImageRead.
void MainWindow::onBrowserFileTriggered(QString file)
{
    QWaitingDialog dialog(this);
    auto *reader = new IQImageReadThread(file);
    connect(reader, &IQImageReadThread::readFinished, this, &MainWindow::onImageRead);
    // The reader has no parent and must outlive its own run, so it deletes itself once the thread
    // has finished.
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    // QThread emits finished from the worker thread, so the call is queued for this one: even a
    // very quick read closes the dialog only when exec is processing events.
    connect(reader, &QThread::finished, &dialog, &QWidget::close);
    reader->start(QThread::InheritPriority);
    // Has to come before exec, because changing the window flags hides a widget that is already
    // shown.
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog.exec();
}

void MainWindow::onImageRead(const QString &file, const QImage &image, const QImage &mask)
{
    // A null image means the read failed: the user gets a short message, and page, title and
    // editor stay as they are.
    if (image.isNull()) {
        QToast::showText(tr("The current file cannot be opened. It is either damaged or unsupported."), 600,
                         0.5, 0.5, this);
        return;
    }
    auto dataSource = std::make_shared<IQEngineDataSource>();
    dataSource->setImage(file, image, mask);
    // The editor gets its data before the page changes, since the switch runs updateToolBarState,
    // which asks the editor for its state.
    editor->setDataSource(dataSource);
    pages->setCurrentIndex(EditorPage);
    setTitle(productDisplayName() + QStringLiteral(" - ") + QFileInfo(file).fileName());
}

// The editor takes one photo at a time, so of several selected files the last in the list is
// opened; without a selection nothing happens.
void MainWindow::onBrowserEditTriggered()
{
    const QStringList files = browser->selectedFiles();
    if (!files.isEmpty())
        onBrowserFileTriggered(files.last());
}

// Serves the editor's two image signals and restore. A null image clears the label; any other
// gives its size in pixels, such as 4000 x 3000 followed by the translated unit.
void MainWindow::onEditImageChanged(QImage image)
{
    if (image.isNull()) {
        statusLabel->setText(QString());
        return;
    }
    statusLabel->setText(QStringLiteral("%1 x %2 %3").arg(image.width()).arg(image.height()).arg(tr("IDS_PIX")));
}

void MainWindow::onMainFrameChanged(int)
{
    updateToolBarState();
}

// Asks whether to save the modified document. False: stay (Cancel, or a Save that did not
// write); *saved tells whether the document was written.
bool MainWindow::askToSave(const QString &title, bool *saved)
{
    *saved = false;
    // Save is the default button. Escape or closing the box counts as Cancel, since that button is
    // present.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, title, tr("IDS_SAVE_PROMPT"), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
        QMessageBox::Save);
    if (answer == QMessageBox::Save) {
        *saved = editor->saveAs() != 0;
        // A saveAs that returns 0, as when nothing was written, keeps the user where they are, so
        // the edits are not lost.
        return *saved;
    }
    return answer == QMessageBox::Discard;
}

// An unmodified picture is left without a question. When the question is answered with a stay,
// nothing has been changed yet, as closing the image and switching pages come after it.
void MainWindow::onBackToBrowser()
{
    bool saved = false;
    if (editor->isModified() && !askToSave(QGuiApplication::applicationDisplayName(), &saved))
        return;
    editor->closeImage();
    pages->setCurrentIndex(BrowserPage);
    // The status label still holds what the editor page wrote; the photo count is written only by
    // onBrowserCountChanged.
    browser->refreshCount();
    setTitle(productDisplayName());
}

// Rotating is blocked while the crop tool is open and allowed again for any other tool.
void MainWindow::onToolsFrameChanged(int index)
{
    if (index == IQToolCrop) {
        rotateLeftAct->setEnabled(false);
        rotateRightAct->setEnabled(false);
    } else {
        rotateLeftAct->setEnabled(true);
        rotateRightAct->setEnabled(true);
        viewOriginalAct->setEnabled(true);
    }
    // This reads currentFrame() and not index, so the tools frame must already hold its new value
    // when it emits frameChanged.
    updateToolBarState();
}

void MainWindow::updateChangelog(QString) {}

void MainWindow::onViewOriginalPressed()
{
    QToolButton *button = buttonOf(viewToolBar, viewOriginalAct);
    if (!button)
        return;
    heldButton = button;
    viewOriginalAct->setIcon(QIcon(QStringLiteral(":/cg/icon/icon_ba_pressed.png")));
    // The mouse release goes to the button that took the press, even if the pointer has left it
    // meanwhile, so watching this button is enough to find the end of the hold.
    button->installEventFilter(this);
    editor->toggleOriginalAndResult();
}

// Ends the hold begun in onViewOriginalPressed: toggles the view back, removes the filter and
// restores the icon.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (heldButton && watched == heldButton && event->type() == QEvent::MouseButtonRelease) {
        editor->toggleOriginalAndResult();
        heldButton->removeEventFilter(this);
        // Returning true below keeps the release from the button, so it cannot pop up by itself
        // and no click follows; it is raised by hand.
        heldButton->setDown(false);
        heldButton.clear();
        viewOriginalAct->setIcon(QIcon(QStringLiteral(":/cg/icon/icon_ba.png")));
        return true;
    }
    // Other events go on to the base class, which may have filters of its own.
    return QFramelessWindow::eventFilter(watched, event);
}

void MainWindow::onScaleChanged(double scale)
{
    zoomSlider->setValue(scale, true);
    // The percentage is cut, not rounded: a scale of 0.337 shows as 33 %.
    zoomPercent->setText(QStringLiteral("%1 %").arg(int(scale * 100)));
}

void MainWindow::onScaleRangeChanged(double min, double max)
{
    {
        // Moving a limit can push the slider's value along and emit valueChanged, which is
        // connected to the editor's zoom. Blocking the signals keeps a mere range change from
        // altering the scale.
        const QSignalBlocker blocker(zoomSlider);
        zoomSlider->setMinimum(min);
        zoomSlider->setMaximum(max);
    }
    // Shows the lower limit, for example 25 % for 0.25, until onScaleChanged reports the actual
    // scale.
    zoomPercent->setText(QStringLiteral("%1 %").arg(int(min * 100)));
}

// Ignoring the event keeps the window open. The restart function in main relies on this: it looks
// at whether the window is still visible and starts a new process only if it is not.
void MainWindow::closeEvent(QCloseEvent *event)
{
    bool saved = false;
    if (editor->isModified() && !askToSave(productDisplayName(), &saved)) {
        event->ignore();
        return;
    }
    event->accept();
}

// Drops are taken on the start and browser pages only, so that an import cannot pull the user out
// of the editor. File types are not checked before importFiles.
void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const int page = pages->currentIndex();
    if (event->mimeData()->hasUrls() && (page == StartPage || page == BrowserPage))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const int page = pages->currentIndex();
    // The same conditions as in dragEnterEvent are tested again on the drop itself, so it does not
    // depend on the earlier answer.
    if (!event->mimeData()->hasUrls() || (page != StartPage && page != BrowserPage))
        return;
    QStringList paths;
    // toLocalFile gives an empty string for a URL that is not a local file; whether such an entry
    // goes on is left to the isSupported test in importFiles.
    for (const QUrl &url : event->mimeData()->urls())
        paths.append(url.toLocalFile());
    // The returned path is not used: unlike the dialog, a drop does not change the remembered
    // folder.
    importFiles(paths);
}
