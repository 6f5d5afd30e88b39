// The Filters panel on a shown editor page with the stand-in face network: its three
// groups, the previews, runs behind the waiting dialog, the values handed with Frosted
// Glass and Painterly, rotations, the failure path and the film captions.
#include "baimageviewerwidget.h"
#include "film_engine.h"
#include "iqeffectenginecontroller.h"
#include "iqeffectframe.h"
#include "previewpanelfixture.h"
#include "qtoast.h"
#include "qtoolboxwidget.h"
#include "standinkit.h"
#include "testutil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTranslator>
#include <QWaitCondition>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

// The film table file compiled into the kernels' library.
static void withdrawFilmTables()
{
    Q_CLEANUP_RESOURCE(film);
    film_free_data();
}

static void restoreFilmTables()
{
    Q_INIT_RESOURCE(film);
}

using namespace editortest;

namespace {

using Controller = IQEffectEngineController;

const QList<int> kClassic = {1, 4, 2, 3, 5, 14, 15, 7, 6, 8, 13, 12, 9};
const QList<int> kFilms = {16, 17, 18, 19, 20, 21, 22, 23, 24};

QList<int> allIds()
{
    return QList<int>{0} + kClassic + kFilms;
}

QStringList allCaptions()
{
    return {"Original",
            "Lomo",
            "Vivid",
            "Soft Light",
            "Dark Light",
            "Super Nature",
            "Chill",
            "Psychedelic",
            "Old Photo",
            "Frosted Glass",
            "Painterly",
            "Color Superimpose",
            "Super B/W",
            "Pencil Sketch",
            "Kodak BW 400CN",
            "Kodak Tri-X 400",
            "Kodak T-Max 3200",
            "Fuji Neopan Acros 100",
            "Ilford Pan F Plus 50",
            "Ilford XP2",
            "Ilford Delta 400",
            "Ilford HP5 Plus 400",
            "Ilford HPS 800"};
}

// Lomo first, then Vivid.
const PanelCase kFilters{"Filters", IQToolFilters, "IQEffectFrame", allIds(), allCaptions(), 1, 4};

// Records what each run was handed, and runs it unless told not to.
class EffectSource : public IQEngineDataSource
{
public:
    struct Call
    {
        std::shared_ptr<IQBaseEngineController> controller;
        IQEffectParams effect;
    };

    void run(std::shared_ptr<IQBaseEngineController> controller) override
    {
        Call call{controller, {}};
        if (const auto effects = std::dynamic_pointer_cast<Controller>(controller))
            call.effect = effects->effect();
        calls.push_back(call);
        if (forward)
            IQEngineDataSource::run(std::move(controller));
    }

    std::vector<Call> calls;
    bool forward = true;
};

// A picture handed to the data source as it stands, without the read thread's rounding.
std::shared_ptr<EffectSource> sourceOf(const QImage &picture)
{
    auto source = std::make_shared<EffectSource>();
    source->setImage(QStringLiteral("picture.png"), picture.convertToFormat(QImage::Format_ARGB32), QImage());
    return source;
}

bool sameAsBgr(const QImage &a, const cv::Mat &b, double tolerance = 0)
{
    const cv::Mat m = bgrOf(a);
    return m.size() == b.size() && cv::norm(m, b, cv::NORM_INF) <= tolerance;
}

// Old Photo adds noise from the C library's rand(), another at each call: its previews are
// compared by size only.
double tolerance(int id)
{
    return id == 7 ? 255 : 0;
}

// What a controller of its own gives for the picture: processImage for previews, process
// for runs.
struct Reference
{
    explicit Reference(const IQBGRData &buffer) { controller.setData(&buffer, QImage()); }

    QImage preview(int id, const QImage &input)
    {
        const int value = id == 6 ? 4 : id == 8 ? 1 : 0;
        controller.setEffect({id, value});
        return controller.processImage(input);
    }

    cv::Mat run(const IQEffectParams &params)
    {
        auto dst = controller.source()->clone();
        controller.setEffect(params);
        controller.process(dst.get(), nullptr);
        return cv::Mat(dst->height, dst->width, CV_8UC3, dst->data, size_t(dst->stride)).clone();
    }

    Controller controller;
};

// 120 × 80: previews of 96 × 64.
QImage picture()
{
    return gradientPicture(120, 80);
}

// Two lit cells of the stand-in face network in a dark 640 × 640 picture, where no other
// cell is red or green enough.
QImage pictureWithTwoFaces()
{
    cv::Mat image(640, 640, CV_8UC3);
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(60 + (x + y) / 20), uchar(30 + y / 20), uchar(20 + x / 20));
    }
    standin::paintFaceCell(image, 2, 5, 4);
    standin::paintFaceCell(image, 2, 12, 14);
    return QImage(image.data, image.cols, image.rows, int(image.step), QImage::Format_BGR888).copy();
}

