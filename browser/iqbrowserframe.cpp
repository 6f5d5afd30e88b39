/*
 * Connects the thumbnail list with importing, batch noise reduction and the information panel. The
 * list viewer holds the items, and this page keeps no file list of its own: paths are read back
 * from the items whenever they are needed. Imports go from the file dialog through a format filter
 * and a duplicate check into the viewer. Selection changes come back as signals, which are passed
 * on to outside listeners and also choose the file the panel describes.
 */
#include "iqbrowserframe.h"

#include "fileinfoframe.h"
#include "iqbatchdenoisedialog.h"
#include "iqfileitem.h"
#include "iqimagefileitem.h"
#include "iqimageformats.h"
#include "iqsettings.h"
#include "iqthumbsviewer.h"
#include "ui_iqbrowserframe.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString pathOf(const std::shared_ptr<IQThumbnailItem> &item)
{
    // The cast gives null for a null item as well as for one that is not a file item; both yield
    // an empty path.
    auto *file = dynamic_cast<IQFileItem *>(item.get());
    return file ? file->filePath() : QString();
}

} // namespace

IQBrowserFrame::IQBrowserFrame(QWidget *parent) : QFrame(parent), ui(std::make_unique<Ui::IQBrowserFrame>())
{
    ui->setupUi(this);

    IQThumbsViewer *list = ui->listView;
    list->setLoadingIcon(QStringLiteral(":/cg/icon/icon_loading.png"));
    list->setErrorIcon(QStringLiteral(":/cg/icon/icon_loading_error.png"));
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(120, 120));
    list->setStyleSheet(QStringLiteral("QListView::Item{padding-top:0px; padding-bottom:0px; "
                                       "}QListView::Item:hover{background:rgb(79,79,79); "
                                       "}QListView::Item:selected{background:rgb(79,79,79); "
                                       "}QListView::item:selected:!active{border-width:2px; "
                                       "background:rgb(49,49,49); }"));

    // Directly connected slots run in connection order, so outside listeners hear of a selection
    // change before the information panel is refreshed.
    connect(list, &IQThumbsViewer::selectionCountChanged, this, &IQBrowserFrame::selectionCountChanged);
    connect(list, &IQThumbsViewer::selectionCountChanged, this, &IQBrowserFrame::onSelectionCountChanged);
    connect(list, &IQThumbsViewer::countChanged, this, &IQBrowserFrame::countChanged);
    connect(list, &QAbstractItemView::doubleClicked, this, &IQBrowserFrame::onListDoubleClicked);

    information = new FileInfoFrame;
    ui->infoFrame->addWidget(information);
}

IQBrowserFrame::~IQBrowserFrame() = default;

bool IQBrowserFrame::isSupportedFile(const QString &path)
{
    return IQImageFormats::isSupported(path);
}

IQThumbsViewer *IQBrowserFrame::thumbsViewer() const
{
    return ui->listView;
}

void IQBrowserFrame::addFiles()
{
    QStringList chosen;
    IQSettings *settings = IQSettings::instance();
    if (IQImageFormats::openImageFiles(this, chosen, settings->lastOpenDir(), QFileDialog::ExistingFiles) !=
            QDialog::Accepted ||
        chosen.isEmpty())
        return;
    // The folder of the first chosen file, supported or not.
    settings->setLastOpenDir(QFileInfo(chosen.first()).path());

    QStringList supported;
    // Filtered here because appendFiles does not check formats. Unsupported choices are dropped
    // without a message.
    for (const QString &path : chosen) {
        if (IQImageFormats::isSupported(path))
            supported.append(path);
    }
    if (!supported.isEmpty())
        appendFiles(supported);
}

void IQBrowserFrame::appendFiles(const QStringList &paths)
{
    // Compared with the rows present before this call only, so a path repeated in paths
    // gives a row each time.
    const QStringList present = allFiles();
    QList<std::shared_ptr<IQThumbnailItem>> added;
    for (const QString &path : paths) {
        // Uses isSamePath rather than plain string equality, the same test the batch panel applies
        // to its own list.
        const bool listed = std::any_of(present.cbegin(), present.cend(), [&](const QString &other) {
            return IQFileItem::isSamePath(other, path);
        });
        if (!listed)
            added.append(std::make_shared<IQImageFileItem>(path));
    }
    // The new items go in with one call, and when every path was already listed neither the rows
    // nor the focus change.
    if (!added.isEmpty()) {
        ui->listView->addItems(added);
        ui->listView->setFocus();
    }
}

void IQBrowserFrame::removeSelectedFiles()
{
    ui->listView->removeSelected();
}

void IQBrowserFrame::batchDenoise()
{
    // The selection wins over the full list: with 2 of 10 files selected the batch gets those 2,
    // with none selected all 10. Selected files are passed on in selection order, the most recent
    // first.
    QStringList files = selectedFiles();
    if (files.isEmpty())
        files = allFiles();
    IQBatchDenoiseDialog dialog(files);
    // Blocks until the dialog closes, which it refuses during a batch, so the local dialog
    // outlives the work started from it.
    dialog.exec();
}

void IQBrowserFrame::onListDoubleClicked(const QModelIndex &index)
{
    // The list hands over an index of its item model, whose rows are in added order.
    const QString path = index.isValid() ? pathOf(ui->listView->itemAtRow(index.row())) : QString();
    // An empty path stands for an invalid index or a row without a file, and opens nothing.
    if (!path.isEmpty())
        emit fileTriggered(path);
}

void IQBrowserFrame::onSelectionCountChanged(int count)
{
    const QStringList selected = count > 0 ? selectedFiles() : QStringList();
    // The panel shows one file even for a multiple selection. As selectedFiles() starts with the
    // latest, selecting A and then B shows B.
    if (selected.isEmpty())
        information->clear();
    else
        information->setFile(selected.first());
}

QStringList IQBrowserFrame::selectedFiles() const
{
    QStringList files;
    for (const auto &item : ui->listView->selectedItems())
        files.append(pathOf(item));
    return files;
}

QStringList IQBrowserFrame::allFiles() const
{
    QStringList files;
    for (const auto &item : ui->listView->items(false))
        files.append(pathOf(item));
    return files;
}

void IQBrowserFrame::refreshCount()
{
    // Repeats the current count although the list has not changed, for listeners that need the
    // value again.
    emit countChanged(ui->listView->count());
}

int IQBrowserFrame::count() const
{
    return ui->listView->count();
}
