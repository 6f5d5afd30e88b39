#pragma once

// Face kit makeup contexts and kit-side features. A makeup context keeps what the
// engine hands it for one face (image descriptor, option, model, outline, mouth key
// points, mode, face information and face mask) and draws nothing: no makeup look or
// kit-side feature is ever switched on in this program, so the renderers below
// return FK_OK and leave the image unchanged. Copies are kept of everything but the
// pixel and mask data, which the caller keeps alive while it uses the context.

#include "fk_records.h"
#include "fk_status.h"
#include "iqoffscreenimage.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fk_makeup fk_makeup;

// Face mask descriptor: format 17 (one 8-bit plane).
typedef struct fk_mask_desc
{
    int32_t format;
    int32_t width;
    int32_t height;
    uint8_t *data;
    int32_t pitch;
} fk_mask_desc;

int fk_makeup_create(void *memory, fk_makeup **out);
// image: the kit-coded descriptor (format codes 0x23 and up).
int fk_makeup_set_image(fk_makeup *ctx, const IQOffscreenImage *image);
int fk_makeup_set_option(fk_makeup *ctx, uint32_t flags);
int fk_makeup_load_model(fk_makeup *ctx, const void *model, uint32_t size);
int fk_makeup_set_outline(fk_makeup *ctx, const fk_point *points, int32_t count);
// outer and inner: the outer-lip and inner-lip key-point groups; layout 2.
int fk_makeup_set_mouth_points(fk_makeup *ctx, const fb_keypoint_group *outer,
                               const fb_keypoint_group *inner, int32_t layout);
int fk_makeup_set_mode(fk_makeup *ctx, int32_t mode);
// entry: 24 bytes of face information.
int fk_makeup_set_face_info(fk_makeup *ctx, const void *entry);
int fk_makeup_set_face_mask(fk_makeup *ctx, const fk_mask_desc *mask);
// Null is accepted.
void fk_makeup_destroy(void *memory, fk_makeup *ctx);

// What a context holds, for the engine's tests.
typedef struct fk_makeup_info
{
    int32_t imageFormat;
    int32_t imageWidth;
    int32_t imageHeight;
    uint32_t option;
    const void *model;
    uint32_t modelSize;
    int32_t outlineCount;
    fk_point firstPoint;
    int32_t outerLipCount;
    int32_t innerLipCount;
    int32_t mode;
    int32_t maskWidth;
    int32_t maskHeight;
} fk_makeup_info;
int fk_makeup_info_get(const fk_makeup *ctx, fk_makeup_info *info);

// The makeup renderers and kit-side features, in the engine's calling order. Each
// takes the face's context (null allowed for the kit features), the image it would
// change and a level; each changes nothing and returns FK_OK (FK_ERR_ARGUMENT for a
// null image).
int fk_makeup_eye_color(fk_makeup *ctx, IQOffscreenImage *image, int32_t level);
int fk_makeup_lens(fk_makeup *ctx, IQOffscreenImage *image, int32_t level);
int fk_makeup_eye_shadow(fk_makeup *ctx, IQOffscreenImage *image, int32_t level);
int fk_makeup_eyeline(fk_makeup *ctx, IQOffscreenImage *image, int32_t level);
int fk_makeup_eyelash(fk_makeup *ctx, IQOffscreenImage *image, int32_t level);
int fk_makeup_blush(fk_makeup *ctx, IQOffscreenImage *image, int32_t level);
int fk_makeup_lipstick(fk_makeup *ctx, IQOffscreenImage *image, int32_t level);
int fk_eye_area_smooth(fk_makeup *ctx, IQOffscreenImage *image, int32_t level);
int fk_mouth_area_smooth(fk_makeup *ctx, IQOffscreenImage *image, int32_t level);
int fk_skin_tint(fk_makeup *ctx, IQOffscreenImage *image, int32_t level);
int fk_skin_filter(fk_makeup *ctx, IQOffscreenImage *image, int32_t level);
int fk_skin_tone2(fk_makeup *ctx, IQOffscreenImage *image, int32_t level);
// type 1 to 5.
int fk_face_enhance(fk_makeup *ctx, IQOffscreenImage *image, int32_t type, int32_t level);
// Loads nothing: no template file ships; returns FK_ERR_NO_MODEL for a non-null path.
int fk_template_load(const char *path, void **data);

#ifdef __cplusplus
}
#endif
