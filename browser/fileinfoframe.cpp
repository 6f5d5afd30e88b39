/*
 * Builds a panel of three sections (preview, histogram, property table) and fills it from one file
 * at a time. setFile decodes the picture once, reduced where possible, gives that image to both
 * preview and histogram, and then passes the file's document info to showDocumentInfo for the
 * table. Value labels are found by row number through the row names, which are translated once and
 * shared between panels. Long values are kept whole in wholeTexts, and the event filter shortens
 * them again whenever their label changes size, so a label's entry there has to match what it
 * shows.
 */
#include "fileinfoframe.h"

#include "imageviewerwidget.h"
#include "iqdocumentinfo.h"
#include "qhistogramwidget.h"
#include "qtoolboxwidget.h"
#include "ui_fileinfoframe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The values serve as grid rows and as indexes into rowSources, so both lists must keep the same
// order. The Exif rows must stay together from MakerRow to FocalLengthRow, because
// showDocumentInfo loops over that range.
enum Row
{
    FileNameRow,
    DocumentTypeRow,
    FileSizeRow,
    CreationRow,
    ModificationRow,
    ImageSizeRow,
    MakerRow,
    ModelRow,
    ExposureTimeRow,
    FNumberRow,
    IsoRow,
    FlashRow,
    FocalLengthRow,
    RowCount
};

// The macro only marks the texts for translation; RowNames::names looks the translations up at run
// time, with the same context name.
const char *const rowSources[RowCount] = {
    QT_TRANSLATE_NOOP("FileInfoFrame", "File name"),
    QT_TRANSLATE_NOOP("FileInfoFrame", "Document Type"),
    QT_TRANSLATE_NOOP("FileInfoFrame", "File size"),
    QT_TRANSLATE_NOOP("FileInfoFrame", "File creation"),
    QT_TRANSLATE_NOOP("FileInfoFrame", "File modification"),
    QT_TRANSLATE_NOOP("FileInfoFrame", "Image size"),
    QT_TRANSLATE_NOOP("FileInfoFrame", "Maker"),
    QT_TRANSLATE_NOOP("FileInfoFrame", "Model"),
    QT_TRANSLATE_NOOP("FileInfoFrame", "Exposure Time"),
    QT_TRANSLATE_NOOP("FileInfoFrame", "F Number"),
    QT_TRANSLATE_NOOP("FileInfoFrame", "ISO"),
    QT_TRANSLATE_NOOP("FileInfoFrame", "Flash"),
    QT_TRANSLATE_NOOP("FileInfoFrame", "Focal Length"),
};

// The Exif label each Exif row shows.
const char *exifLabel(int row)
{
    // These are lookup keys for the map from exifData and must match it to the letter, so they are
    // not translated. A new Exif row needs a case here, as the null of the default would match no
    // field.
    switch (row) {
    case MakerRow:
        return "Make";
    case ModelRow:
        return "Model";
    case ExposureTimeRow:
        return "ExposureTime";
    case FNumberRow:
        return "F Number";
    case IsoRow:
        return "ISO Speed ratings";
    case FlashRow:
        return "Flash";
    case FocalLengthRow:
        return "Focal Length";
    default:
        return nullptr;
    }
}

const QString noValue = QStringLiteral("---");

// The translated row names, made on first use and kept; a change of the installed
// translators (seen by the application as LanguageChange) makes them anew.
class RowNames : public QObject
{
public:
    using QObject::QObject;

    static const QStringList &names()
    {
        // The object is a child of the application and dies with it. The QPointer then turns null,
        // so a later application object gets a new instance with its own filter.
        static QPointer<RowNames> instance;
        if (!instance) {
            instance = new RowNames(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(instance);
        }
        // An empty list means not yet translated, or cleared by a language change.
        if (instance->translated.isEmpty()) {
            for (const char *source : rowSources)
                instance->translated.append(QCoreApplication::translate("FileInfoFrame", source));
        }
        return instance->translated;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter on the application object also sees the events of other objects, and widgets
        // get LanguageChange too, hence the check of watched. The list is only cleared here and
        // filled by the next call of names; panels already built keep their own copy.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
            translated.clear();
        return false;
    }

private:
    QStringList translated;
};

} // namespace

