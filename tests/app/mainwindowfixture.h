#pragma once

// A shown main window in a fresh home folder, with its parts found by type and object
// name, and the application's style sheet and palette put back when the test ends.
#include "iqbrowserframe.h"
#include "iqeditingframe.h"
#include "iqtoolsframe.h"
#include "iqwizardframe.h"
#include "mainwindow.h"
#include "settingsfixture.h"
#include "testutil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace mainwindowtest {

// The application-wide look the window changes, restored on destruction.
class SavedLook
{
public:
    SavedLook() : m_sheet(qApp->styleSheet()), m_palette(QApplication::palette()) {}
    ~SavedLook()
    {
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
    }

private:
    const QString m_sheet;
    const QPalette m_palette;
};

class MainWindowTest : public testutil::SettingsTest
{
protected:
    void SetUp() override
    {
        testutil::SettingsTest::SetUp();
        beforeWindow();
        look = std::make_unique<SavedLook>();
        window = std::make_unique<MainWindow>();
        window->resize(1171, 644);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), testutil::waitBound(5000)));
    }

    void TearDown() override
    {
        if (editor())
            editor()->closeImage();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        look.reset();
        testutil::SettingsTest::TearDown();
    }

    // Set-up that the window's construction must find in place.
    virtual void beforeWindow() {}

    QStackedLayout *pages() const { return window->findChild<QStackedLayout *>(QStringLiteral("pageStack")); }
    int page() const { return pages()->currentIndex(); }
    IQBrowserFrame *browser() const { return window->findChild<IQBrowserFrame *>(); }
    IQEditingFrame *editor() const { return window ? window->findChild<IQEditingFrame *>() : nullptr; }
    IQToolsFrame *tools() const { return window->findChild<IQToolsFrame *>(); }
    IQWizardFrame *startPage() const { return window->findChild<IQWizardFrame *>(); }
    QDockWidget *dock() const { return window->findChild<QDockWidget *>(QStringLiteral("toolsDock")); }
    QToolBar *toolBar(const char *name) const { return window->findChild<QToolBar *>(QLatin1String(name)); }
    QLabel *titleLabel() const { return window->findChild<QLabel *>(QStringLiteral("titleLabel")); }
    QLineEdit *zoomPercent() const { return window->findChild<QLineEdit *>(QStringLiteral("zoomPercent")); }
    // What the status bar shows: a message when there is one, else the text of its label.
    QString statusText() const
    {
        const QString message = window->statusBar()->currentMessage();
        if (!message.isEmpty())
            return message;
        for (const QLabel *label : window->statusBar()->findChildren<QLabel *>()) {
            if (label->isVisible())
                return label->text();
        }
        return QString();
    }

    // The window's action with this (English) text; fails the test when there is none.
    QAction *action(const QString &text) const
    {
        for (QAction *candidate : window->findChildren<QAction *>()) {
            if (candidate->text() == text)
                return candidate;
        }
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }

    QToolButton *button(const char *bar, const QString &text) const
    {
        return qobject_cast<QToolButton *>(toolBar(bar)->widgetForAction(action(text)));
    }

    // Adds the photographs to the browser as an import does, and shows it.
    void importPhotos(const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names)
            paths.append(testutil::dataPath(name));
        browser()->appendFiles(paths);
        pages()->setCurrentIndex(MainWindow::BrowserPage);
        QCoreApplication::processEvents();
    }

    // Imports one photograph and opens it in the editor through the Edit command.
    void openInEditor(const QString &name = QStringLiteral("building.jpg"))
    {
        importPhotos({name});
        action(QStringLiteral("Edit"))->trigger();
        ASSERT_TRUE(testutil::waitFor([this] { return page() == MainWindow::EditorPage; }));
        QCoreApplication::processEvents();
    }

    std::unique_ptr<SavedLook> look;
    std::unique_ptr<MainWindow> window;
};

// Fills the Save As dialog with a name and a format ("PNG", "JPG", ...) and presses Save.
inline void saveAsWith(QWidget *dialog, const QString &name, const QString &format)
{
    ASSERT_STREQ(dialog->metaObject()->className(), "IQExportDialog");
    auto *formats = dialog->findChild<QComboBox *>(QStringLiteral("formatComboBox"));
    auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    auto *save = dialog->findChild<QPushButton *>(QStringLiteral("convertButton"));
    ASSERT_TRUE(formats && nameEdit && save);
    formats->setCurrentText(format);
    nameEdit->setText(name);
    save->click();
}

// Clicks a button of the message box; fails the test when the modal is none.
inline void clickMessageBox(QWidget *modal, QMessageBox::StandardButton which)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    ASSERT_TRUE(box) << modal->metaObject()->className();
    ASSERT_TRUE(box->button(which));
    box->button(which)->click();
}

// Whether the icon shows the picture of the resource at 16 × 16, in the given mode.
inline bool showsIcon(const QIcon &icon, const QString &path, QIcon::Mode mode = QIcon::Normal)
{
    const QImage shown =
        icon.pixmap(QSize(16, 16), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);
    return !expected.isNull() && shown == expected;
}

} // namespace mainwindowtest
