#pragma once

#include "iqbatchdenoisedialog.h"
#include "iqbatchdenoiseframe.h"
#include "modalanswerer.h"
#include "testutil.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace batchtest {

// Notes what every progress dialog was like when shown and what it showed when closed.
class ProgressWatcher : public QObject
{
public:
    ProgressWatcher() { qApp->installEventFilter(this); }
    ~ProgressWatcher() override { qApp->removeEventFilter(this); }

    int shownCount = 0;
    QWidget *parent = nullptr;
    QString title;
    QString label;
    Qt::WindowModality modality = Qt::NonModal;
    Qt::WindowFlags flags;
    int minimumWidth = -1;
    int maximumWidth = -1;
    int buttons = -1;

    int closedCount = 0;
    int valueAtClose = -1;
    int maximumAtClose = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *progress = qobject_cast<QProgressDialog *>(watched);
        if (!progress)
            return false;
        if (event->type() == QEvent::Show) {
            ++shownCount;
            parent = progress->parentWidget();
            title = progress->windowTitle();
            label = progress->labelText();
            modality = progress->windowModality();
            flags = progress->windowFlags();
            minimumWidth = progress->minimumWidth();
            maximumWidth = progress->maximumWidth();
            buttons = int(progress->findChildren<QPushButton *>().size());
        } else if (event->type() == QEvent::Hide) {
            ++closedCount;
            valueAtClose = progress->value();
            maximumAtClose = progress->maximum();
        }
        return false;
    }
};

// What the dialogs of one Start showed, and what a test does while they are open.
struct BatchDialogs
{
    // The folder to choose; empty rejects the picker.
    QString folder;
    std::function<void()> whileMessageOpen;

    int pickers = 0;
    QString pickerStart;
    int progressDialogsSeen = 0;
    int messages = 0;
    QString messageTitle;
    QString messageText;
    QMessageBox::StandardButtons messageButtons;
};

// Answers whichever dialog comes: the folder picker, the progress dialog (when it stays long
// enough to be seen) and the result message. Batches run by it must be short.
inline testutil::ModalAnswerer::Handler answerBatchDialogs(BatchDialogs &dialogs)
{
    return [&dialogs](QWidget *widget) {
        if (auto *picker = qobject_cast<QFileDialog *>(widget)) {
            ++dialogs.pickers;
            dialogs.pickerStart = picker->directory().absolutePath();
            if (dialogs.folder.isEmpty()) {
                picker->reject();
                return;
            }
            const QFileInfo folder(dialogs.folder);
            picker->setDirectory(folder.path());
            picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(folder.fileName());
            static_cast<QDialog *>(picker)->accept();
        } else if (auto *progress = qobject_cast<QProgressDialog *>(widget)) {
            // Left to close itself when the batch ends. (Not waited for here: a loop nested in
            // a handler does not see the events posted meanwhile, such as its close.)
            Q_UNUSED(progress);
            ++dialogs.progressDialogsSeen;
        } else if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            ++dialogs.messages;
            dialogs.messageTitle = box->windowTitle();
            dialogs.messageText = box->text();
            dialogs.messageButtons = box->standardButtons();
            if (dialogs.whileMessageOpen)
                dialogs.whileMessageOpen();
            box->button(QMessageBox::Ok)->click();
        } else {
            ADD_FAILURE() << "unexpected dialog " << widget->metaObject()->className();
            widget->close();
        }
    };
}

// Presses Start on a shown batch dialog and waits until the result message is closed.
inline void startBatch(IQBatchDenoiseDialog &dialog, BatchDialogs &dialogs)
{
    const auto handler = answerBatchDialogs(dialogs);
    testutil::ModalAnswerer answerer({handler, handler, handler, handler});
    dialog.findChild<QPushButton *>(QStringLiteral("startButn"))->click();
    EXPECT_TRUE(testutil::waitFor([&] { return !dialog.frame()->isRunning(); }, 60000));
}

} // namespace batchtest
