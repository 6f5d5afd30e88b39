/*
 * Connects the crop panel's controls to the editor page's overlay and to the data source's
 * transform. Attaching a source subscribes to its signals and then runs the restore handler, which
 * fills the histogram, converts the stored crop to rotated pixels and starts the overlay. A ratio
 * or Restore only sends a rectangle to the page; m_cropRect is rewritten in the two data source
 * handlers, so the panel follows the transform rather than its own requests.
 */
#include "iqcropframe.h"

#include "iqbaseenginecontroller.h"
#include "iqeditingframe.h"
#include "iqenginedatasource.h"
#include "iqgeometry.h"
#include "iqtoolsframe.h"
#include "qtoolboxwidget.h"
#include "ui_iqcropframe.h"

#include <QMutexLocker>
#include <QSignalBlocker>
#include <QSizeF>

namespace {

struct Ratio
{
    int width;
    int height;
};

// Indexed by IQCropRatio; Free has none.
const Ratio kRatios[] = {{0, 0}, {1, 1}, {3, 2}, {2, 3}, {4, 3}, {3, 4}, {7, 5}, {5, 7}, {16, 9}, {16, 10}};

} // namespace

IQCropFrame::IQCropFrame(QWidget *parent) : IQProcessingFrame(parent), ui(std::make_unique<Ui::IQCropFrame>())
{
    buildPanel();
}

// Defined here because the unique_ptr's deleter needs the complete Ui::IQCropFrame.
IQCropFrame::~IQCropFrame() = default;

void IQCropFrame::buildPanel()
{
    ui->setupUi(this);
    cropGroup = new QToolBoxWidget(nullptr, 0);
    cropGroup->setup(tr("Crop"), ui->faceMasoicWidget, true);
    // Must match the string onPropertyActionTrigged compares with.
    cropGroup->actionName = QStringLiteral("crop");
    connect(cropGroup, &QToolBoxWidget::actionTrigged, this, &IQCropFrame::onPropertyActionTrigged);
    // Above the form's closing spacer.
    ui->scrollLayout->insertWidget(0, cropGroup);

    // The entries must stay in the order of IQCropRatio and kRatios, since the index alone selects
    // the ratio.
    ui->comboBox->addItem(tr("Free"));
    ui->comboBox->addItem(tr("Square"));
    for (const char *text : {"3:2", "2:3", "4:3", "3:4", "7:5", "5:7", "16:9", "16:10"})
        ui->comboBox->addItem(QString::fromLatin1(text));
    // Connected after filling the list: the first addItem moves the index from -1 to 0 and would
    // otherwise call the slot during construction.
    connect(ui->comboBox, &QComboBox::currentIndexChanged, this, &IQCropFrame::onCropRatioChanged);
    setResultHistogram(ui->histWidget);
}

IQEditingFrame *IQCropFrame::editor() const
{
    return toolsFrame ? toolsFrame->editor.data() : nullptr;
}

QSize IQCropFrame::rotatedSize() const
{
    if (!dataSource)
        return QSize();
    // The working buffer always has the size of the image as opened.
    const QSize size = dataSource->original().size();
    const int rotation = dataSource->transform().rotation;
    // A quarter turn swaps the sides: 600 x 400 at 90 degrees is shown as 400 x 600.
    return rotation == 90 || rotation == 270 ? size.transposed() : size;
}

void IQCropFrame::attachDataSource(std::shared_ptr<IQEngineDataSource> source)
{
    // Done while dataSource still names the old source; attaching the same source again would
    // otherwise connect the slots twice.
    disconnectSource();
    IQProcessingFrame::attachDataSource(std::move(source));
    if (!dataSource)
        return;
    connect(dataSource.get(), SIGNAL(dataRestored()), this, SLOT(onDataSourceRestored()));
    connect(dataSource.get(), SIGNAL(transformChanged()), this, SLOT(onDataSourceTransformChanged()));
    cropGroup->setContentEnabled(true);
    onDataSourceRestored();
}

void IQCropFrame::activate() {}

void IQCropFrame::disconnectSource()
{
    if (dataSource)
        disconnect(dataSource.get(), nullptr, this, nullptr);
}

