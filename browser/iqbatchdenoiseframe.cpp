/*
 * Collects the settings for a batch, runs it on a worker thread and reports the outcome. Start
 * copies the levels, asks for a folder, then creates the thread and a progress dialog whose exec()
 * keeps the GUI responsive while the thread works. The thread's signals are queued to the GUI
 * thread, where they move the progress bar, note an unusable model and deliver the result lists.
 * m_running spans the whole sequence, from the accepted folder to the closed result message.
 */
#include "iqbatchdenoiseframe.h"

#include "iqbatchthread.h"
#include "iqfileitem.h"
#include "iqimagefileitem.h"
#include "iqimageformats.h"
#include "iqsettings.h"
#include "iqthumbsviewer.h"
#include "ui_iqbatchdenoiseframe.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

namespace {

// The result message follows the progress dialog's close after this delay.
constexpr int ResultDelayMs = 100;

} // namespace

IQBatchDenoiseFrame::IQBatchDenoiseFrame(const QStringList &files, QWidget *parent)
    : QFrame(parent), ui(std::make_unique<Ui::IQBatchDenoiseFrame>()), m_files(files)
{
    // setupUi also connects on_startButn_clicked by its name. No explicit connect exists, so
    // renaming the slot or the button would leave Start without effect.
    ui->setupUi(this);

    modeGroup = new QButtonGroup(this);
    // The button ids are the mode values handed to IQBatchThread, so they must match what its
    // processFile() accepts.
    modeGroup->addButton(ui->classicalRadio, 0);
    modeGroup->addButton(ui->aiRadio, 1);
    // Connected before the first setChecked, so that a toggle it causes already sets up the level
    // widgets and the AI label.
    connect(modeGroup, &QButtonGroup::idToggled, this, &IQBatchDenoiseFrame::onModeToggled);
    ui->classicalRadio->setChecked(true);

    ui->luminanceWidget->setDescription(tr("Luminance"));
    ui->chrominanceWidget->setDescription(tr("Chrominance"));
    ui->startButn->setText(tr("IDS_START"));
    ui->cancelButn->setText(tr("IDS_CANCEL"));
    connect(ui->cancelButn, &QPushButton::clicked, this, &IQBatchDenoiseFrame::cancel);

    IQThumbsViewer *list = ui->listView;
    list->setLoadingIcon(QStringLiteral(":/cg/icon/icon_loading.png"));
    list->setErrorIcon(QStringLiteral(":/cg/icon/icon_loading_error.png"));
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(120, 120));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setStyleSheet(
        QStringLiteral("QListView::Item{padding-top:0px; padding-bottom:0px; "
                       "background:transparent;}QListView::Item:hover{background:transparent; }"));

    appendFiles(m_files);

    ui->luminanceWidget->setValue(0);
    ui->chrominanceWidget->setValue(0);
}

IQBatchDenoiseFrame::~IQBatchDenoiseFrame() = default;

void IQBatchDenoiseFrame::onModeToggled(int id, bool checked)
{
    // A switch reports two toggles, and the one for the button being released is dropped. Going to
    // AI gives (0, false), ignored, then (1, true), which disables both level widgets, shows the
    // label and stores mode 1.
    if (!checked || (id != 0 && id != 1))
        return;
    ui->luminanceWidget->setEnabled(id == 0);
    ui->chrominanceWidget->setEnabled(id == 0);
    ui->aiLabel->setHidden(id == 0);
    m_mode = id;
}

bool IQBatchDenoiseFrame::appendFiles(const QStringList &paths)
{
    // Compared with the rows present before this call only, so a path repeated in paths
    // gives a row each time.
    const QList<std::shared_ptr<IQThumbnailItem>> present = ui->listView->items(false);
    QList<std::shared_ptr<IQThumbnailItem>> added;
    for (const QString &path : paths) {
        bool listed = false;
        for (const auto &item : present) {
            // Rows that are not file items have no path to compare and so never count as a match.
            auto *file = dynamic_cast<IQFileItem *>(item.get());
            if (file && IQFileItem::isSamePath(file->filePath(), path)) {
                listed = true;
                break;
            }
        }
        if (!listed)
            added.append(std::make_shared<IQImageFileItem>(path));
    }
    if (!added.isEmpty()) {
        ui->listView->addItems(added);
        ui->listView->setFocus(Qt::NoFocusReason);
    }
    return true;
}

void IQBatchDenoiseFrame::on_startButn_clicked()
{
    if (m_running)
        return;

    // Taken before the folder is chosen, so params() changes even when that dialog is cancelled.
    // The detail level, which the worker also uses, is not set here and keeps its default.
    m_params.luminance = ui->luminanceWidget->value();
    m_params.chrominance = ui->chrominanceWidget->value();

    IQSettings *settings = IQSettings::instance();
    QString folder;
    if (IQImageFormats::pickDirectory(this, folder, settings->lastBatchDir()) != QDialog::Accepted ||
        folder.isEmpty())
        return;
    settings->setLastBatchDir(folder);
    // Set after the last early return: a cancelled folder dialog leaves the panel idle and Start
    // usable.
    m_running = true;
    // Cleared for each batch, or the model warning of an earlier AI run would reappear in the
    // message of a later one.
    m_modelUnavailable = false;

    auto *progress = new QProgressDialog(tr("IDS_PROCESSING"), QString(), 0, int(m_files.size()), this);
    progress->setWindowTitle(tr("Batch Noise Reduction"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setCancelButton(nullptr);
    progress->setMinimumDuration(10);
    progress->setMinimumWidth(480);
    progress->setMaximumWidth(480);
    progress->setWindowFlags(progress->windowFlags() & ~Qt::WindowCloseButtonHint);
    // Stays at n of n until the thread has ended and closes it.
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setValue(0);

    // Has no parent; it deletes itself through the finished connection below.
    auto *thread = new IQBatchThread(m_files, m_params, m_mode, folder);
    connect(thread, &IQBatchThread::batchFinished, this, &IQBatchDenoiseFrame::onBatchFinished);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, progress, &QWidget::close);
    // The index is 0-based while the bar counts completed files: with 3 files, indexes 0, 1 and 2
    // show as 1, 2 and 3. Naming progress as the context runs the lambda in the GUI thread.
    connect(thread, &IQBatchThread::batchProgress, progress,
            [progress](int index) { progress->setValue(index + 1); });
    connect(thread, &QThread::finished, progress, &QObject::deleteLater);
    connect(thread, &IQBatchThread::modelUnavailable, this, [this] { m_modelUnavailable = true; });

    thread->start(QThread::InheritPriority);
    // Runs a nested event loop, which delivers the worker's queued signals, and returns once
    // finished has closed the dialog.
    progress->exec();
}

void IQBatchDenoiseFrame::onBatchFinished(const QStringList &finished, const QStringList &failed)
{
    // The counts are copied because the lists are references that may be gone when the timer
    // fires.
    const qsizetype finishedCount = finished.size();
    const qsizetype failedCount = failed.size();
    QTimer::singleShot(ResultDelayMs, Qt::PreciseTimer, this, [this, finishedCount, failedCount] {
        // The first arg fills the lowest-numbered placeholder, the second the next: 3 files with
        // one failure give 2 and 1.
        QString text = tr("IDS_BATCH_FINISHED").arg(finishedCount).arg(failedCount);
        if (m_modelUnavailable)
            text += QLatin1Char('\n') + tr("The AI noise reduction model is not available.");
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok);
        // Must follow the message box, which blocks until it is closed.
        m_running = false;
    });
}