void expectPreviews(PanelRig &rig, const char *when)
{
    Reference reference(*rig.source->originalBgr());
    const QImage input = rig.previewInput();
    for (const int id : allIds()) {
        const QImage preview = rig.preview(id);
        ASSERT_FALSE(preview.isNull()) << when << ", id " << id;
        EXPECT_EQ(preview.size(), input.size()) << when << ", id " << id;
        EXPECT_TRUE(sameAsBgr(preview, bgrOf(reference.preview(id, input)), tolerance(id)))
            << when << ", id " << id;
    }
}

bool hasLabel(QWidget *widget, const QString &text)
{
    for (QLabel *label : widget->findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

TEST(EffectPanel, ThreeGroupsShareOneExclusiveButtonGroup)
{
    IQToolsFrame dock;
    auto *panel = qobject_cast<IQEffectFrame *>(dock.frame(IQToolFilters));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QLatin1String("IQEffectFrame"));
    const auto groups = panel->findChildren<QButtonGroup *>();
    ASSERT_EQ(groups.size(), 1);
    QButtonGroup *group = groups.front();
    EXPECT_TRUE(group->exclusive());
    ASSERT_EQ(group->buttons().size(), 23);
    for (int i = 0; i < 23; ++i) {
        QAbstractButton *button = group->buttons().at(i);
        EXPECT_EQ(group->id(button), allIds()[i]);
        EXPECT_EQ(button->text(), allCaptions()[i]);
        EXPECT_EQ(button->size(), QSize(210, 56));
        EXPECT_TRUE(button->isCheckable());
        EXPECT_FALSE(button->isChecked());
        EXPECT_TRUE(panel->button(allIds()[i])->pixmap().isNull()) << "a preview before an image is attached";
    }

    // Titled groups in order, each holding its buttons.
    const auto boxes = panel->findChildren<QToolBoxWidget *>();
    ASSERT_EQ(boxes.size(), 3);
    const struct
    {
        const char *title;
        QList<int> ids;
    } expected[] = {{"Filters", {0}}, {"Classic", kClassic}, {"Black and White Film", kFilms}};
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(expected[g].title);
        EXPECT_EQ(IQEffectFrame::effectIds(g), expected[g].ids);
        QToolBoxWidget *box = boxes.at(g);
        EXPECT_TRUE(hasLabel(box, QLatin1String(expected[g].title)));
        for (const int id : expected[g].ids)
            EXPECT_TRUE(box->isAncestorOf(panel->button(id))) << id;
    }
    EXPECT_TRUE(IQEffectFrame::effectIds(3).isEmpty());
    EXPECT_TRUE(IQEffectFrame::effectIds(-1).isEmpty());
    EXPECT_EQ(IQEffectFrame::effectName(11), QLatin1String("Comic B/W"));
    EXPECT_TRUE(IQEffectFrame::effectName(10).isEmpty());
    EXPECT_TRUE(IQEffectFrame::effectName(25).isEmpty());
}

TEST(EffectPanel, AttachChecksOriginalAndRendersThePreviewsWithoutARun)
{
    PanelRig rig(kFilters, picture());
    ASSERT_NE(rig.panel, nullptr);
    ASSERT_TRUE(rig.waitForPreviews());
    rig.source->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.watch->began, 0);
    EXPECT_EQ(rig.checkedIds(), QList<int>{0});
    EXPECT_EQ(rig.previewInput().size(), QSize(96, 64));
    expectPreviews(rig, "attached");
    // The looks really differ in their previews.
    EXPECT_FALSE(sameAsBgr(rig.preview(1), bgrOf(rig.preview(0))));
    EXPECT_FALSE(sameAsBgr(rig.preview(16), bgrOf(rig.preview(17))));

    QHistogramWidget expected;
    expected.setImage(rig.source->original());
    EXPECT_EQ(rig.histogramBins(), expected.bins());
}

