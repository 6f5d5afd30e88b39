/*
 * Stands in for a face detection and fitting backend in tests, answering from values the test sets
 * instead of analysing the image. Setters store faces, statuses and callbacks under one mutex, and
 * the detectors and fit read them at call time, so a change reaches detectors that already exist.
 * Without a custom fitter, fit returns a synthetic 68-point face, scaled to the given rectangle
 * and turned to its orientation. The kit takes effect while an Installation object lives, and must
 * outlive the detectors it creates, as they call back into it.
 */
#include "scriptedfacekit.h"

#include "fk_geometry.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

class ScriptedDetector : public FaceKitBackend::Detector
{
public:
    ScriptedDetector(int maxFaces, std::function<int(std::vector<FaceKitBackend::Face> &)> run)
        : m_maxFaces(maxFaces), m_run(std::move(run))
    {
    }

    int detect(const IQOffscreenImage &, std::vector<FaceKitBackend::Face> &faces) override
    {
        const int status = m_run(faces);
        // The cut comes after the script has run and whatever its status: five scripted faces with
        // a limit of 2 leave the first two.
        if (int(faces.size()) > m_maxFaces)
            faces.resize(size_t(m_maxFaces));
        return status;
    }

private:
    int m_maxFaces;
    std::function<int(std::vector<FaceKitBackend::Face> &)> m_run;
};

// A mean-looking 68-point face in the unit square of the predictor's box.
std::array<cv::Point2d, 68> unitFace()
{
    std::array<cv::Point2d, 68> d;
    // Runs from (0, 0.3) at i = 0 through the chin (0.5, 1.0) at i = 8 to (1, 0.3) at i = 16; y
    // grows downwards.
    for (int i = 0; i <= 16; ++i) // jaw: the lower half of an ellipse
        d[i] = {0.5 - 0.5 * std::cos(M_PI * i / 16), 0.3 + 0.7 * std::sin(M_PI * i / 16)};
    for (int i = 0; i < 5; ++i) {
        d[17 + i] = {0.12 + 0.07 * i, 0.2 - 0.03 * std::sin(M_PI * i / 4)};
        d[22 + i] = {0.6 + 0.07 * i, 0.2 - 0.03 * std::sin(M_PI * i / 4)};
    }
    for (int i = 0; i < 4; ++i)
        d[27 + i] = {0.5, 0.3 + 0.08 * i};
    for (int i = 0; i < 5; ++i)
        d[31 + i] = {0.42 + 0.04 * i, 0.6 + 0.02 * std::sin(M_PI * i / 4)};
    // Each eye starts at its left corner, crosses the upper lid to the right corner at k = 3 and
    // returns along the lower lid.
    const auto eye = [&](int first, double cx) {
        const double xs[6] = {-0.09, -0.04, 0.03, 0.09, 0.03, -0.04};
        const double ys[6] = {0, -0.03, -0.03, 0, 0.025, 0.025};
        for (int k = 0; k < 6; ++k)
            d[first + k] = {cx + xs[k], 0.33 + ys[k]};
    };
    eye(36, 0.3);
    eye(42, 0.7);
    for (int k = 0; k < 12; ++k) { // outer lips from the left corner, clockwise on screen
        const double a = M_PI + 2 * M_PI * k / 12;
        d[48 + k] = {0.5 + 0.16 * std::cos(a), 0.78 + 0.07 * std::sin(a)};
    }
    for (int k = 0; k < 8; ++k) {
        const double a = M_PI + 2 * M_PI * k / 8;
        d[60 + k] = {0.5 + 0.11 * std::cos(a), 0.78 + 0.025 * std::sin(a)};
    }
    return d;
}

} // namespace

void ScriptedFaceKit::setFaces(std::vector<Face> faces)
{
    QMutexLocker lock(&m_mutex);
    m_faces = std::move(faces);
}

void ScriptedFaceKit::setCreateStatus(int status)
{
    QMutexLocker lock(&m_mutex);
    m_createStatus = status;
}

void ScriptedFaceKit::setDetectStatus(int status)
{
    QMutexLocker lock(&m_mutex);
    m_detectStatus = status;
}

void ScriptedFaceKit::setFitStatus(int status)
{
    QMutexLocker lock(&m_mutex);
    m_fitStatus = status;
}

void ScriptedFaceKit::setFitter(Fitter fitter)
{
    QMutexLocker lock(&m_mutex);
    m_fitter = std::move(fitter);
}

void ScriptedFaceKit::setDetectHook(std::function<void()> hook)
{
    QMutexLocker lock(&m_mutex);
    m_detectHook = std::move(hook);
}

