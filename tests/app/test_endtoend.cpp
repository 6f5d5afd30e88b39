// A photo taken through the main window as a user takes it: imported through the file
// dialog, opened with a double click behind the waiting dialog, turned, cropped on the
// overlay, brightened in Adjust and saved as PNG through Save As; the file is read back.
// The window with the edited photo is written to endtoend_editor.png in the output folder.
#include "baimageviewerwidget.h"
#include "editinggraphicsimageviewer.h"
#include "iqcropitem.h"
#include "iqenginedatasource.h"
#include "iqprocessingframe.h"
#include "iqtoolindex.h"
#include "mainwindowfixture.h"
#include "modalanswerer.h"
#include "sliderhandle.h"
#include "translationtestsupport.h"

#include <QDir>
#include <QFileDialog>
#include <QGraphicsItem>
#include <QImageReader>
#include <QListView>
#include <QPixmap>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTransform>

#include <cmath>
#include <optional>

using namespace mainwindowtest;
using testutil::ModalAnswerer;

namespace {

// Notes every waiting dialog that is shown, and whether it was modal then.
class WaitingDialogSpy : public QObject
{
public:
    WaitingDialogSpy() { qApp->installEventFilter(this); }
    ~WaitingDialogSpy() override { qApp->removeEventFilter(this); }

    int shown = 0;
    int shownModal = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->inherits("QWaitingDialog")) {
            ++shown;
            shownModal += static_cast<QWidget *>(watched)->isModal() ? 1 : 0;
        }
        return false;
    }
};

// A viewport point whose topmost item is the given one, near its centre.
std::optional<QPoint> pointOnItem(QGraphicsView *view, QGraphicsItem *item)
{
    const QPoint centre = view->mapFromScene(item->sceneBoundingRect().center());
    for (int radius = 0; radius <= 8; ++radius) {
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                const QPoint p = centre + QPoint(dx, dy);
                if (view->viewport()->rect().contains(p) && view->itemAt(p) == item)
                    return p;
            }
        }
    }
    return std::nullopt;
}

void drag(QWidget *widget, QPoint from, QPoint by, int steps = 4)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(widget, from + by * i / steps);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, from + by);
}

using testutil::sliderHandle;

int lineValue(QWidget *panel, const char *name)
{
    auto *edit = panel->findChild<QLineEdit *>(QLatin1String(name));
    EXPECT_TRUE(edit) << name;
    return edit ? edit->text().toInt() : -1;
}

double meanLuma(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            sum += qGray(row[x]);
    }
    return sum / (double(rgb.width()) * rgb.height());
}

// Share of pixels whose grey level in `edited` is at least that of `reference` less a margin.
double shareNotDarker(const QImage &edited, const QImage &reference, int margin)
{
    const QImage a = edited.convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.convertToFormat(QImage::Format_RGB32);
    qint64 count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += qGray(p[x]) >= qGray(q[x]) - margin ? 1 : 0;
    }
    return double(count) / (double(a.width()) * a.height());
}

// Pearson correlation of the grey levels: near 1 for the same scene, whatever the exposure.
double lumaCorrelation(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const double n = double(x.width()) * x.height();
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double u = qGray(p[col]);
            const double v = qGray(q[col]);
            sx += u;
            sy += v;
            sxx += u * u;
            syy += v * v;
            sxy += u * v;
        }
    }
    const double cov = sxy - sx * sy / n;
    const double var = (sxx - sx * sx / n) * (syy - sy * sy / n);
    return var > 0 ? cov / std::sqrt(var) : 0;
}

// In English, as start-up sets the window up.
class EndToEnd : public MainWindowTest
{
protected:
    void beforeWindow() override
    {
        IQSettings::instance()->setLanguage(QLocale::English);
        translators = std::make_unique<translationtest::ScopedTranslators>();
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        translators.reset();
    }

    std::unique_ptr<translationtest::ScopedTranslators> translators;
};