TEST(EffectPanel, PreviewsOfATransparentPictureCarryItsMask)
{
    // Transparent left quarter, saved and read back as a PNG.
    QImage image = gradientPicture(120, 80).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < 30; ++x)
            image.setPixel(x, y, qRgba(10, 20, 30, 0));
    }
    const QString path = QDir(testutil::outputPath(QString())).filePath(QStringLiteral("transparent_filters.png"));
    ASSERT_TRUE(image.save(path));
    PanelRig rig(kFilters, openFile(path));
    ASSERT_NE(rig.panel, nullptr);
    ASSERT_FALSE(rig.source->mask().isNull());
    ASSERT_TRUE(rig.waitForPreviews());
    const auto alphaAt = [&](int id, QPointF relative) {
        const QImage preview = rig.preview(id);
        return qAlpha(preview.pixel(int(relative.x() * (preview.width() - 1)),
                                    int(relative.y() * (preview.height() - 1))));
    };
    for (const int id : allIds()) {
        EXPECT_EQ(alphaAt(id, {0.05, 0.5}), 0) << id;
        EXPECT_EQ(alphaAt(id, {0.6, 0.5}), 255) << id;
    }
    // Cut to the left half and turned a quarter: the transparent part lies at the top.
    IQImageTransform transform = rig.source->transform();
    transform.crop = QRect(0, 0, 60, 80);
    transform.rotation = 90;
    rig.source->setTransform(transform);
    ASSERT_TRUE(rig.waitForPreviews());
    EXPECT_EQ(rig.preview(0).size(), QSize(96, 72));
    for (const int id : allIds()) {
        EXPECT_EQ(alphaAt(id, {0.5, 0.05}), 0) << id;
        EXPECT_EQ(alphaAt(id, {0.5, 0.9}), 255) << id;
    }
}

TEST(EffectPanel, EachLookRunsFromTheSourceBehindTheWaitingDialog)
{
    PanelRig rig(kFilters, picture());
    ASSERT_NE(rig.panel, nullptr);
    Reference reference(*rig.source->originalBgr());

    rig.watch->arm();
    ASSERT_TRUE(rig.clickAndWait(1));
    ASSERT_TRUE(rig.watch->sawDialog) << "no waiting dialog during the run";
    EXPECT_EQ(rig.watch->seenParent, rig.panel);
    EXPECT_TRUE(rig.watch->seenVisible);
    EXPECT_TRUE(rig.watch->seenFlags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(!rig.watch->seen || rig.watch->seen->isHidden()) << "closed at runFinished";
    ASSERT_EQ(rig.watch->results.size(), 1u);
    EXPECT_EQ(rig.watch->results[0].code, 0);
    EXPECT_TRUE(sameAsBgr(rig.watch->results[0].image, reference.run({1, 0})));
    EXPECT_TRUE(sameAsBgr(rig.page->viewers()->afterImage(), reference.run({1, 0})));
    QHistogramWidget histogram;
    histogram.setImage(rig.watch->results[0].image);
    EXPECT_EQ(rig.histogramBins(), histogram.bins());

    // A film, then a second look: each from the visit's source, not from the last result.
    ASSERT_TRUE(rig.clickAndWait(18));
    EXPECT_TRUE(sameAsBgr(rig.watch->results[1].image, reference.run({18, 0})));
    ASSERT_TRUE(rig.clickAndWait(4));
    EXPECT_TRUE(sameAsBgr(rig.watch->results[2].image, reference.run({4, 0})));

    // The checked button again: nothing.
    QTest::mouseClick(rig.button(4), Qt::LeftButton);
    rig.source->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.watch->began, 3);
    EXPECT_EQ(rig.checkedIds(), QList<int>{4});

    // Original brings the visit's image back.
    ASSERT_TRUE(rig.clickAndWait(0));
    EXPECT_TRUE(sameAsBgr(rig.watch->results[3].image, bgrOf(rig.source->original())));
    EXPECT_TRUE(rig.window.findChildren<QToast *>().isEmpty());
}

TEST(EffectPanel, FrostedGlassAndPainterlyHandTheirValues)
{
    auto source = sourceOf(picture());
    PanelRig rig(kFilters, source);
    ASSERT_NE(rig.panel, nullptr);
    ASSERT_TRUE(rig.waitForPreviews());
    Reference reference(*rig.source->originalBgr());
    const QImage input = rig.previewInput();
    // Their previews take 4 and 1, which look otherwise than the run's values.
    EXPECT_TRUE(sameAsBgr(rig.preview(6), bgrOf(reference.preview(6, input))));
    EXPECT_TRUE(sameAsBgr(rig.preview(8), bgrOf(reference.preview(8, input))));
    reference.controller.setEffect({8, 2});
    EXPECT_FALSE(sameAsBgr(rig.preview(8), bgrOf(reference.controller.processImage(input))));

    ASSERT_TRUE(rig.clickAndWait(6));
    ASSERT_EQ(source->calls.size(), 1u);
    EXPECT_EQ(source->calls[0].effect, (IQEffectParams{6, 20}));
    EXPECT_TRUE(sameAsBgr(rig.watch->results[0].image, reference.run({6, 20})));
    // A look without a value of its own keeps the last one.
    ASSERT_TRUE(rig.clickAndWait(7));
    EXPECT_EQ(source->calls[1].effect, (IQEffectParams{7, 20}));
    // 120 × 80 and no faces: size 2.
    ASSERT_TRUE(rig.clickAndWait(8));
    EXPECT_EQ(source->calls[2].effect, (IQEffectParams{8, 2}));
    EXPECT_TRUE(sameAsBgr(rig.watch->results[2].image, reference.run({8, 2})));
}

