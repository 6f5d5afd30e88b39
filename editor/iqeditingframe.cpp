#include "iqeditingframe.h"

#include "baimageviewerwidget.h"
#include "editinggraphicsimageviewer.h"
#include "iqcheckedoutput.h"
#include "iqenginedatasource.h"
#include "iqexportdialog.h"
#include "iqgeometry.h"
#include "iqlargeblock.h"
#include "iqpixmapimage.h"
#include "iqquarterturn.h"
#include "iqsettings.h"
#include "iqtoolsframe.h"
#include "ui_iqeditingframe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIODevice>
#include <QImageWriter>
#include <QMessageBox>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTransform>

#include <utility>

namespace {

bool cropApplies(const QRect &crop, const QRect &whole)
{
    return crop != whole && crop.isValid() && whole.contains(crop);
}

// The display order of a run's result: mask as alpha, crop, rotation. Cropping before
// masking gives the same pixels. With own the result never shares source's pixels.
QImage composed(const QImage &source, const QImage &mask, const QRect &crop, int rotation, bool own)
{
    if (source.isNull())
        return QImage();
    QImage image = source;
    QImage alpha = mask.size() == source.size() ? mask : QImage();
    if (cropApplies(crop, source.rect())) {
        image = source.copy(crop);
        if (!alpha.isNull())
            alpha = alpha.copy(crop);
    } else if (!alpha.isNull()) {
        // setAlphaChannel may convert in place; never in borrowed pixels.
        image = parallelCopy(source);
    }
    if (!alpha.isNull())
        image.setAlphaChannel(alpha);
    if (rotation == 90 || rotation == 180 || rotation == 270)
        image = rotatedQuarterTurns(image, rotation / 90);
    else if (rotation != 0)
        image = image.transformed(QTransform().rotate(rotation), Qt::SmoothTransformation);
    if (own && image.constBits() == source.constBits())
        image = parallelCopy(image);
    return image;
}

// The opened image's transform: nothing turned, nothing cut.
IQImageTransform pristineTransform(const IQEngineDataSource &source)
{
    IQImageTransform transform;
    transform.crop = source.original().rect();
    return transform;
}

QSize rotatedSize(QSize size, int rotation)
{
    return rotation == 90 || rotation == 270 ? size.transposed() : size;
}

// Writes into a temporary file beside the target and renames it over the target only once
// complete, so a failed write (full disk, folder gone) leaves an existing file as it was.
bool writeExport(const QImage &image, const QString &path, const IQExportOptions &options, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return false;
    }
    IQCheckedOutput output(&file);
    // The path ends with the format's suffix, the writer's name for it.
    QImageWriter writer(&output, IQExportDialog::suffixOf(options.format).toLatin1());
    if (options.format == IQExportJpg)
        writer.setQuality(options.jpegQuality);
    else if (options.format == IQExportWebp)
        writer.setQuality(options.webpQuality);
    else if (options.format == IQExportTif && writer.supportsOption(QImageIOHandler::CompressionRatio))
        writer.setCompression(options.tiffCompression);
    const bool written = writer.write(image);
    if (!written || output.failed()) {
        *error = output.failed() ? file.errorString() : writer.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

struct IQEditingFrame::PreparedPixmap
{
    QMutex lock;
    quint64 ticket = 0; // of the latest request; a drop moves it on
    QImage image;

    // Empties the slot and returns what it held, to be freed outside the lock.
    QImage take()
    {
        QMutexLocker locker(&lock);
        ++ticket;
        return std::exchange(image, QImage());
    }
};

IQEditingFrame::IQEditingFrame(QWidget *parent)
    : IQBAImageFrame(parent), ui(std::make_unique<Ui::IQEditingFrame>()),
      preparedPixmap(std::make_shared<PreparedPixmap>())
{
    ui->setupUi(this);
    createViewers(ui->graphicsLayout);
}

IQEditingFrame::~IQEditingFrame()
{
    // A run may be inside stampRunResult on the pool thread.
    if (dataSource) {
        auto source = dataSource;
        release();
        source->waitForDone();
    }
}

void IQEditingFrame::createViewers(QLayout *layout)
{
    if (viewerPair || !layout)
        return;
    auto *before = new GraphicsImageViewer();
    auto *after = new EditingGraphicsImageViewer();
    installViewers(new BAImageViewerWidget(before, after), layout);
    connect(after, &EditingGraphicsImageViewer::faceItemDoubleClicked, this,
            &IQEditingFrame::onFaceItemDoubleClicked);
    connect(after, &EditingGraphicsImageViewer::cropRectChanged, this, &IQEditingFrame::onCropRectChaned);
}

EditingGraphicsImageViewer *IQEditingFrame::resultViewer() const
{
    return viewerPair ? static_cast<EditingGraphicsImageViewer *>(viewerPair->afterViewer()) : nullptr;
}

void IQEditingFrame::setToolsFrame(IQToolsFrame *frame)
{
    toolsFrame = frame;
    if (frame)
        frame->editor = this;
}

void IQEditingFrame::prepareResultPixmap(std::function<bool()> wanted)
{
    dropPreparedResultPixmap();
    if (!dataSource || pixmapFormat != QImage::Format_RGB32 || !dataSource->mask().isNull())
        return;
    const IQImageTransform transform = dataSource->transform();
    if (transform.rotation % 90 != 0 || !transform.crop.isValid())
        return;
    const QSize size =
        transform.rotation % 180 == 0 ? transform.crop.size() : transform.crop.size().transposed();
    quint64 ticket = 0;
    {
        QMutexLocker locker(&preparedPixmap->lock);
        ticket = preparedPixmap->ticket;
    }
    dataSource->prepareAhead([slot = preparedPixmap, ticket, size, wanted = std::move(wanted)] {
        {
            QMutexLocker locker(&slot->lock);
            if (slot->ticket != ticket)
                return;
        }
        if (wanted && !wanted())
            return;
        QImage block = largeImage(size, QImage::Format_RGB32);
        if (block.isNull())
            return;
        touchLargeBlock(block.bits(), size_t(block.sizeInBytes()));
        QMutexLocker locker(&slot->lock);
        if (slot->ticket == ticket)
            std::swap(slot->image, block);
    });
}

void IQEditingFrame::dropPreparedResultPixmap()
{
    preparedPixmap->take();
}

void IQEditingFrame::setDataSource(std::shared_ptr<IQEngineDataSource> source)
{
    dropPreparedResultPixmap();
    release();
    ++documentGeneration;
    if (cropping) {
        resultViewer()->removeCropItem();
        cropping = false;
    }
    showingResult = true;
    keptResult = QImage();
    dataSource = std::move(source);
    if (!dataSource)
        return;

    // The results are stamped on the pool thread, then delivered queued (stampRunResult).
    connect(dataSource.get(), SIGNAL(runFinished(QImage, int)), this, SLOT(stampRunResult(QImage, int)),
            Qt::DirectConnection);
    connect(dataSource.get(), SIGNAL(runBegan()), this, SIGNAL(imageProcessing()));
    // Made before any panel connects, so it runs before the panels reset.
    connect(dataSource.get(), SIGNAL(dataRestored()), this, SLOT(onDataSourceRestored()),
            Qt::DirectConnection);

    const QImage unedited = dataSource->original();
    showImages(unedited, unedited);
    modified = false;
    if (toolsFrame)
        toolsFrame->setDataSource(dataSource);
    emit imageChanged(unedited);
}

void IQEditingFrame::release()
{
    if (!dataSource)
        return;
    disconnect(dataSource.get(), nullptr, this, nullptr);
    dataSource.reset();
}

void IQEditingFrame::closeImage()
{
    ++documentGeneration;
    dropPreparedResultPixmap();
    if (viewerPair)
        viewerPair->closeImage();
    // Released before the panels detach, so that ending crop editing redraws nothing.
    const auto source = dataSource;
    release();
    if (toolsFrame)
        toolsFrame->detachAll();
    if (cropping) {
        resultViewer()->removeCropItem();
        cropping = false;
    }
    modified = false;
    showingResult = true;
    keptResult = QImage();
}

bool IQEditingFrame::isBeforeVisible() const
{
    return viewerPair && viewerPair->isBeforeVisible();
}

bool IQEditingFrame::isModified() const
{
    return modified || (dataSource && dataSource->transform() != pristineTransform(*dataSource));
}

void IQEditingFrame::stampRunResult(QImage image, int errorCode)
{
    const quint64 document = documentGeneration.load();
    const quint64 view = viewGeneration.load();
    // The pixmap's conversion is done here, off the GUI thread (unused under the crop overlay).
    // A block made ahead serves this result only.
    const QImage ready =
        errorCode == 0 ? pixmapReadyImage(image, pixmapFormat, preparedPixmap->take()) : QImage();
    QMetaObject::invokeMethod(
        this,
        [this, image, errorCode, document, view, ready]() {
            if (document != documentGeneration.load())
                return;
            if (view != viewGeneration.load() && !cropping) {
                // The edit is in the working buffer; the image shows an older rotation or crop.
                if (errorCode == 0 && !image.isNull())
                    modified = true;
                return;
            }
            showResult(image, errorCode, ready);
        },
        Qt::QueuedConnection);
}

void IQEditingFrame::onDataSourceRestored()
{
    ++documentGeneration;
    dropPreparedResultPixmap();
}

void IQEditingFrame::onProcessFinished(QImage image, int errorCode)
{
    showResult(std::move(image), errorCode, QImage());
}

void IQEditingFrame::showResult(QImage image, int errorCode, const QImage &ready)
{
    if (errorCode != 0 || image.isNull() || !dataSource)
        return;
    modified = true;
    // Under the crop overlay the pane shows the whole rotated image.
    const bool composed = cropping;
    if (composed)
        image = composeResult(dataSource->transform(), false);
    if (showingResult)
        showAfterImage(image, false, composed ? QImage() : ready);
    else
        keptResult = image;
    emit imageProcessed(image);
}

QImage IQEditingFrame::composeResult(const IQImageTransform &transform, bool withCrop) const
{
    QMutexLocker locker(&dataSource->mutex());
    const IQBGRData *working = dataSource->working();
    if (!working)
        return QImage();
    return composed(borrowedImage(*working), dataSource->mask(), withCrop ? transform.crop : QRect(),
                    transform.rotation, true);
}

QImage IQEditingFrame::composeBefore(const IQImageTransform &transform, bool withCrop) const
{
    return composed(dataSource->original(), QImage(), withCrop ? transform.crop : QRect(), transform.rotation,
                    false);
}

QRect IQEditingFrame::rotatedCrop(const IQImageTransform &transform) const
{
    const QSize size = dataSource->original().size();
    return rotateRect(size.width(), size.height(), transform.crop, transform.rotation, true);
}

void IQEditingFrame::applyTransform(const IQImageTransform &transform)
{
    QMutexLocker locker(&dataSource->mutex());
    ++viewGeneration;
    dataSource->setTransform(transform);
}

void IQEditingFrame::rotateRight()
{
    rotateBy(90);
}

void IQEditingFrame::rotateLeft()
{
    rotateBy(270);
}

void IQEditingFrame::rotateBy(int degrees)
{
    if (!dataSource)
        return;
    IQImageTransform transform = dataSource->transform();
    transform.rotation = (transform.rotation + degrees) % 360;
    QImage result;
    {
        // Composed and stored in one hold of the lock: no run slips in between.
        QMutexLocker locker(&dataSource->mutex());
        result = composeResult(transform, !cropping);
        applyTransform(transform);
    }
    showImages(composeBefore(transform, !cropping), result);
    // The overlay is rebuilt over the turned image, on the same part of it.
    if (cropping)
        resultViewer()->beginCrop(rotatedCrop(transform));
    emit imageProcessed(result);
}

void IQEditingFrame::onCropRectChaned(QRect cropRect)
{
    if (!dataSource)
        return;
    IQImageTransform transform = dataSource->transform();
    const QSize rotated = rotatedSize(dataSource->original().size(), transform.rotation);
    transform.crop = rotateRect(rotated.width(), rotated.height(), cropRect, transform.rotation, false);
    applyTransform(transform);
}

void IQEditingFrame::beginCrop(QRect rect)
{
    if (!dataSource)
        return;
    if (isBeforeVisible())
        viewerPair->setBeforeVisible(false);
    const IQImageTransform transform = dataSource->transform();
    const QImage result = composeResult(transform, false);
    showImages(composeBefore(transform, false), result);
    cropping = true;
    resultViewer()->beginCrop(rect);
    emit imageProcessed(result);
}

void IQEditingFrame::endCrop()
{
    if (!cropping)
        return;
    cropping = false;
    resultViewer()->removeCropItem();
    if (!dataSource)
        return;
    const IQImageTransform transform = dataSource->transform();
    if (transform.crop == dataSource->original().rect())
        return;
    const QImage result = composeResult(transform, true);
    showImages(composeBefore(transform, true), result);
    emit imageProcessed(result);
}

void IQEditingFrame::setCropRect(QRect rect, bool fixedRatio)
{
    if (EditingGraphicsImageViewer *viewer = resultViewer())
        viewer->setCropRect(rect, fixedRatio);
}

void IQEditingFrame::setFaceRects(const QList<QRect> &rects)
{
    if (EditingGraphicsImageViewer *viewer = resultViewer())
        viewer->setFaceRects(rects);
}

void IQEditingFrame::showFaceItems(bool visible, int selected)
{
    if (EditingGraphicsImageViewer *viewer = resultViewer())
        viewer->showFaceItems(visible, selected);
}

void IQEditingFrame::restore()
{
    if (!dataSource)
        return;
    const QImage unedited = dataSource->original();
    showImages(unedited, unedited);
    // Waits for the runs; dataRestored stamps out their results, then the panels reset.
    dataSource->restore();
    modified = false;
    showingResult = true;
    keptResult = QImage();
}

int IQEditingFrame::saveAs()
{
    const auto source = dataSource;
    if (!source || !viewerPair)
        return 0;
    IQSettings *settings = IQSettings::instance();
    IQExportOptions options;
    options.format = IQExportJpg;
    options.jpegQuality = settings->jpegQuality();
    options.webpQuality = settings->webpQuality();
    options.tiffCompression = settings->tiffCompression();
    options.outputDir = settings->lastSaveDir();
    options.name = QFileInfo(source->fileName()).baseName();

    IQExportDialog dialog(source->fileName(), options, this);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    options = dialog.options();
    settings->setJpegQuality(options.jpegQuality);
    settings->setWebpQuality(options.webpQuality);
    settings->setTiffCompression(options.tiffCompression);

    // Runs still queued or running deliver first, so the file holds the last edit.
    source->waitForRuns();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (source != dataSource)
        return 0;
    const QImage image = showingResult ? viewerPair->afterImage() : keptResult;

    const QString path = IQExportDialog::targetPath(options);
    QString error;
    if (!writeExport(image, path, options, &error)) {
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                 tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), error),
                                 QMessageBox::Ok);
        return 0;
    }
    return 1;
}

void IQEditingFrame::toggleBeforeAndAfter()
{
    if (viewerPair)
        viewerPair->setBeforeVisible(!viewerPair->isBeforeVisible());
}

void IQEditingFrame::toggleOriginalAndResult()
{
    if (!viewerPair)
        return;
    if (showingResult) {
        keptResult = viewerPair->afterImage();
        showAfterImage(viewerPair->beforeImage(), false);
        showingResult = false;
    } else {
        showAfterImage(keptResult, false);
        keptResult = QImage();
        showingResult = true;
    }
}

void IQEditingFrame::onFaceItemDoubleClicked(int index, int)
{
    if (toolsFrame)
        toolsFrame->selectFace(index);
}
