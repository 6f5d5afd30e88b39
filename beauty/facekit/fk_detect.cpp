/*
 * Carries the C detector calls over to the backend in use and turns its exceptions into status
 * codes, so none reaches the caller. A detector keeps the session made at creation; each search
 * checks the image, runs that session and copies the faces into the caller's arrays.
 */
#include "fk_detect.h"

#include "fk_backend.h"
#include "fk_geometry.h"

#include <algorithm>
#include <new>

struct fk_detector
{
    // Shared ownership keeps this backend alive if another is installed meanwhile. Declared before
    // session, it is destroyed after it.
    std::shared_ptr<FaceKitBackend> backend;
    std::unique_ptr<FaceKitBackend::Detector> session;
    int maxFaces = FK_MAX_FACES;
};

int fk_detect_create(void *, fk_detector **out, int orientationMode, int, int maxFaces)
{
    if (!out)
        return FK_ERR_ARGUMENT;
    try {
        auto detector = std::make_unique<fk_detector>();
        detector->backend = FaceKitBackend::current();
        // Kept within the caller's array room: 0 becomes 1, and 100 becomes FK_MAX_FACES.
        detector->maxFaces = std::clamp(maxFaces, 1, int(FK_MAX_FACES));
        int status = FK_OK;
        detector->session = detector->backend->createDetector(orientationMode, detector->maxFaces, &status);
        // A missing session with status still FK_OK must not look like success.
        if (!detector->session)
            return status != FK_OK ? status : FK_ERR_NO_MODEL;
        *out = detector.release();
        return FK_OK;
    } catch (const std::bad_alloc &) {
        return FK_ERR_MEMORY;
    } catch (...) {
        return FK_ERR_NO_MODEL;
    }
}

int fk_detect_faces(void *, fk_detector *detector, const IQOffscreenImage *image, int, fk_detect_result *result,
                    void *, int, int, int)
{
    if (!detector || !result || !result->rects || !result->orientations)
        return FK_ERR_ARGUMENT;
    // Cleared before anything can fail, so an error past this point leaves no stale count.
    result->count = 0;
    IQOffscreenImage checked;
    int status = FK_OK;
    if (!fk::checkedImage(image, checked, status)) {
        // A picture with a side under 2 pixels cannot be searched and holds no face.
        const bool tooSmall = image && image->plane[0] && image->width >= 1 && image->height >= 1 &&
                              (image->width < 2 || image->height < 2);
        return tooSmall ? FK_OK : status;
    }
    try {
        std::vector<FaceKitBackend::Face> faces;
        status = detector->session->detect(checked, faces);
        if (status != FK_OK)
            return status;
        // Limits the copy even if the backend returns more faces than asked for.
        const int count = std::min(int(faces.size()), detector->maxFaces);
        for (int i = 0; i < count; ++i) {
            std::copy(faces[i].rect.begin(), faces[i].rect.end(), result->rects[i]);
            result->orientations[i] = faces[i].orientation;
        }
        result->count = count;
        return FK_OK;
    } catch (const std::bad_alloc &) {
        return FK_ERR_MEMORY;
    } catch (...) {
        return FK_ERR_INTERNAL;
    }
}

void fk_detect_destroy(void *, fk_detector *detector)
{
    delete detector;
}
