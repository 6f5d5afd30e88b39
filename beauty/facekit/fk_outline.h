#pragma once

// Face kit outline fitting and feature lock.
//
// A fit takes a face rectangle as the detector gives it (the face grown by 1.35) and
// an orientation code 1 to 4, and writes the 95 points of fk_outline (order in
// fk_records.h) in image pixels. It runs a 68-point landmark predictor on the luma
// around the face, turned upright, and converts its points (d0 to d67) by this table:
//   contour 0 to 18      along d0 to d16 at position 16 j / 18 (0, 9, 18 = d0, d8, d16)
//   eyebrow 19 to 24     along d17 to d21 (19 = d17, 24 = d21); 25 to 28 back along the
//                        same curve, moved towards the eyes by 0.09 of the distance of
//                        the eye centres
//   eyebrow 29 to 38     likewise along d22 to d26
//   eyes 39 to 62        39, 41, 43, 45, 47, 49 = d36 to d41; 51, 53, 55, 57, 59, 61 =
//                        d42 to d47; the points between are taken halfway along the
//                        closed curve of each eye
//   nose 63 to 74        67 = d31, 70 = d35, 68 and 69 along d31 to d35; 63 to 66 and
//                        71 to 74 beside the bridge d27 to d30, on its left and right
//   lips 75 to 94        75 to 86 = d48 to d59, 87 to 94 = d60 to d67
// Positions "along" a curve interpolate with Catmull-Rom splines through its points.
// Points are rounded to whole pixels. A turned face gets the points of its upright
// view turned with it: point 75 stays the corner that is left in the upright view.
//
// The landmark model is a dlib shape-predictor file, read at the first fit from
// fk_landmark_model_path() and shared by every caller for the life of the process
// (about 70 MB). When it is missing or unreadable one warning goes to standard error,
// every fit fails with FK_ERR_NO_MODEL and detection still works.

#include "fk_records.h"
#include "fk_status.h"
#include "iqoffscreenimage.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The engine's fitting state: opaque to the engine, set up by fk_fit_state_init.
typedef struct fk_fit_state
{
    int32_t lastOrientation; // -1 before the first fit
    int32_t fits;            // fits made with this state
    int32_t reserved[6];
} fk_fit_state;

// Per-engine model state, made by the first fit and released by fk_outline_model_free.
typedef struct fk_model_state fk_model_state;

void fk_fit_state_init(fk_fit_state *state);

// Fits one face (faceCount must be 1). rect: left, top, right, bottom, right and
// bottom exclusive. scratch may be null. All 95 points of outline are always
// written: the fitted points with count 95 on success, zeros on failure (count 95
// for a code 1 to 4, else 0). Failures: FK_ERR_NO_MODEL, FK_ERR_FACE_TOO_SMALL,
// FK_ERR_FACE_OUTSIDE, FK_ERR_ORIENTATION, FK_ERR_FORMAT, FK_ERR_ARGUMENT,
// FK_ERR_INTERNAL. tracking (0x10000) is accepted and unused. Thread-safe with its
// own state and model state.
int fk_outline_fit(fk_fit_state *state, const IQOffscreenImage *image, const int32_t rect[4],
                   int32_t orientation, int32_t faceCount, fk_model_state **model, fk_outline *scratch,
                   fk_outline *outline, uint32_t tracking);

// Releases *model and sets it to null; null and *model null are accepted.
void fk_outline_model_free(void *memory, fk_model_state **model);

// The kit's shared outline model as the engine hands it on: an opaque address that
// stays valid for the life of the process and the byte size of the model file (0
// when it is missing). Reads no file beyond its size.
void fk_outline_model_builtin(const void **model, uint32_t *size);

typedef enum fk_model_status
{
    FK_MODEL_NOT_LOADED = 0, // no fit has needed it yet
    FK_MODEL_READY = 1,
    FK_MODEL_MISSING = 2, // no file at the path
    FK_MODEL_DAMAGED = 3  // the file could not be read as a 68-point model
} fk_model_status;

// Where the landmark model is read from: the variable GLOSSMERE_LANDMARK_MODEL when
// set, else the path given to fk_landmark_model_set_path, else
// "/usr/share/dlib/shape_predictor_68_face_landmarks.dat" (Debian's libdlib-data).
// The returned text stays valid until the next call of either function.
const char *fk_landmark_model_path(void);
// null or "" restores the default; takes effect at the next load.
void fk_landmark_model_set_path(const char *path);
fk_model_status fk_landmark_model_status(void);
// Loads the model now unless it was tried already; returns the status.
fk_model_status fk_landmark_model_load(void);
// Starts loading the model on a thread of its own unless it was tried already, and
// returns at once; a fit or load meanwhile waits for it. For start-up, so that the
// first fit does not pay for the load.
void fk_landmark_model_preload(void);

// Byte offsets of the enable arrays of the engine's per-face parameter record that
// the lock may write.
enum
{
    FK_SLOT_BLEMISH = 0,
    FK_SLOT_EYE_AREA = 32,
    FK_SLOT_EYE_CIRCLES = 68,
    FK_SLOT_MOUTH_AREA = 104,
    FK_SLOT_368 = 368,
    FK_SLOT_EYE_COLOR = 472,
    FK_SLOT_LENS = 520,
    FK_SLOT_EYE_SHADOW = 664,
    FK_SLOT_EYELINE = 792,
    FK_SLOT_EYELINE2 = 840,
    FK_SLOT_EYELASH = 880,
    FK_SLOT_EYELASH2 = 928,
    FK_SLOT_BLUSH = 1016,
    FK_SLOT_LIPSTICK = 1096,
    FK_SLOT_ENHANCE5 = 1248,
    FK_SLOT_ENHANCE2 = 1284,
    FK_SLOT_ENHANCE3 = 1320,
    FK_SLOT_ENHANCE4 = 1356,
    FK_SLOT_ENHANCE1 = 1392,
    FK_PARAMS_SIZE = 1432
};

// Locks the outline-bound features of face (0 to 31) in its state record (the
// 1432-byte per-face parameter record; only byte face of the enable arrays above is
// written). A face marked in noOutline (bit 2 of the 4-bit group at bit 4 * (face
// mod 8)) or whose outline count is 0 gets state 3 for blemish removal, eye-area and
// mouth-area smoothing, eye-circle removal, slot 368, the makeup features and the
// enhancements; an outline count other than 95, 16 and 4 gets state 4 for them.
// Shine removal, softening, whitening, skin tint, skin filter and the second skin
// tone are never locked. outlines: the engine's 32 outlines.
int fk_feature_lock(const fk_outline *outlines, uint32_t noOutline, uint8_t *stateRecord, int face);

#ifdef __cplusplus
}
#endif
