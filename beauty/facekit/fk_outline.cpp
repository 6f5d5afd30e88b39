/*
 * Puts a C interface over a replaceable face backend and turns fit results into outlines and
 * per-face feature locks. The installed backend and the configured model path are shared by the
 * whole process and guarded by one mutex. The first fit that gets past its checks binds the
 * backend of that moment to the caller's model handle; later fits with that handle keep using it,
 * even after setCurrent, until fk_outline_model_free.
 */
#include "fk_outline.h"

#include "fk_backend.h"
#include "fk_geometry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

const char kDefaultModel[] = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

// A local static is built on first use, so this also works when called during another file's
// static initialisation.
std::mutex &kitMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<FaceKitBackend> &installed()
{
    static std::shared_ptr<FaceKitBackend> backend;
    return backend;
}

std::string &configuredPath()
{
    static std::string path;
    return path;
}

// The address handed out as the shared outline model.
const char kModelHandle = 0;

} // namespace

// Shares ownership, so a backend that has been replaced lives on while a handle still uses it.
struct fk_model_state
{
    std::shared_ptr<FaceKitBackend> backend;
};

std::shared_ptr<FaceKitBackend> FaceKitBackend::current()
{
    std::lock_guard<std::mutex> lock(kitMutex());
    // Installing null brings the default back. dlibFaceKit() runs with the lock held, so it must
    // not call anything that takes kitMutex, which is not recursive.
    return installed() ? installed() : dlibFaceKit();
}

void FaceKitBackend::setCurrent(std::shared_ptr<FaceKitBackend> backend)
{
    std::lock_guard<std::mutex> lock(kitMutex());
    installed() = std::move(backend);
}

extern "C" {

void fk_fit_state_init(fk_fit_state *state)
{
    if (!state)
        return;
    std::memset(state, 0, sizeof(*state));
    // -1 is none of the codes 1 to 4, so it cannot be mistaken for an earlier fit.
    state->lastOrientation = -1;
}

// The count follows from the orientation alone: with code 1 to 4, a failed fit still leaves 95
// points, all zero. Callers must check the return value, not the count.
int fk_outline_fit(fk_fit_state *state, const IQOffscreenImage *image, const int32_t rect[4], int32_t orientation,
                   int32_t faceCount, fk_model_state **model, fk_outline *scratch, fk_outline *outline, uint32_t)
{
    if (!outline)
        return FK_ERR_ARGUMENT;
    std::memset(outline->points, 0, sizeof(outline->points));
    outline->count = orientation >= 1 && orientation <= 4 ? FK_OUTLINE_POINTS : 0;
    if (scratch)
        std::memset(scratch, 0, sizeof(*scratch));
    if (!image || !rect || !model || faceCount != 1)
        return FK_ERR_ARGUMENT;
    if (outline->count == 0)
        return FK_ERR_ORIENTATION;
    IQOffscreenImage checked;
    int status = FK_OK;
    if (!fk::checkedImage(image, checked, status))
        return status;
    try {
        if (!*model)
            *model = new fk_model_state{FaceKitBackend::current()};
        // Counted before the backend runs, so failed fits are included.
        if (state) {
            state->lastOrientation = orientation;
            ++state->fits;
        }
        // The backend writes to a local array, so points from a fit that fails midway never reach
        // the caller.
        fk_point points[FK_OUTLINE_POINTS] = {};
        status = (*model)->backend->fit(checked, {rect[0], rect[1], rect[2], rect[3]}, orientation, points);
        if (status == FK_OK)
            std::memcpy(outline->points, points, sizeof(points));
        return status;
    } catch (const std::bad_alloc &) {
        return FK_ERR_MEMORY;
    } catch (...) {
        return FK_ERR_INTERNAL;
    }
}

void fk_outline_model_free(void *, fk_model_state **model)
{
    if (!model)
        return;
    // Clearing the pointer makes a second call do nothing and lets the next fit bind the current
    // backend.
    delete *model;
    *model = nullptr;
}

// The address is only a non-null token. The size is that of the model file, or 0 if it cannot be
// found, so never read that many bytes from the address.
void fk_outline_model_builtin(const void **model, uint32_t *size)
{
    if (model)
        *model = &kModelHandle;
    if (size) {
        struct stat info;
        *size = ::stat(fk_landmark_model_path(), &info) == 0 ? uint32_t(info.st_size) : 0;
    }
}

// A non-empty environment variable wins, then the configured path, then the default. The thread's
// own string keeps the result valid after the lock is released, until the same thread calls again.
const char *fk_landmark_model_path(void)
{
    thread_local std::string path;
    const char *variable = std::getenv("GLOSSMERE_LANDMARK_MODEL");
    if (variable && *variable) {
        path = variable;
    } else {
        std::lock_guard<std::mutex> lock(kitMutex());
        path = configuredPath().empty() ? std::string(kDefaultModel) : configuredPath();
    }
    return path.c_str();
}

void fk_landmark_model_set_path(const char *path)
{
    std::lock_guard<std::mutex> lock(kitMutex());
    configuredPath() = path ? path : "";
}

fk_model_status fk_landmark_model_status(void)
{
    try {
        return FaceKitBackend::current()->modelStatus();
    } catch (...) {
        return FK_MODEL_DAMAGED;
    }
}

fk_model_status fk_landmark_model_load(void)
{
    try {
        return FaceKitBackend::current()->loadModel();
    } catch (...) {
        return FK_MODEL_DAMAGED;
    }
}

void fk_landmark_model_preload(void)
{
    try {
        FaceKitBackend::current()->preloadModel();
    } catch (...) {
        // The first fit loads it then.
    }
}

int fk_feature_lock(const fk_outline *outlines, uint32_t noOutline, uint8_t *stateRecord, int face)
{
    if (!outlines || !stateRecord || face < 0 || face >= FK_MAX_FACES)
        return FK_ERR_ARGUMENT;
    static const int kLocked[] = {
        FK_SLOT_BLEMISH,    FK_SLOT_EYE_AREA, FK_SLOT_EYE_CIRCLES, FK_SLOT_MOUTH_AREA, FK_SLOT_368,
        FK_SLOT_EYE_COLOR,  FK_SLOT_LENS,     FK_SLOT_EYE_SHADOW,  FK_SLOT_EYELINE,    FK_SLOT_EYELINE2,
        FK_SLOT_EYELASH,    FK_SLOT_EYELASH2, FK_SLOT_BLUSH,       FK_SLOT_LIPSTICK,   FK_SLOT_ENHANCE5,
        FK_SLOT_ENHANCE2,   FK_SLOT_ENHANCE3, FK_SLOT_ENHANCE4,    FK_SLOT_ENHANCE1,
    };
    const int count = outlines[face].count;
    // Each face has four bits, of which the third is tested: face 1 shifts by 4 and so reads bit
    // 6. The modulo keeps the shift at 28 or less.
    const bool marked = (noOutline >> (4 * (face % 8))) & 4u;
    uint8_t state = 0;
    if (marked || count == 0)
        state = 3;
    else if (count != FK_OUTLINE_POINTS && count != 16 && count != 4)
        state = 4;
    // State 0 writes nothing, so locks from an earlier call stay until the caller clears the
    // record.
    if (state != 0) {
        for (const int slot : kLocked)
            stateRecord[slot + face] = state;
    }
    return FK_OK;
}

} // extern "C"
