/*
 * Collects a folder, name, format and encoder settings and hands them back as one options record;
 * no image is written here. The constructor copies the incoming options into members, and from
 * then on the widget slots keep those members current, so options() reads no widget. A format
 * change decides which of the quality and compression controls is shown and which member the
 * shared slider edits. Save checks the folder and asks about an existing file before it accepts.
 */
#include "iqexportdialog.h"

#include "iqimageformats.h"
#include "iqsettings.h"
#include "ui_iqexportdialog.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStringList>

namespace {

// Positions are the format indices; "avif", "avifs" and "pdf" are known but never written.
const QStringList &knownSuffixes()
{
    // The order must follow IQExportFormat: "gif" holds place 4 so that "webp" lands on 5,
    // although the combo box does not offer it.
    static const QStringList suffixes{QStringLiteral("jpg"),  QStringLiteral("png"),   QStringLiteral("bmp"),
                                      QStringLiteral("tif"),  QStringLiteral("gif"),   QStringLiteral("webp"),
                                      QStringLiteral("avif"), QStringLiteral("avifs"), QStringLiteral("pdf")};
    return suffixes;
}

} // namespace

IQExportDialog::IQExportDialog(const QString &sourceFile, const IQExportOptions &options, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::IQExportDialog>()), sourceFile(sourceFile)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(tr("Save As"));

    // The members are filled before any widget is touched, because the widget calls below can run
    // slots that write to them.
    format = options.format;
    jpegQuality = options.jpegQuality;
    webpQuality = options.webpQuality;
    tiffCompression = options.tiffCompression;
    outputDir = options.outputDir;
    // baseName stops at the first dot: "trip.day1.png" proposes "trip", and ".png" proposes an
    // empty name.
    name = QFileInfo(sourceFile).baseName();

    // No path separators and none of the characters Windows reserves in file names.
    ui->nameEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^\\\\/:*?\"<>|]*")), ui->nameEdit));
    ui->nameEdit->setText(name);
    showOutputDir();
    ui->compressionChck->setChecked(tiffCompression != 0);

    {
        // Filling the box would emit currentTextChanged for its first entry. With the signals
        // blocked, the handler runs just once, through the direct call below.
        const QSignalBlocker blocker(ui->formatComboBox);
        ui->formatComboBox->clear();
        ui->formatComboBox->addItems({QStringLiteral("JPG"), QStringLiteral("PNG"), QStringLiteral("BMP"),
                                      QStringLiteral("TIF"), QStringLiteral("WEBP")});
        ui->formatComboBox->setCurrentText(QStringLiteral("JPG"));
    }
    on_formatComboBox_currentTextChanged(QStringLiteral("jpg"));

    // setText emits nothing when the name is empty already; Save must still be off then.
    ui->convertButton->setEnabled(!name.isEmpty());
    setLayoutDirection(Qt::LeftToRight);
}

IQExportDialog::~IQExportDialog() = default;

IQExportOptions IQExportDialog::options() const
{
    IQExportOptions options;
    options.format = format;
    options.jpegQuality = jpegQuality;
    options.webpQuality = webpQuality;
    options.tiffCompression = tiffCompression;
    options.outputDir = outputDir;
    options.name = name;
    return options;
}

QString IQExportDialog::suffixOf(int format)
{
    switch (format) {
    case IQExportPng:
        return QStringLiteral("png");
    case IQExportBmp:
        return QStringLiteral("bmp");
    case IQExportTif:
        return QStringLiteral("tif");
    case IQExportGif:
        return QStringLiteral("gif");
    case IQExportWebp:
        return QStringLiteral("webp");
    default:
        return QStringLiteral("jpg");
    }
}

int IQExportDialog::formatIndex(const QString &text)
{
    // "WEBP" becomes "webp" and gives 5; "jpeg" and "tiff" are not in the list and give -1.
    return int(knownSuffixes().indexOf(text.toLower()));
}