void ScriptedFaceKit::setModelStatus(fk_model_status status)
{
    QMutexLocker lock(&m_mutex);
    m_modelStatus = status;
}

std::vector<std::pair<std::array<int32_t, 4>, int>> ScriptedFaceKit::fitCalls() const
{
    QMutexLocker lock(&m_mutex);
    return m_fitCalls;
}

std::array<fk_point, FK_OUTLINE_POINTS> ScriptedFaceKit::outlineFor(const std::array<int32_t, 4> &rect,
                                                                     int orientation)
{
    // The synthetic face fills the predictor's box (the rectangle shrunk by 1.35) of
    // the upright view; a turn of the rectangle's own square turns it.
    const int code = orientation >= 1 && orientation <= 4 ? orientation : 1;
    const fk::Box box = fk::shrunkBox(rect);
    const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    std::array<cv::Point2d, 68> d = unitFace();
    for (auto &p : d)
        p = {box.left + p.x * box.width(), box.top + p.y * box.height()};
    const auto outline = fk::outlineFrom68(d);
    std::array<fk_point, FK_OUTLINE_POINTS> out;
    for (int i = 0; i < FK_OUTLINE_POINTS; ++i) {
        // Offsets are taken from the box centre so that the turn leaves the centre in place. A
        // chin offset of (0, 10) becomes (10, 0) for code 2, (-10, 0) for code 3 and (0, -10) for
        // code 4.
        const double x = outline[i].x - cx, y = outline[i].y - cy;
        double tx = x, ty = y;
        if (code == 2) { // chin right
            tx = y;
            ty = -x;
        } else if (code == 3) { // chin left
            tx = -y;
            ty = x;
        } else if (code == 4) {
            tx = -x;
            ty = -y;
        }
        out[i] = {int32_t(std::lround(cx + tx)), int32_t(std::lround(cy + ty))};
    }
    return out;
}

std::unique_ptr<FaceKitBackend::Detector> ScriptedFaceKit::createDetector(int, int maxFaces, int *status)
{
    // Counted before the status is looked at, so refused creations count too.
    ++m_creates;
    QMutexLocker lock(&m_mutex);
    *status = m_createStatus;
    if (m_createStatus != FK_OK)
        return nullptr;
    return std::make_unique<ScriptedDetector>(maxFaces, [this](std::vector<Face> &faces) {
        ++m_detects;
        // The hook is copied under the lock but called without it, so it may use the setters,
        // which take the same mutex. Status and faces are read only afterwards, so what the hook
        // sets already shapes this detection.
        std::function<void()> hook;
        {
            QMutexLocker inner(&m_mutex);
            hook = m_detectHook;
        }
        if (hook)
            hook();
        QMutexLocker inner(&m_mutex);
        // A failing status leaves the caller's face list as it was.
        if (m_detectStatus != FK_OK)
            return m_detectStatus;
        faces = m_faces;
        return int(FK_OK);
    });
}

int ScriptedFaceKit::fit(const IQOffscreenImage &, const std::array<int32_t, 4> &rect, int orientation,
                         fk_point points[FK_OUTLINE_POINTS])
{
    // The fitter gets a zero-based call number; fits that fail by status use up a number as well.
    const int call = m_fits++;
    Fitter fitter;
    {
        QMutexLocker lock(&m_mutex);
        // Recorded ahead of the status check, so fitCalls also lists failed fits.
        m_fitCalls.emplace_back(rect, orientation);
        if (m_fitStatus != FK_OK)
            return m_fitStatus;
        fitter = m_fitter;
    }
    // Runs outside the lock; a custom fitter fills the points itself and its return value becomes
    // the status.
    if (fitter)
        return fitter(call, rect, orientation, points);
    const auto outline = outlineFor(rect, orientation);
    std::copy(outline.begin(), outline.end(), points);
    return FK_OK;
}

fk_model_status ScriptedFaceKit::modelStatus()
{
    QMutexLocker lock(&m_mutex);
    return m_modelStatus;
}

fk_model_status ScriptedFaceKit::loadModel()
{
    return modelStatus();
}

ScriptedFaceKit::Installation::Installation(std::shared_ptr<ScriptedFaceKit> kit) : m_kit(std::move(kit))
{
    FaceKitBackend::setCurrent(m_kit);
}

ScriptedFaceKit::Installation::~Installation()
{
    // Leaves no backend set, rather than bringing back one that was current before.
    FaceKitBackend::setCurrent(nullptr);
}

ScriptedFaceKit::Installation ScriptedFaceKit::install()
{
    return Installation(std::make_shared<ScriptedFaceKit>());
}