void IQCropFrame::detachDataSource()
{
    if (!dataSource)
        return;
    disconnectSource();
    dataSource.reset();
    // dataSource is already empty here, so a panel handler reached from endCrop returns at once.
    if (IQEditingFrame *page = editor())
        page->endCrop();
    resetRatio();
}

void IQCropFrame::resetRatio()
{
    // Without the blocker, selecting Free would run onCropRatioChanged and send a crop back to the
    // page.
    const QSignalBlocker blocker(ui->comboBox);
    ui->comboBox->setCurrentIndex(IQCropRatioFree);
}

void IQCropFrame::onDataSourceRestored()
{
    if (!dataSource)
        return;
    const IQImageTransform current = dataSource->transform();
    IQImageTransform whole;
    whole.rotation = current.rotation;
    whole.crop = QRect(0, 0, -1, -1);
    {
        // The histogram reads the working buffer in place, under the lock that runs hold
        // while they write it; the panel keeps no copy of the picture.
        QMutexLocker locker(&dataSource->mutex());
        const IQBGRData *working = dataSource->working();
        ui->histWidget->setImage(working ? displayView(*working, dataSource->mask(), whole) : QImage());
    }

    const QSize size = dataSource->original().size();
    // With an empty image m_cropRect keeps its previous value, which is then what beginCrop
    // receives.
    if (!size.isEmpty())
        m_cropRect = rotateRect(size.width(), size.height(), current.crop, current.rotation, true);
    if (IQEditingFrame *page = editor())
        page->beginCrop(m_cropRect);
    resetRatio();
}

void IQCropFrame::onDataSourceTransformChanged()
{
    if (!dataSource)
        return;
    const IQImageTransform transform = dataSource->transform();
    const QSize size = dataSource->original().size();
    m_cropRect = rotateRect(size.width(), size.height(), transform.crop, transform.rotation, true);
    // QRect's right and bottom are inclusive, hence the + 1: left 10 and right 209 make a width of
    // 200.
    ui->widthEdit->setText(QString::number(m_cropRect.right() - m_cropRect.left() + 1));
    ui->heightEdit->setText(QString::number(m_cropRect.bottom() - m_cropRect.top() + 1));
    ui->xPosEdit->setText(QString::number(m_cropRect.left()));
    ui->yPosEdit->setText(QString::number(m_cropRect.top()));
}

// Keeps the top-left corner, derives the height from the width, then shrinks both if the image
// ends too soon. A 400 x 200 crop at (100, 100) in a 600 x 400 image at 1:1 wants 400 x 400, but
// only 300 rows remain, so it becomes 300 x 300. It never grows in width, because the bound is at
// most the crop's width.
QRect IQCropFrame::fittedToRatio(const QRect &crop, int ratioWidth, int ratioHeight, QSize imageSize)
{
    const int x = crop.left();
    const int y = crop.top();
    const double cw = crop.right() - crop.left() + 1;
    const int maxX = imageSize.width() - 1;
    const int maxY = imageSize.height() - 1;
    const QSizeF wanted(cw, cw / ratioWidth * ratioHeight);
    const QSizeF bound(std::min(cw, double(maxX - x + 1)), double(maxY - y + 1));
    const QSizeF fitted = wanted.scaled(bound, Qt::KeepAspectRatio);
    return QRect(QPoint(x, y), QPoint(x + qRound(fitted.width()) - 1, y + qRound(fitted.height()) - 1));
}

void IQCropFrame::onCropRatioChanged(int index)
{
    IQEditingFrame *page = editor();
    if (!dataSource || !page || index < 0 || index > IQCropRatio16x10)
        return;
    if (index == IQCropRatioFree) {
        page->setCropRect(m_cropRect, false);
        return;
    }
    const Ratio ratio = kRatios[index];
    page->setCropRect(fittedToRatio(m_cropRect, ratio.width, ratio.height, rotatedSize()), true);
}

void IQCropFrame::onPropertyActionTrigged(QString actionName)
{
    IQEditingFrame *page = editor();
    if (actionName != QLatin1String("crop") || !dataSource || !page)
        return;
    const QSize size = rotatedSize();
    page->setCropRect(QRect(QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)), false);
    resetRatio();
}