// A red block over the network cell (row, col) of stride 32 and its neighbours, wherever
// the stretch to 640 × 640 puts it.
void paintFaceBlock(QImage &image, int row, int col)
{
    const double sx = image.width() / 640.0;
    const double sy = image.height() / 640.0;
    const QRect block(int((col - 1) * 32 * sx), int((row - 1) * 32 * sy), int(3 * 32 * sx) + 1,
                      int(3 * 32 * sy) + 1);
    for (int y = block.top(); y <= block.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = block.left(); x <= block.right(); ++x)
            line[x] = qRgb(255, 0, 0);
    }
}

TEST(EffectPanel, PainterlySizeFollowsTheSourceSizeAndTheFaces)
{
    const struct
    {
        int width, height, plain, withFaces;
    } cases[] = {{199, 5000, 2, 2}, {1000, 999, 4, 2}, {2999, 3000, 10, 6}, {3000, 3000, 18, 12}};
    for (const auto &c : cases) {
        EXPECT_EQ(IQEffectFrame::painterlySize(c.width, c.height, false), c.plain);
        EXPECT_EQ(IQEffectFrame::painterlySize(c.width, c.height, true), c.withFaces);
    }
    // Through the panel, with the image handed to the data source as it is; the runs are
    // only recorded.
    for (const auto &c : cases) {
        for (const bool faces : {false, true}) {
            if (faces && c.width < 200)
                continue;
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (faces ? " with faces" : ""));
            QImage image(c.width, c.height, QImage::Format_ARGB32);
            image.fill(qRgb(90, 110, 70));
            if (faces)
                paintFaceBlock(image, 9, 9);
            auto source = sourceOf(image);
            source->forward = false;
            IQEffectFrame panel;
            panel.attachDataSource(source);
            // The faces are searched for on the job thread.
            source->waitForDone();
            QCoreApplication::sendPostedEvents();
            panel.button(8)->click();
            ASSERT_EQ(source->calls.size(), 1u);
            EXPECT_EQ(source->calls[0].effect.effect, 8);
            const auto controller = std::dynamic_pointer_cast<Controller>(source->calls[0].controller);
            ASSERT_TRUE(controller);
            EXPECT_EQ(controller->faces().empty(), !faces);
            EXPECT_EQ(source->calls[0].effect.value, faces ? c.withFaces : c.plain);
            panel.detachDataSource();
        }
    }
}

// A Painterly click while the faces are searched for waits for them: its run, with the
// size for a picture with faces, starts when the search ends. A click on another look
// meanwhile runs at once and takes its place.
TEST(EffectPanel, PainterlyWaitsForTheFaceSearch)
{
    QImage image(1000, 1000, QImage::Format_ARGB32);
    image.fill(qRgb(90, 110, 70));
    paintFaceBlock(image, 9, 9);
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "Lomo meanwhile" : "Painterly alone");
        auto source = sourceOf(image);
        source->forward = false;
        SearchGate gate(*source);
        IQEffectFrame panel;
        panel.attachDataSource(source);
        ASSERT_TRUE(testutil::waitFor([&] { return !panel.previewsPending(); }, 20000));
        EXPECT_FALSE(panel.button(8)->pixmap().isNull()) << "the previews do not wait";
        panel.button(8)->click();
        EXPECT_TRUE(source->calls.empty());
        if (replaced) {
            panel.button(1)->click();
            ASSERT_EQ(source->calls.size(), 1u);
            EXPECT_EQ(source->calls[0].effect.effect, 1);
        }
        gate.release();
        source->waitForDone();
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(source->calls.size(), 1u);
        EXPECT_EQ(source->calls[0].effect.effect, replaced ? 1 : 8);
        if (!replaced) {
            EXPECT_EQ(source->calls[0].effect.value, IQEffectFrame::painterlySize(1000, 1000, true));
            const auto controller = std::dynamic_pointer_cast<Controller>(source->calls[0].controller);
            ASSERT_TRUE(controller);
            EXPECT_FALSE(controller->faces().empty());
        }
        panel.detachDataSource();
    }
}

