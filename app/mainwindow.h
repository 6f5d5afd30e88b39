#pragma once

#include "qframelesswindow.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class IQBrowserFrame;
class IQEditingFrame;
class IQToolsFrame;
class IQWizardFrame;
class QAction;
class QActionGroup;
class QDockWidget;
class QDoubleSlider;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedLayout;
class QToolBar;
class QToolButton;
class QUpdateRegistry;

namespace Ui {
class MainWindow;
}

// The application's only top-level window: a frameless window with its own title row, the
// toolbars of the current page below it, the page stack (start page, browser, editor), the
// tool dock on the right while editing and a status bar. It applies the application's
// style sheet and palette. GUI thread only.
class MainWindow : public QFramelessWindow
{
    Q_OBJECT
public:
    // Page stack indices.
    enum Page
    {
        StartPage = 0,
        BrowserPage = 1,
        EditorPage = 2
    };

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The update checker configured for "checkupdate/url"; start-up runs its first check.
    QUpdateRegistry *updateRegistry() const { return updater; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void open();
    void save();
    void restore();
    void beforeAfter();
    void onlineHelp();
    void faq();
    void ccs();
    void about();
    void openImageFile();
    void onBrowserCountChanged(int count);
    void onBrowserSelectionCountChanged(int count);
    void onBrowserFileTriggered(QString file);
    void onBrowserEditTriggered();
    void onEditImageChanged(QImage image);
    void onMainFrameChanged(int index);
    void onBackToBrowser();
    void onToolsFrameChanged(int index);
    void updateChangelog(QString url);
    void onViewOriginalPressed();

private:
    void loadStyleSheet();
    void initStatusBar();
    void createActions();
    void createTitleBar();
    void createToolBars();
    QMenu *createHelpMenu();
    QMenu *createLanguageMenu();
    QFrame *createSeparator();
    void createDock();
    void updateToolBarState();
    void setTitle(const QString &title);
    // Adds the supported paths, in order, to the browser and shows it; the first added path,
    // or empty when none is supported.
    QString importFiles(const QStringList &paths);
    void onImageRead(const QString &file, const QImage &image, const QImage &mask);
    void onScaleChanged(double scale);
    void onScaleRangeChanged(double min, double max);
    bool askToSave(const QString &title, bool *saved);

    QActionGroup *languageGroup = nullptr;
    QUpdateRegistry *updater = nullptr;

    QAction *importAct = nullptr;
    QAction *removeAct = nullptr;
    QAction *batchAct = nullptr;
    QToolBar *browserToolBar = nullptr;
    QAction *editAct = nullptr;
    QToolBar *editToolBar = nullptr;

    QAction *thumbnailsAct = nullptr;
    QAction *saveAsAct = nullptr;
    QAction *revertAct = nullptr;
    QAction *beforeAfterAct = nullptr;
    QAction *viewOriginalAct = nullptr;
    QAction *rotateLeftAct = nullptr;
    QAction *rotateRightAct = nullptr;
    QDoubleSlider *zoomSlider = nullptr;
    QAction *actualSizeAct = nullptr;
    QAction *fitInAct = nullptr;
    QLineEdit *zoomPercent = nullptr;
    QToolBar *editorToolBar = nullptr;
    QToolBar *viewToolBar = nullptr;

    QToolBar *titleLeftBar = nullptr;
    QToolBar *titleRightBar = nullptr;
    QLabel *titleLabel = nullptr;
    // The photo count or the image size; a permanent widget, so status tips leave it alone.
    QLabel *statusLabel = nullptr;

    std::unique_ptr<Ui::MainWindow> ui;
    IQWizardFrame *wizard = nullptr;
    IQEditingFrame *editor = nullptr;
    IQBrowserFrame *browser = nullptr;
    QStackedLayout *pages = nullptr;
    IQToolsFrame *toolsFrame = nullptr;
    QDockWidget *dock = nullptr;

    // The view-original button while it is held down.
    QPointer<QToolButton> heldButton;
};
