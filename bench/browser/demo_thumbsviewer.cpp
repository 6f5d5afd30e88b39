// Shows a thumbnail list of 1,000 generated pictures (and three unreadable files) in a
// window and saves screenshots of it: at the top once the first screen has loaded,
// scrolled to the middle, and optionally at the bottom with loading held off. Run under a
// display, for example:
//   xvfb-run -s "-screen 0 1280x900x24" demo_thumbsviewer top.png middle.png [bottom.png]
#include "iqimagefileitem.h"
#include "iqthumbsviewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

constexpr int PictureCount = 1000;
// Pictures encoded; the remaining names are hard links to them, which saves time and disk space.
constexpr int DistinctPictures = 24;

QImage picture(int index)
{
    // Landscape, portrait and square pictures of varied colour.
    const QSize sizes[] = {{800, 600}, {600, 800}, {700, 700}, {900, 500}};
    const QSize size = sizes[index % 4];
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // 37 shares no factor with 360, so the 24 pictures get different hues: index 10 gives 370 %
    // 360 = 10. The ground lies 150 degrees further round the colour circle.
    const QColor sky = QColor::fromHsv((index * 37) % 360, 120, 230);
    const QColor ground = QColor::fromHsv((index * 37 + 150) % 360, 160, 120);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, sky);
    gradient.setColorAt(1, sky.darker(160));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    // The outline runs from the bottom left corner over nine ridge points to the bottom right. The
    // remainder of 0 to 4 puts a ridge point at 0.55 to 0.70 of the height: index 0 at x = 3 gives
    // 9 % 5 = 4, so 0.70. For index 2 the factor is 5 and the ridge is flat.
    QPolygonF hills;
    hills << QPointF(0, size.height());
    for (int x = 0; x <= 8; ++x)
        hills << QPointF(size.width() * x / 8.0,
                         size.height() * (0.55 + 0.15 * ((x * (index + 3)) % 5) / 4.0));
    hills << QPointF(size.width(), size.height());
    painter.drawPolygon(hills);
    painter.setBrush(QColor(255, 240, 180));
    painter.drawEllipse(QPointF(size.width() * 0.75, size.height() * 0.25), size.width() / 12.0,
                        size.width() / 12.0);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(size.height() / 6);
    font.setBold(true);
    painter.setFont(font);
    // The rectangle loses its lower half, so the number is centred in the upper half, above the
    // hills.
    painter.drawText(image.rect().adjusted(0, 0, 0, -size.height() / 2), Qt::AlignCenter,
                     QString::number(index + 1));
    return image;
}

// Returns true once the rows of the viewer's current range are loaded, false when the time runs
// out.
bool waitForRange(IQThumbsViewer &viewer, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Events come first, so that a scroll made just before the call can take effect before the
        // range is read. The range is read again in each pass because it may move.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const int first = viewer.rangeFirst();
        const int last = viewer.rangeLast();
        if (first < 0)
            continue;
        bool done = true;
        for (int row = first; row <= last && done; ++row)
            done = viewer.standardItem(row)->data(IQThumbsViewer::ThumbLoadedRole).toBool();
        if (done)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s top.png middle.png [bottom.png]\n", argv[0]);
        return 2;
    }

    // Declared before the items and the viewer, so it is destroyed after them and the files exist
    // as long as they do.
    QTemporaryDir dir;
    QStringList originals;
    for (int i = 0; i < DistinctPictures; ++i) {
        const QString path = dir.filePath(QStringLiteral("original_%1.jpg").arg(i));
        picture(i).save(path, "JPG", 88);
        originals << path;
    }
    QList<std::shared_ptr<IQThumbnailItem>> items;
    for (int i = 0; i < PictureCount; ++i) {
        const QString path = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
        // The number drawn in a picture repeats after 24 files: IMG_0024.jpg shows 24, and
        // IMG_0025.jpg links to original_0.jpg and shows 1.
        std::filesystem::create_hard_link(originals[i % DistinctPictures].toStdString(), path.toStdString());
        items.append(std::make_shared<IQImageFileItem>(path));
    }
    // Inserted in ascending order, so a later insertion does not shift an earlier one and the
    // files end up at rows 3, 10 and 505 of 1,003: two near the top and one near the middle.
    for (int i : {3, 10, 505}) {
        const QString path = dir.filePath(QStringLiteral("damaged_%1.jpg").arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // The repeated byte does not form a JPEG header, so the file cannot be decoded despite its
        // name.
        file.write(QByteArray(4096, '\x5a'));
        file.close();
        items.insert(i, std::make_shared<IQImageFileItem>(path));
    }

    IQThumbsViewer viewer;
    viewer.setWindowTitle(QStringLiteral("Thumbnail list"));
    viewer.applyBackgroundStyle();
    viewer.setLoadingIcon(QStringLiteral(":/cg/icon/icon_loading.png"));
    viewer.setErrorIcon(QStringLiteral(":/cg/icon/icon_loading_error.png"));
    viewer.resize(1100, 760);
    viewer.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    viewer.addItems(items);
    // A timeout does not stop the program: the screenshot is still saved, and the exit status
    // reports it at the end.
    const bool topLoaded = waitForRange(viewer, 60000);
    std::printf("%d rows, top range %d-%d loaded %s after %lld ms\n", viewer.count(), viewer.rangeFirst(),
                viewer.rangeLast(), topLoaded ? "yes" : "no", static_cast<long long>(clock.elapsed()));
    viewer.grab().save(QString::fromLocal8Bit(argv[1]));

    // Rows far from the top load only once they come into view.
    viewer.verticalScrollBar()->setValue(viewer.verticalScrollBar()->maximum() / 2);
    const bool middleLoaded = waitForRange(viewer, 60000);
    std::printf("middle range %d-%d loaded %s\n", viewer.rangeFirst(), viewer.rangeLast(),
                middleLoaded ? "yes" : "no");
    viewer.grab().save(QString::fromLocal8Bit(argv[2]));

    // With loading held off, rows scrolled into view keep their placeholder.
    if (argc > 3) {
        // Comes before the scroll; otherwise the rows at the bottom could start loading. The
        // events processed after it let the list settle at its new position before it is grabbed.
        viewer.abortLoading();
        viewer.verticalScrollBar()->setValue(viewer.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        viewer.grab().save(QString::fromLocal8Bit(argv[3]));
    }
    // 1 means that one of the two waits timed out; 2, above, is kept for wrong usage.
    return topLoaded && middleLoaded ? 0 : 1;
}
