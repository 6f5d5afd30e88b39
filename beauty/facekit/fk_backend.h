#pragma once

// The face kit's working part behind the fk_ functions: detection and fitting. The
// process uses the dlib backend unless a test installs another (ScriptedFaceKit).
// C++ only; the fk_ functions catch everything a backend throws.

#include "fk_outline.h"
#include "iqoffscreenimage.h"

#include <array>
#include <memory>
#include <vector>

class FaceKitBackend
{
public:
    struct Face
    {
        std::array<int32_t, 4> rect; // left, top, right, bottom; right and bottom exclusive
        int32_t orientation;         // 1 to 4
        double score;
    };

    // One detector session (fk_detect_create to fk_detect_destroy); used by one thread
    // at a time.
    class Detector
    {
    public:
        virtual ~Detector() = default;
        // image: a checked record of even width and height. Faces best first, at most
        // maxFaces. Returns FK_OK or a negative status.
        virtual int detect(const IQOffscreenImage &image, std::vector<Face> &faces) = 0;
    };

    virtual ~FaceKitBackend() = default;

    // Returns null with *status set when no detector can be made.
    virtual std::unique_ptr<Detector> createDetector(int orientationMode, int maxFaces, int *status) = 0;
    // image: a checked record; rect as the detector gives it; orientation 1 to 4.
    // Writes all 95 points on success; may leave them unspecified on failure.
    virtual int fit(const IQOffscreenImage &image, const std::array<int32_t, 4> &rect, int orientation,
                    fk_point points[FK_OUTLINE_POINTS]) = 0;
    virtual fk_model_status modelStatus() = 0;
    virtual fk_model_status loadModel() = 0;
    // Starts loadModel on a thread of its own and returns at once; nothing by default.
    virtual void preloadModel() {}

    // The backend in use; never null.
    static std::shared_ptr<FaceKitBackend> current();
    // Installs a backend for the whole process; null restores the dlib backend.
    static void setCurrent(std::shared_ptr<FaceKitBackend> backend);
};

// The dlib backend (one per process).
std::shared_ptr<FaceKitBackend> dlibFaceKit();

// Tests only: forgets the loaded landmark model and its warning, so that the next
// fit loads again from fk_landmark_model_path().
void resetDlibLandmarkModel();

// Tests only: from now on each search asks for a worker thread for every task it has,
// whatever the machine's cores, starts at most this many, and starting another throws
// std::bad_alloc, as when memory runs out; negative: no fault (threads by the cores).
void setDlibThreadStartFault(int started);
// Tests only: how many thread starts the fault has refused so far.
int dlibThreadStartFaults();