TEST(EffectPanel, RotationRedrawsThePreviewsAndKeepsTheFacesOfTheAttach)
{
    auto source = sourceOf(pictureWithTwoFaces());
    PanelRig rig(kFilters, source);
    ASSERT_NE(rig.panel, nullptr);
    ASSERT_TRUE(rig.clickAndWait(1));
    const auto attached = std::dynamic_pointer_cast<Controller>(source->calls.at(0).controller);
    ASSERT_TRUE(attached);
    const auto faces = attached->faces();
    ASSERT_EQ(faces.size(), 2u);

    ASSERT_TRUE(rig.waitForPreviews());
    const QImage before = rig.preview(1);
    rig.page->rotateRight();
    ASSERT_TRUE(rig.waitForPreviews());
    ASSERT_EQ(rig.previewInput().size(), QSize(96, 96));
    expectPreviews(rig, "turned");
    EXPECT_FALSE(sameAsBgr(rig.preview(1), bgrOf(before)));

    ASSERT_TRUE(rig.clickAndWait(4));
    ASSERT_EQ(source->calls.size(), 2u);
    EXPECT_EQ(source->calls[1].controller, source->calls[0].controller) << "a new controller after a turn";
    EXPECT_EQ(attached->faces(), faces);
}

// A rebuild of the previews sets every id on the shared controller; the run waiting
// meanwhile still takes the chosen look and its value.
TEST(EffectPanel, ChosenLookSurvivesAPreviewRebuildWhileTheRunWaits)
{
    PanelRig rig(kFilters, picture());
    ASSERT_NE(rig.panel, nullptr);
    Reference reference(*rig.source->originalBgr());
    {
        // The run cannot start while the page holds the image's lock.
        QMutexLocker locker(&rig.source->mutex());
        QTest::mouseClick(rig.button(8), Qt::LeftButton);
        rig.page->rotateRight();
        EXPECT_EQ(rig.watch->began, 0);
    }
    ASSERT_TRUE(rig.watch->waitForResults(1));
    EXPECT_TRUE(sameAsBgr(rig.watch->results[0].image, turnedRight(reference.run({8, 2}))))
        << "the run did not take Painterly at size 2";
    ASSERT_TRUE(rig.waitForPreviews());
    expectPreviews(rig, "turned while the run waited");
}

// Holds every preview render until opened, so that a test acts while the job runs. A wait
// of 10 s (scaled by the wait scale) gives up and says so.
class RenderGate
{
public:
    // Worker threads.
    void pass()
    {
        QMutexLocker locker(&lock);
        ++entered;
        arrived.wakeAll();
        QDeadlineTimer deadline(testutil::waitBound(10000));
        while (!opened) {
            if (!opening.wait(&lock, deadline)) {
                timedOut = true;
                return;
            }
        }
    }

    void open()
    {
        QMutexLocker locker(&lock);
        opened = true;
        opening.wakeAll();
    }

    bool waitForARender()
    {
        QMutexLocker locker(&lock);
        QDeadlineTimer deadline(testutil::waitBound(10000));
        while (entered == 0) {
            if (!arrived.wait(&lock, deadline))
                return false;
        }
        return true;
    }

    bool hasTimedOut()
    {
        QMutexLocker locker(&lock);
        return timedOut;
    }

private:
    QMutex lock;
    QWaitCondition arrived;
    QWaitCondition opening;
    int entered = 0;
    bool opened = false;
    bool timedOut = false;
};

// The Filters panel with its renders held at a gate.
class GatedEffectFrame : public IQEffectFrame
{
public:
    const std::shared_ptr<RenderGate> gate = std::make_shared<RenderGate>();

protected:
    PreviewRenderer previewRenderer() const override
    {
        const PreviewRenderer render = IQEffectFrame::previewRenderer();
        const std::shared_ptr<RenderGate> held = gate;
        return [render, held](int mode, const QImage &input) {
            held->pass();
            return render(mode, input);
        };
    }
};

