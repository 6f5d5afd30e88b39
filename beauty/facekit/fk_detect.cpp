#include "fk_detect.h"

// No detection model is bundled, so the detector cannot be created and callers see
// no faces.
struct fk_detector
{};

int fk_detect_create(void *, fk_detector **out, int, int, int)
{
    if (!out)
        return FK_ERR_ARGUMENT;
    return FK_ERR_NO_MODEL;
}

int fk_detect_faces(void *, fk_detector *detector, IQOffscreenImage *image, int, fk_detect_result *result,
                    void *, int, int, int)
{
    if (!detector || !image || !result)
        return FK_ERR_ARGUMENT;
    image->width &= ~1;
    image->height &= ~1;
    result->count = 0;
    return FK_OK;
}

void fk_detect_destroy(void *, fk_detector *detector)
{
    delete detector;
}
