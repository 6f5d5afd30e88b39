#pragma once

// Shared pieces of the tests of the preview-button panels (AI Retouch, AI Cartoonization,
// AI Style Transfer): the three panels as a table, an editor page with the panel chosen,
// and a watch on the runs that sees the waiting dialog from inside its own event loop.
#include "editorpagefixture.h"
#include "iqpreviewframe.h"
#include "pixmaptextbutton.h"
#include "qhistogramwidget.h"
#include "qwaitingdialog.h"
#include "testutil.h"

#include <QApplication>
#include <QButtonGroup>
#include <QSemaphore>
#include <QTimer>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <vector>

namespace editortest {

struct PanelCase
{
    const char *name;
    int tool;
    const char *className;
    QList<int> ids;       // button order
    QStringList captions; // in button order
    int firstMode;        // two modes run one after the other; firstMode is not the
    int secondMode;       // last id, so a rebuild's last mode shows
};

inline const std::vector<PanelCase> &panelCases()
{
    static const std::vector<PanelCase> cases{
        {"AIRetouch",
         IQToolAIRetouch,
         "IQAIFrame",
         {0, 1, 3, 2},
         {"Original", "Lowlight Recovery", "Noise Reduction", "Haze Removal"},
         1,
         2},
        {"Cartoon", IQToolCartoon, "IQCartoonFrame", {0, 2, 1}, {"Original", "Classic", "Portrait"}, 1, 2},
        {"StyleTransfer",
         IQToolStyleTransfer,
         "IQStyleFrame",
         {0, 3, 4, 5, 6, 8, 7},
         {"Original", "Candy", "Mosaic", "Pointillism", "Neon Light", "Starry Night", "Udine"},
         3,
         6},
    };
    return cases;
}

inline void PrintTo(const PanelCase &c, std::ostream *os)
{
    *os << c.name;
}

inline std::string panelCaseName(const ::testing::TestParamInfo<PanelCase> &info)
{
    return info.param.name;
}

inline cv::Mat bgrOf(const QImage &image)
{
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    return cv::Mat(bgr.height(), bgr.width(), CV_8UC3, const_cast<uchar *>(bgr.constBits()),
                   size_t(bgr.bytesPerLine()))
        .clone();
}

inline cv::Mat turnedRight(const cv::Mat &bgr)
{
    cv::Mat out;
    cv::rotate(bgr, out, cv::ROTATE_90_CLOCKWISE);
    return out;
}

// A smooth picture whose three channels run in different directions: resizing keeps it,
// and a swap of channels, a turn or a mirror changes it.
inline QImage gradientPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(200 - (4 * x + 3 * y) / 10, 90 + (x + 3 * y) / 10, 40 + (5 * x + 2 * y) / 10);
    }
    return image;
}

// What a run delivered, in the GUI thread.
struct RunResult
{
    QImage image;
    int code;
};

// Records every run's result, and, while armed, holds the run just after runBegan until
// the GUI thread, inside the waiting dialog's event loop, has looked at the modal widget.
// Made after the panel connected to the image, so that runBegan reaches the panel first.
class RunWatch : public QObject
{
public:
    explicit RunWatch(IQEngineDataSource *source)
    {
        connect(source, &IQEngineDataSource::runBegan, this, &RunWatch::holdRun, Qt::DirectConnection);
        connect(source, &IQEngineDataSource::runFinished, this, [this](QImage image, int code) {
            results.push_back({image, code});
        });
        probe.setInterval(2);
        connect(&probe, &QTimer::timeout, this, [this] {
            if (auto *dialog = qobject_cast<QWaitingDialog *>(QApplication::activeModalWidget())) {
                seen = dialog;
                sawDialog = true;
                seenParent = dialog->parentWidget();
                seenFlags = dialog->windowFlags();
                seenVisible = dialog->isVisible();
                probe.stop();
                gate.release();
            }
        });
    }

    // The next run waits for the probe (at most 10 s).
    void arm()
    {
        seen = nullptr;
        sawDialog = false;
        armed = true;
        probe.start();
    }

    // Runs the event loop until count results have arrived and no dialog is open.
    bool waitForResults(size_t count)
    {
        return testutil::waitFor(
            [&] { return results.size() >= count && !QApplication::activeModalWidget(); }, 20000);
    }

    std::vector<RunResult> results;
    std::atomic<int> began{0};
    // The dialog seen during the held run; null again once it is deleted.
    QPointer<QWaitingDialog> seen;
    bool sawDialog = false;
    QWidget *seenParent = nullptr;
    Qt::WindowFlags seenFlags;
    bool seenVisible = false;

private:
    // Pool thread.
    void holdRun()
    {
        ++began;
        if (armed.exchange(false))
            gate.tryAcquire(1, testutil::waitBound(10000));
    }

    QTimer probe;
    QSemaphore gate;
    std::atomic<bool> armed{false};
};

// The editor page and its dock in a shown window with a picture opened and the panel of
// the case chosen.
struct PanelRig : EditorRig
{
    PanelRig(const PanelCase &c, const QImage &picture) : PanelRig(c, openImage(picture)) {}

    PanelRig(const PanelCase &c, std::shared_ptr<IQEngineDataSource> opened) : source(std::move(opened))
    {
        page->setDataSource(source);
        choose(c.tool);
        // After the panel's connections: the panel hears of a run before the watch holds it.
        watch = std::make_unique<RunWatch>(source.get());
        panel = qobject_cast<IQPreviewFrame *>(dock->frame(c.tool));
        EXPECT_NE(panel, nullptr);
        if (panel)
            group = panel->findChild<QButtonGroup *>();
    }

    ~PanelRig() { source->waitForDone(); }

    PixmapTextButton *button(int id) const { return panel->button(id); }
    QImage preview(int id) const { return button(id)->pixmap().toImage(); }
    // Runs the event loop until the buttons show the previews of the last request.
    bool waitForPreviews() const
    {
        return testutil::waitFor([this] { return !panel->previewsPending(); }, 20000);
    }
    QList<int> checkedIds() const
    {
        QList<int> ids;
        for (QAbstractButton *b : group->buttons()) {
            if (b->isChecked())
                ids.append(group->id(b));
        }
        return ids;
    }
    QList<double> histogramBins() const { return panel->findChild<QHistogramWidget *>()->bins(); }
    // A real click on the button of id, then the event loop until its run has ended.
    bool clickAndWait(int id)
    {
        const size_t before = watch->results.size();
        QTest::mouseClick(button(id), Qt::LeftButton);
        return watch->waitForResults(before + 1);
    }
    // The preview input for the current transform: the image as attached, cut, turned and
    // fitted into 96 × 96.
    QImage previewInput() const
    {
        return IQBaseEngineController::transformedPreview(*source->originalBgr(), QSize(96, 96),
                                                          source->transform());
    }

    std::shared_ptr<IQEngineDataSource> source;
    std::unique_ptr<RunWatch> watch;
    IQPreviewFrame *panel = nullptr;
    QButtonGroup *group = nullptr;
};

} // namespace editortest
