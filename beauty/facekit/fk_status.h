#pragma once

// Status codes of the face kit: 0 for success, a negative code otherwise.
enum
{
    FK_OK = 0,
    FK_ERR_ARGUMENT = -2,      // a required pointer is null or a value is out of range
    FK_ERR_NO_MODEL = -3,      // the detector or the landmark model is unavailable
    FK_ERR_FACE_TOO_SMALL = -4, // the face box has a side below 8 pixels
    FK_ERR_FACE_OUTSIDE = -5,  // less than half the face box lies inside the image
    FK_ERR_ORIENTATION = -6,   // an orientation code other than 1 to 4
    FK_ERR_INTERNAL = -7,      // the detector or the predictor failed unexpectedly
    FK_ERR_FORMAT = -101,      // a pixel format without a luma plane the kit reads
    FK_ERR_MEMORY = -201
};