QString IQExportDialog::fileNameFor(const QString &name, int format)
{
    // For PNG, "a.png" stays as it is, "a.jpg" becomes "a.jpg.png" and "a.PNG" becomes
    // "a.PNG.png", since the case has to match.
    const QString ending = QLatin1Char('.') + suffixOf(format);
    return name.endsWith(ending, Qt::CaseSensitive) ? name : name + ending;
}

QString IQExportDialog::targetPath(const IQExportOptions &options)
{
    return options.outputDir + QLatin1Char('/') + fileNameFor(options.name, options.format);
}

void IQExportDialog::showOutputDir()
{
    ui->outputEdit->setText(outputDir);
    ui->outputEdit->setToolTip(outputDir);
}

void IQExportDialog::on_convertButton_clicked()
{
    const QString title = QGuiApplication::applicationDisplayName();
    const QFileInfo folder(outputDir);
    // An empty outputDir fails here as well, so the path below is not built without a folder.
    if (!folder.exists() || !folder.isDir()) {
        QMessageBox::warning(this, title, tr("IDS_DIRECTORY_NOT_EXIST"), QMessageBox::Ok);
        return;
    }
    if (!folder.isWritable()) {
        QMessageBox::warning(this, title, tr("IDS_DIRECTORY_NOT_WRITEABLE"), QMessageBox::Ok);
        return;
    }
    const QString fileName = fileNameFor(name, format);
    // Going through options() tests the very path a caller gets from targetPath with the accepted
    // options.
    if (QFileInfo::exists(targetPath(options()))) {
        const auto answer = QMessageBox::question(
            this, title, tr("%1 already exists. Do you want to replace it?").arg(fileName),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::No)
            return;
    }
    accept();
}

void IQExportDialog::on_cancelButton_clicked()
{
    reject();
}

void IQExportDialog::on_formatComboBox_currentTextChanged(QString text)
{
    const int index = formatIndex(text);
    if (index < 0)
        return;
    // Must be set before the slider moves, because the slider's slot picks the member by format.
    // With JPG at 90 and WEBP at 70, a switch to WEBP that still had the old format would store 70
    // as the JPG quality.
    format = index;
    const bool quality = index == IQExportJpg || index == IQExportWebp;
    const bool compression = index == IQExportTif;
    ui->formatOptionFrame->setVisible(quality || compression);
    ui->qualityFrame->setVisible(quality);
    ui->compressFrame->setVisible(compression);
    if (quality) {
        int &value = index == IQExportJpg ? jpegQuality : webpQuality;
        ui->qualitySlider->setValue(value);
        // A stored value outside the slider's range is saved as the slider shows it.
        value = ui->qualitySlider->value();
        // Set here too, because the slider emits nothing when it already stands at the value.
        ui->qualityLabel->setNum(value);
    } else if (compression) {
        ui->compressionChck->setChecked(tiffCompression != 0);
    }
}

void IQExportDialog::on_qualitySlider_valueChanged(int value)
{
    // For the formats without a quality the value reaches the label only.
    if (format == IQExportJpg)
        jpegQuality = value;
    else if (format == IQExportWebp)
        webpQuality = value;
    ui->qualityLabel->setNum(value);
}

void IQExportDialog::on_selectButton_clicked()
{
    IQSettings *settings = IQSettings::instance();
    // A folder that has vanished since it was chosen is not used as the starting point; the last
    // save folder takes its place.
    const QString start =
        !outputDir.isEmpty() && QFileInfo::exists(outputDir) ? outputDir : settings->lastSaveDir();
    QString folder;
    if (IQImageFormats::selectFolder(this, folder, start) != QDialog::Accepted || folder.isEmpty())
        return;
    outputDir = folder;
    showOutputDir();
    // Stored at once, so the choice is remembered even if this dialog is cancelled afterwards.
    settings->setLastSaveDir(folder);
}

void IQExportDialog::on_nameEdit_textChanged(QString arg1)
{
    name = arg1;
    ui->convertButton->setEnabled(!arg1.isEmpty());
}

void IQExportDialog::on_compressionChck_stateChanged(int arg1)
{
    tiffCompression = arg1 == Qt::Checked ? 1 : 0;
}
