#pragma once

// Face kit detector: finds faces in a packed YUYV record.

#include "iqoffscreenimage.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FK_OK = 0,
    FK_ERR_ARGUMENT = -2,
    FK_ERR_NO_MODEL = -3,
    FK_ERR_FORMAT = -101,
    FK_ERR_MEMORY = -201
};

enum
{
    FK_MAX_FACES = 32
};

typedef struct fk_detector fk_detector;

typedef struct fk_detect_result
{
    int32_t (*rects)[4]; // caller room for FK_MAX_FACES rectangles: left, top, right, bottom
    int32_t count;
    int32_t *orientations; // caller room for FK_MAX_FACES codes: 1..12 = 0, 90, 270, 180, 30, 60,
                           // 120, 150, 210, 240, 300, 330 degrees
} fk_detect_result;

int fk_detect_create(void *memory, fk_detector **out, int orientationMode, int scale, int maxFaces);

// Rounds the record's width and height down to even numbers in place.
int fk_detect_faces(void *memory, fk_detector *detector, IQOffscreenImage *image, int mode,
                    fk_detect_result *result, void *reserved, int r1, int r2, int r3);

void fk_detect_destroy(void *memory, fk_detector *detector);

#ifdef __cplusplus
}
#endif
