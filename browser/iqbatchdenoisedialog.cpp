/*
 * Wraps the batch panel in a dialog window and passes the panel's cancel signal, Escape and the
 * close button through reject() or closeEvent(), both of which first ask the panel whether a batch
 * is running.
 */
#include "iqbatchdenoisedialog.h"

#include "iqbatchdenoiseframe.h"
#include "ui_iqbatchdenoisedialog.h"

#include <QCloseEvent>

IQBatchDenoiseDialog::IQBatchDenoiseDialog(const QStringList &files, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::IQBatchDenoiseDialog>())
{
    ui->setupUi(this);
    setWindowTitle(tr("Batch Noise Reduction"));
    // Qt::Dialog keeps it a window of its own when it is given a parent.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);

    // Owned through the parent chain.
    panel = new IQBatchDenoiseFrame(files, this);
    connect(panel, &IQBatchDenoiseFrame::cancel, this, &IQBatchDenoiseDialog::reject);
    ui->subBatchLayout->addWidget(panel);

    setLayoutDirection(Qt::LeftToRight);
}

IQBatchDenoiseDialog::~IQBatchDenoiseDialog() = default;

void IQBatchDenoiseDialog::reject()
{
    if (panel->isRunning())
        return;
    QDialog::reject();
}

void IQBatchDenoiseDialog::closeEvent(QCloseEvent *event)
{
    // The panel is a child of this window and receives the worker's signals, so closing waits
    // until the batch has been reported.
    if (panel->isRunning())
        event->ignore();
    else
        QDialog::closeEvent(event);
}