TEST_F(EndToEnd, ImportOpenRotateCropAdjustAndSaveAsPng)
{
    window->resize(1600, 1000);
    ASSERT_TRUE(testutil::waitFor([this] { return window->size() == QSize(1600, 1000); }));
    const QString photo = testutil::dataPath(QStringLiteral("building.jpg"));
    const QString outDir = homeDir() + QStringLiteral("/saved");
    ASSERT_TRUE(QDir().mkpath(outDir));
    IQSettings::instance()->setLastSaveDir(outDir);

    // Import: the start page's button, the photo typed into the file dialog.
    {
        ModalAnswerer answerer([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_TRUE(dialog);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            name->setText(photo);
            static_cast<QDialog *>(dialog)->accept();
        });
        QTest::mouseClick(startPage()->findChild<QPushButton *>(QStringLiteral("importButn")),
                          Qt::LeftButton);
        ASSERT_EQ(answerer.answeredCount(), 1);
    }
    ASSERT_EQ(page(), MainWindow::BrowserPage);
    EXPECT_EQ(browser()->allFiles(), QStringList{photo});
    EXPECT_EQ(statusText(), QStringLiteral("1 Photo(s)"));
    EXPECT_EQ(QDir(IQSettings::instance()->lastOpenDir()), QFileInfo(photo).dir());

    // Open: a double click on the thumbnail, behind the modal waiting dialog.
    auto *list = browser()->findChild<QListView *>();
    ASSERT_TRUE(list);
    const QRect thumb = list->visualRect(list->model()->index(0, 0));
    ASSERT_TRUE(thumb.isValid());
    {
        WaitingDialogSpy waiting;
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, thumb.center());
        ASSERT_TRUE(testutil::waitFor([this] { return page() == MainWindow::EditorPage; }));
        EXPECT_EQ(waiting.shown, 1);
        EXPECT_EQ(waiting.shownModal, 1);
    }
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane AI Glossmere - building.jpg"));
    EXPECT_EQ(statusText(), QStringLiteral("868 x 600 Pix"));
    const auto source = editor()->currentDataSource();
    ASSERT_TRUE(source);
    BAImageViewerWidget *viewers = editor()->viewers();

    // Rotate: a quarter turn clockwise from the editor toolbar.
    QTest::mouseClick(button("editorToolBar", QStringLiteral("Rotate Right")), Qt::LeftButton);
    ASSERT_TRUE(testutil::waitFor([&] { return viewers->afterImage().size() == QSize(600, 868); }));
    const QImage turned = QImage(photo).transformed(QTransform().rotate(90));

    // Crop: the Crop tool, its overlay's top-left corner dragged inwards, then back to Adjust.
    QTest::mouseClick(tools()->toolButton(IQToolCrop), Qt::LeftButton);
    ASSERT_EQ(tools()->currentFrame(), IQToolCrop);
    EditingGraphicsImageViewer *viewer = editor()->resultViewer();
    ASSERT_TRUE(viewer && viewer->cropItem());
    QGraphicsItem *corner = viewer->cropItem()->handle(IQCropItem::TopLeftCorner);
    ASSERT_TRUE(corner);
    const std::optional<QPoint> grab = pointOnItem(viewer, corner);
    ASSERT_TRUE(grab) << "the crop corner cannot be grabbed";
    drag(viewer->viewport(), *grab, QPoint(90, 140));
    QWidget *cropPanel = tools()->frame(IQToolCrop);
    const QRect crop(lineValue(cropPanel, "xPosEdit"), lineValue(cropPanel, "yPosEdit"),
                     lineValue(cropPanel, "widthEdit"), lineValue(cropPanel, "heightEdit"));
    EXPECT_GT(crop.x(), 40);
    EXPECT_GT(crop.y(), 80);
    EXPECT_EQ(crop.right(), 599);
    EXPECT_EQ(crop.bottom(), 867);
    QTest::mouseClick(tools()->toolButton(IQToolAdjust), Qt::LeftButton);
    ASSERT_EQ(tools()->currentFrame(), IQToolAdjust);
    ASSERT_TRUE(testutil::waitFor([&] { return viewers->afterImage().size() == crop.size(); }));
    EXPECT_TRUE(editor()->isModified());

    // Adjust: the Exposure slider dragged to the right, then the last of its runs awaited.
    auto *exposure = tools()->frame(IQToolAdjust)->findChild<QWidget *>(QStringLiteral("brightnessWidget"));
    ASSERT_TRUE(exposure);
    auto *slider = exposure->findChild<QSlider *>();
    ASSERT_TRUE(slider && slider->isVisible());
    QSignalSpy processed(editor(), &IQEditingFrame::imageProcessed);
    const QPoint handle(sliderHandle(slider).center().x(), slider->height() / 2);
    drag(slider, handle, QPoint(slider->width() / 3, 0));
    EXPECT_GT(slider->value(), 20);
    ASSERT_TRUE(testutil::waitFor([&] { return !processed.isEmpty(); }));
    source->waitForDone();
    QCoreApplication::processEvents();
    const QImage shown = viewers->afterImage();
    ASSERT_EQ(shown.size(), crop.size());
    EXPECT_EQ(statusText(), QStringLiteral("%1 x %2 Pix").arg(crop.width()).arg(crop.height()));

    const QImage shot = window->grab().toImage();
    EXPECT_TRUE(shot.save(testutil::outputPath(QStringLiteral("endtoend_editor.png"))));

    // Save As: PNG, from the editor toolbar.
    {
        ModalAnswerer answerer(
            [](QWidget *dialog) { saveAsWith(dialog, QStringLiteral("edited"), QStringLiteral("PNG")); });
        QTest::mouseClick(button("editorToolBar", QStringLiteral("Save As")), Qt::LeftButton);
        ASSERT_EQ(answerer.answeredCount(), 1);
    }

    // Read back: the turned, cropped picture, brighter all over.
    QImageReader reader(outDir + QStringLiteral("/edited.png"));
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage saved = reader.read();
    ASSERT_EQ(saved.size(), crop.size()) << reader.errorString().toStdString();
    const QImage reference = turned.copy(crop);
    EXPECT_GT(meanLuma(saved), meanLuma(reference) + 10);
    EXPECT_GT(shareNotDarker(saved, reference, 2), 0.97);
    EXPECT_GT(lumaCorrelation(saved, reference), 0.9);
    // The file holds what the editor shows.
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
    if (testing::Test::HasFailure()) {
        saved.save(testutil::outputPath(QStringLiteral("endtoend_saved.png")));
        reference.save(testutil::outputPath(QStringLiteral("endtoend_reference.png")));
    }
}

} // namespace