// Every job the panels started has ended and what it posted has been delivered.
void settlePreviewJobs()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QImage opaque(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A cropped, turned picture with a transparent band, large enough for the preview input's
// averaged path: the buttons stay empty until the job ends, then each holds the panel's
// controller's render of the preview input with the mask as alpha.
TEST(EffectPanel, PreviewsArriveFromTheJobAsTheControllerRendersThem)
{
    QImage image = gradientPicture(800, 600).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < 150; ++x)
            image.setPixel(x, y, qRgba(10, 20, 30, 0));
    }
    auto source = openImage<EffectSource>(image);
    source->forward = false;
    ASSERT_FALSE(source->mask().isNull());
    IQImageTransform transform = source->transform();
    transform.crop = QRect(40, 30, 700, 540);
    transform.rotation = 270;
    source->setTransform(transform);

    IQEffectFrame panel;
    QSignalSpy shown(&panel, &IQPreviewFrame::previewsShown);
    panel.attachDataSource(source);
    EXPECT_TRUE(panel.previewsPending());
    for (const int id : allIds())
        EXPECT_TRUE(panel.button(id)->pixmap().isNull()) << "drawn in the GUI thread, id " << id;
    ASSERT_TRUE(shown.wait(testutil::waitBound(20000)));
    EXPECT_FALSE(panel.previewsPending());

    const QImage input = IQBaseEngineController::transformedPreview(*source->originalBgr(), QSize(96, 96), transform);
    ASSERT_EQ(input.size(), QSize(74, 96));
    const QImage mask = IQPreviewFrame::previewMask(source->mask(), transform, input.size());
    Reference reference(*source->originalBgr());
    for (const int id : allIds()) {
        QImage expected = reference.preview(id, input);
        expected.setAlphaChannel(mask);
        const QImage actual = opaque(panel.button(id)->pixmap().toImage());
        const QImage wanted = opaque(QPixmap::fromImage(expected).toImage());
        ASSERT_EQ(actual.size(), wanted.size()) << id;
        if (id == 7) {
            EXPECT_TRUE(actual.convertToFormat(QImage::Format_Alpha8) ==
                        wanted.convertToFormat(QImage::Format_Alpha8));
            continue;
        }
        EXPECT_TRUE(actual == wanted) << "id " << id;
    }
    panel.detachDataSource();
    settlePreviewJobs();
    EXPECT_EQ(shown.count(), 1);
}

// Two turns while the attach's renders are held: the buttons end with the last turn's
// previews, whichever job ends last.
TEST(EffectPanel, TurnsWhileThePreviewsRenderEndWithTheLastTurn)
{
    auto source = sourceOf(picture());
    source->forward = false;
    GatedEffectFrame panel;
    panel.attachDataSource(source);
    ASSERT_TRUE(panel.gate->waitForARender());
    IQImageTransform transform = source->transform();
    transform.rotation = 90;
    source->setTransform(transform);
    transform.rotation = 180;
    source->setTransform(transform);
    EXPECT_TRUE(panel.previewsPending());
    panel.gate->open();
    ASSERT_TRUE(testutil::waitFor([&] { return !panel.previewsPending(); }, 20000));
    settlePreviewJobs();
    EXPECT_FALSE(panel.gate->hasTimedOut());

    const QImage input = IQBaseEngineController::transformedPreview(*source->originalBgr(), QSize(96, 96), transform);
    Reference reference(*source->originalBgr());
    for (const int id : allIds()) {
        const QImage preview = panel.button(id)->pixmap().toImage();
        ASSERT_EQ(preview.size(), input.size()) << id;
        EXPECT_TRUE(sameAsBgr(preview, bgrOf(reference.preview(id, input)), tolerance(id))) << "id " << id;
    }
    // Not the unturned picture, which has the same size.
    EXPECT_FALSE(sameAsBgr(panel.button(1)->pixmap().toImage(),
                           bgrOf(reference.preview(1, IQBaseEngineController::transformedPreview(
                                                          *source->originalBgr(), QSize(96, 96), {})))));
    panel.detachDataSource();
}

// A detach or the panel's end while its renders are held waits for none of them; the
// job's end then changes nothing.
TEST(EffectPanel, DetachAndDestructionDuringThePreviewsDoNotWaitForThem)
{
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "detached");
        auto source = sourceOf(picture());
        source->forward = false;
        auto panel = std::make_unique<GatedEffectFrame>();
        const std::shared_ptr<RenderGate> gate = panel->gate;
        panel->attachDataSource(source);
        ASSERT_TRUE(gate->waitForARender());
        if (destroyed) {
            panel.reset();
        } else {
            panel->detachDataSource();
            EXPECT_FALSE(panel->previewsPending());
        }
        EXPECT_FALSE(gate->hasTimedOut()) << "waited for the held renders";
        gate->open();
        settlePreviewJobs();
        if (panel) {
            for (const int id : allIds())
                EXPECT_TRUE(panel->button(id)->pixmap().isNull()) << "a detached panel drew id " << id;
        }
        source->waitForDone();
    }
}