FileInfoFrame::FileInfoFrame(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::FileInfoFrame>())
{
    ui->setupUi(this);
    buildSections();
}

FileInfoFrame::~FileInfoFrame() = default;

void FileInfoFrame::buildSections()
{
    // Each call inserts just before the spacer, so the sections stand in the order in which they
    // are added.
    auto addSection = [this](const QString &title, QWidget *content) {
        auto *group = new QToolBoxWidget(nullptr, 0);
        group->setActionVisible(false);
        group->setup(title, content, true);
        // Into the outer column, above the spacer: nested in scrollLayout, the groups are
        // laid out at their plain size hint and wrapped property values would be clipped.
        ui->verticalLayout_11->insertWidget(ui->verticalLayout_11->indexOf(ui->verticalSpacer), group);
    };

    auto *previewContent = new QWidget;
    auto *previewLayout = new QVBoxLayout(previewContent);
    preview = new ImageViewerWidget;
    preview->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    preview->disableViewControls();
    preview->setFixedHeight(160);
    previewLayout->addWidget(preview);
    addSection(tr("Preview"), previewContent);

    auto *histogramContent = new QWidget;
    auto *histogramLayout = new QVBoxLayout(histogramContent);
    histogram = new QHistogramWidget;
    histogram->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    histogram->setFixedSize(220, 100);
    histogramLayout->addWidget(histogram);
    addSection(tr("Histogram"), histogramContent);

    auto *propertiesContent = new QWidget;
    buildPropertyRows(propertiesContent);
    addSection(tr("Properties"), propertiesContent);
}

void FileInfoFrame::buildPropertyRows(QWidget *content)
{
    auto *grid = new QGridLayout(content);
    grid->setColumnStretch(1, 1);
    // A copy taken once: the labels are stored under these translated names, so lookups must go on
    // using the same texts even after the language changes.
    rowNames = RowNames::names();
    for (int row = 0; row < RowCount; ++row) {
        auto *value = new QLabel(noValue);
        value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        value->setWordWrap(true);
        if (row == FileNameRow || row == ModelRow) {
            // Their width comes from the layout alone, never from the whole text: a label
            // filled before it was laid out would otherwise squeeze the other rows.
            value->setMinimumWidth(1);
            // Layout changes reach the label and not this frame, so the frame listens to the label
            // in order to shorten the text again.
            value->installEventFilter(this);
        }
        grid->addWidget(new QLabel(rowNames.at(row)), row, 0);
        grid->addWidget(value, row, 1);
        valueLabels.insert(rowNames.at(row), value);
    }
}

QLabel *FileInfoFrame::valueLabel(int row) const
{
    // Gives null for a name that is not in the map; row must be below RowCount.
    return valueLabels.value(rowNames.at(row));
}

void FileInfoFrame::setFile(const QString &path)
{
    m_currentFile = path;
    IQDocumentInfo info(path);
    // Emptied before decoding, so a file that can't be read leaves no picture of the previous one.
    preview->closeImage();

    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Zero switches the limit off, and the setting is static, so it holds for every reader in the
    // process.
    QImageReader::setAllocationLimit(0);
    // A picture larger than the preview both ways is decoded at preview size; the
    // histogram uses the same reduced picture.
    const QSize stored = reader.size();
    // If the format can't tell its size, stored is invalid (-1 x -1), the test fails and the
    // picture is decoded in full. Otherwise 6000 x 4000 becomes 220 x 146 at a pixel ratio of 1
    // and 440 x 293 at 2. The box is square, so the result still fits after an Exif rotation by 90
    // degrees.
    if (preview->width() < stored.width() && preview->height() < stored.height()) {
        const int side = int(220 * devicePixelRatioF());
        reader.setScaledSize(stored.scaled(side, side, Qt::KeepAspectRatio));
    }
    const QImage image = reader.read();
    if (!image.isNull())
        setPreviewImage(image);
    // After a failed read this passes on a null image, just as clear does.
    histogram->setImage(image);

    showDocumentInfo(&info);
}

