#pragma once

#include "fk_backend.h"

#include <QMutex>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// A face kit for tests: detection returns the scripted faces (or fails), fits return
// a plausible outline inside the rectangle turned by the code (or a scripted one, or
// fail), and every call is counted. install() makes it the process's kit until the
// returned guard is destroyed.
class ScriptedFaceKit : public FaceKitBackend
{
public:
    using Fitter = std::function<int(int call, const std::array<int32_t, 4> &rect, int orientation,
                                     fk_point points[FK_OUTLINE_POINTS])>;

    // Set before use; read under the kit's lock.
    void setFaces(std::vector<Face> faces);
    void setCreateStatus(int status); // non-zero: fk_detect_create fails with it
    void setDetectStatus(int status); // non-zero: fk_detect_faces fails with it
    void setFitStatus(int status);    // non-zero: every fit fails with it
    void setFitter(Fitter fitter);    // replaces the default outline
    void setModelStatus(fk_model_status status);
    // Called at the start of every detection, outside the kit's lock (to hold it there).
    void setDetectHook(std::function<void()> hook);

    int creates() const { return m_creates; }
    int detects() const { return m_detects; }
    int fits() const { return m_fits; }
    // Rectangles and codes of the fits so far.
    std::vector<std::pair<std::array<int32_t, 4>, int>> fitCalls() const;

    // The default outline: a synthetic upright face filling rect, turned by the code.
    static std::array<fk_point, FK_OUTLINE_POINTS> outlineFor(const std::array<int32_t, 4> &rect,
                                                               int orientation);

    std::unique_ptr<Detector> createDetector(int orientationMode, int maxFaces, int *status) override;
    int fit(const IQOffscreenImage &image, const std::array<int32_t, 4> &rect, int orientation,
            fk_point points[FK_OUTLINE_POINTS]) override;
    fk_model_status modelStatus() override;
    fk_model_status loadModel() override;

    class Installation
    {
    public:
        explicit Installation(std::shared_ptr<ScriptedFaceKit> kit);
        ~Installation();
        Installation(const Installation &) = delete;
        Installation &operator=(const Installation &) = delete;
        ScriptedFaceKit *operator->() const { return m_kit.get(); }
        ScriptedFaceKit &kit() const { return *m_kit; }

    private:
        std::shared_ptr<ScriptedFaceKit> m_kit;
    };
    static Installation install();

private:
    mutable QMutex m_mutex;
    std::vector<Face> m_faces;
    int m_createStatus = FK_OK;
    int m_detectStatus = FK_OK;
    int m_fitStatus = FK_OK;
    Fitter m_fitter;
    std::function<void()> m_detectHook;
    fk_model_status m_modelStatus = FK_MODEL_READY;
    std::vector<std::pair<std::array<int32_t, 4>, int>> m_fitCalls;
    std::atomic<int> m_creates{0};
    std::atomic<int> m_detects{0};
    std::atomic<int> m_fits{0};
};