// Opening another picture and choosing Filters again: until that picture's previews arrive
// no button shows one of the previous picture's, and then each shows the new picture's.
TEST(EffectPanel, AnotherPictureNeverShowsThePreviousPicturesPreviews)
{
    EditorRig rig;
    const auto first = openImage(picture());
    rig.page->setDataSource(first);
    rig.choose(IQToolFilters);
    auto *panel = qobject_cast<IQEffectFrame *>(rig.dock->frame(IQToolFilters));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(testutil::waitFor([&] { return !panel->previewsPending(); }, 20000));
    QSet<qint64> earlier;
    for (const int id : allIds()) {
        ASSERT_FALSE(panel->button(id)->pixmap().isNull()) << id;
        earlier.insert(panel->button(id)->pixmap().cacheKey());
    }

    rig.choose(IQToolCrop);
    const auto second = openImage(gradientPicture(80, 120).mirrored(true, false));
    rig.page->setDataSource(second);
    rig.choose(IQToolFilters);
    ASSERT_TRUE(panel->previewsPending());
    for (const int id : allIds()) {
        const QPixmap shown = panel->button(id)->pixmap();
        EXPECT_FALSE(earlier.contains(shown.cacheKey())) << "the previous picture's preview of id " << id;
        const QImage pixels = shown.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x)
                ASSERT_EQ(qAlpha(pixels.pixel(x, y)), 0) << "a preview before the job ended, id " << id;
        }
    }

    ASSERT_TRUE(testutil::waitFor([&] { return !panel->previewsPending(); }, 20000));
    Reference reference(*second->originalBgr());
    const QImage input =
        IQBaseEngineController::transformedPreview(*second->originalBgr(), QSize(96, 96), second->transform());
    for (const int id : allIds()) {
        EXPECT_TRUE(sameAsBgr(panel->button(id)->pixmap().toImage(), bgrOf(reference.preview(id, input)),
                              tolerance(id)))
            << "id " << id;
    }
    settlePreviewJobs();
}

// The threads every controller of the Filters panels below ended in.
struct Endings
{
    QList<QThread *> threads() const
    {
        QMutexLocker locker(&lock);
        return ended;
    }

    mutable QMutex lock;
    QList<QThread *> ended;
};

// A Filters controller that notes the thread it is destroyed in.
class NotedController : public Controller
{
public:
    explicit NotedController(std::shared_ptr<Endings> endings) : endings(std::move(endings)) {}
    ~NotedController() override
    {
        QMutexLocker locker(&endings->lock);
        endings->ended.append(QThread::currentThread());
    }

private:
    const std::shared_ptr<Endings> endings;
};

// The Filters panel with its renders held at a gate and controllers that note their end.
class NotingEffectFrame : public GatedEffectFrame
{
public:
    const std::shared_ptr<Endings> endings = std::make_shared<Endings>();

protected:
    std::shared_ptr<IQBaseEngineController> makeController() override
    {
        return std::make_shared<NotedController>(endings);
    }
};

// A panel's controller is a QObject of the GUI thread, where calls queued to it are
// delivered: it is destroyed there, also when a job drops the last reference to it, the
// data source's job that the dock hands it to when another tool is chosen, or a preview
// job still running when the panel is detached.
TEST(EffectPanel, AControllerAJobDropsEndsInTheGuiThread)
{
    for (const bool byDock : {true, false}) {
        SCOPED_TRACE(byDock ? "released by the dock" : "dropped by a preview job");
        QStringList log;
        NotingEffectFrame *filters = nullptr;
        IQToolsFrame dock([&](int index) -> IQProcessingFrame * {
            if (index != IQToolFilters)
                return new RecordingPanel(index, &log);
            filters = new NotingEffectFrame();
            return filters;
        });
        ASSERT_NE(filters, nullptr);
        const std::shared_ptr<Endings> endings = filters->endings;
        const auto source = openImage(picture());
        dock.setDataSource(source);
        dock.toolButton(IQToolFilters)->click();
        if (byDock) {
            filters->gate->open();
            settlePreviewJobs();
            source->waitForDone();
        } else {
            ASSERT_TRUE(filters->gate->waitForARender());
        }
        dock.toolButton(IQToolAdjust)->click();
        filters->gate->open();
        settlePreviewJobs();
        source->waitForDone();
        ASSERT_TRUE(testutil::waitFor([&] { return !endings->threads().isEmpty(); }, 20000));
        EXPECT_EQ(endings->threads(), QList<QThread *>{QThread::currentThread()});
    }
}