void FileInfoFrame::clear()
{
    m_currentFile.clear();
    setPreviewImage(QImage());
    histogram->setImage(QImage());
    showDocumentInfo(nullptr);
}

void FileInfoFrame::setPreviewImage(const QImage &image)
{
    if (image.isNull()) {
        preview->closeImage();
        return;
    }
    preview->showImage(std::make_unique<QPixmap>(QPixmap::fromImage(image)));
    // A picture smaller than the preview keeps its own size.
    preview->setExpandImage(false);
}

void FileInfoFrame::setElidedText(QLabel *label, const QString &text)
{
    // Stored before eliding, because elide takes its text from this table and not from the label.
    wholeTexts.insert(label, text);
    elide(label);
}

void FileInfoFrame::elide(QLabel *label) const
{
    const auto whole = wholeTexts.constFind(label);
    // The filter stays installed when a label goes back to "---", so a resize can arrive with no
    // text stored; the label is then left alone.
    if (whole == wholeTexts.constEnd())
        return;
    const QString elided =
        QFontMetrics(label->font()).elidedText(*whole, Qt::ElideMiddle, label->width());
    // A new text can cause another layout and with it another Resize, which leads back here;
    // leaving an equal text alone ends that round.
    if (label->text() != elided)
        label->setText(elided);
    label->setToolTip(elided == *whole ? QString() : *whole);
}

bool FileInfoFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        if (auto *label = qobject_cast<QLabel *>(watched))
            elide(label);
    }
    // The event is only observed: it goes on to the base class, so the label still handles its own
    // resize.
    return QWidget::eventFilter(watched, event);
}

void FileInfoFrame::showDocumentInfo(IQDocumentInfo *info)
{
    if (!info) {
        // Without this, the next resize would write the old file's name and model back over the
        // dashes.
        wholeTexts.clear();
        for (QLabel *label : std::as_const(valueLabels)) {
            label->setText(noValue);
            label->setToolTip(QString());
        }
        return;
    }

    const QLocale panelLocale = locale();
    const QFileInfo &file = info->fileInfo();
    setElidedText(valueLabel(FileNameRow), file.fileName());

    // A format "gif" of kind Animated gives "GIF  (Animation)".
    QString type = info->format().toUpper() + QStringLiteral("  ");
    if (info->kind() == IQDocumentInfo::Animated)
        type += QLatin1Char('(') + tr("Animation") + QLatin1Char(')');
    valueLabel(DocumentTypeRow)->setText(type);

    // IEC units count in steps of 1024: 1572864 bytes show as 1.50 MiB in an English locale.
    valueLabel(FileSizeRow)
        ->setText(panelLocale.formattedDataSize(info->size(), 2, QLocale::DataSizeIecFormat));
    // Where the file system records no birth time, the date is invalid and its text is empty, so
    // the row is blank.
    valueLabel(CreationRow)
        ->setText(panelLocale.toString(file.fileTime(QFileDevice::FileBirthTime), QLocale::ShortFormat));
    valueLabel(ModificationRow)
        ->setText(
            panelLocale.toString(file.fileTime(QFileDevice::FileModificationTime), QLocale::ShortFormat));

    const QSize size = info->imageSize();
    valueLabel(ImageSizeRow)->setText(QStringLiteral("%1 x %2 Pix").arg(size.width()).arg(size.height()));

    const QMap<QString, QString> exif = info->exifData();
    for (int row = MakerRow; row <= FocalLengthRow; ++row) {
        QLabel *label = valueLabel(row);
        const auto found = exif.constFind(QLatin1String(exifLabel(row)));
        if (found == exif.constEnd()) {
            // Drops the previous file's model, which a later resize would otherwise bring back;
            // for the other Exif rows there is nothing to remove.
            wholeTexts.remove(label);
            label->setText(noValue);
            label->setToolTip(QString());
        } else if (row == ModelRow) {
            setElidedText(label, *found);
        } else {
            // These values are not elided; their labels wrap instead.
            label->setText(*found);
        }
    }
}