// A look chosen while the previews render runs with its own value, not a preview's.
TEST(EffectPanel, ALookChosenWhileThePreviewsRenderKeepsItsValue)
{
    auto source = sourceOf(picture());
    GatedEffectFrame panel;
    panel.attachDataSource(source);
    RunWatch watch(source.get());
    ASSERT_TRUE(panel.gate->waitForARender());
    Reference reference(*source->originalBgr());

    panel.button(6)->click();
    ASSERT_TRUE(watch.waitForResults(1));
    ASSERT_EQ(source->calls.size(), 1u);
    EXPECT_EQ(source->calls[0].effect, (IQEffectParams{6, 20}));
    EXPECT_TRUE(sameAsBgr(watch.results[0].image, reference.run({6, 20})));
    EXPECT_TRUE(panel.previewsPending());

    panel.gate->open();
    ASSERT_TRUE(testutil::waitFor([&] { return !panel.previewsPending(); }, 20000));
    const QImage input = IQBaseEngineController::transformedPreview(*source->originalBgr(), QSize(96, 96),
                                                                    source->transform());
    EXPECT_TRUE(sameAsBgr(panel.button(6)->pixmap().toImage(), bgrOf(reference.preview(6, input))));
    const auto controller = std::dynamic_pointer_cast<Controller>(source->calls[0].controller);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->effect(), (IQEffectParams{6, 20})) << "the previews changed the panel's controller";
    panel.detachDataSource();
}

TEST(EffectPanel, AnotherToolsResultOnlyRefreshesTheHistogram)
{
    PanelRig rig(kFilters, picture());
    ASSERT_NE(rig.panel, nullptr);
    const QImage other = gradientPicture(60, 40).mirrored(true, false);
    emit rig.source->runFinished(other, 0);
    QCoreApplication::processEvents();
    QHistogramWidget expected;
    expected.setImage(other);
    EXPECT_EQ(rig.histogramBins(), expected.bins());
    EXPECT_EQ(rig.checkedIds(), QList<int>{0});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(rig.window.findChildren<QToast *>().isEmpty());
}

QString toastText(QWidget &window)
{
    for (QToast *toast : window.findChildren<QToast *>()) {
        for (QLabel *label : toast->findChildren<QLabel *>())
            return label->text();
    }
    return QString();
}

// A look that cannot be applied keeps the visit's image, checks Original again and says so.
TEST(EffectPanel, ALookThatCannotBeAppliedKeepsTheImageAndSaysSo)
{
    struct Case
    {
        const char *name;
        QImage picture;
        int id;
        bool withdrawTables;
    };
    const Case cases[] = {{"Lomo on a 2-pixel-wide image", gradientPicture(2, 60), 1, false},
                          {"a film without its tables", picture(), 20, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto source = sourceOf(c.picture);
        PanelRig rig(kFilters, source);
        ASSERT_NE(rig.panel, nullptr);
        // The film previews take the tables too.
        ASSERT_TRUE(rig.waitForPreviews());
        if (c.withdrawTables)
            withdrawFilmTables();
        const auto restore = qScopeGuard([&] {
            if (c.withdrawTables)
                restoreFilmTables();
        });
        ASSERT_TRUE(rig.clickAndWait(c.id));
        ASSERT_EQ(rig.watch->results.size(), 1u);
        EXPECT_EQ(rig.watch->results[0].code, 0);
        EXPECT_TRUE(sameAsBgr(rig.watch->results[0].image, bgrOf(rig.source->original())));
        EXPECT_TRUE(sameAsBgr(rig.page->viewers()->afterImage(), bgrOf(rig.source->original())));
        EXPECT_EQ(rig.checkedIds(), QList<int>{0});
        EXPECT_EQ(rig.panel->chosenMode(), 0);
        EXPECT_EQ(toastText(rig.window), QLatin1String("This filter could not be applied to this image."));
        // The next look runs as usual.
        if (c.withdrawTables) {
            restoreFilmTables();
            ASSERT_TRUE(rig.clickAndWait(c.id));
            EXPECT_FALSE(sameAsBgr(rig.watch->results[1].image, bgrOf(rig.source->original())));
            withdrawFilmTables();
        }
    }
}

TEST(EffectPanel, FilmCaptionsStayEnglishInGerman)
{
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/qm/language_de")));
    QCoreApplication::installTranslator(&german);
    const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&german); });
    IQEffectFrame panel;
    for (int i = 0; i < kFilms.size(); ++i)
        EXPECT_EQ(panel.button(kFilms[i])->text(), allCaptions()[14 + i]);
    EXPECT_EQ(panel.button(1)->text(), QLatin1String("Lomo"));
    EXPECT_EQ(panel.button(9)->text(), QStringLiteral("Bleistiftskizze"));
    EXPECT_TRUE(hasLabel(panel.findChildren<QToolBoxWidget *>().at(2), QStringLiteral("Schwarzweißfilm")));
}

} // namespace
