#include "iqfacebeautycontext.h"

#include "fk_detect.h"

namespace {

float rollFromOrientation(int code)
{
    static const float kDegrees[] = {0, 90, 270, 180, 30, 60, 120, 150, 210, 240, 300, 330};
    return code >= 1 && code <= 12 ? kDegrees[code - 1] : 0.0f;
}

} // namespace

std::vector<std::shared_ptr<IQFace>> detectFacesInOffscreen(const IQOffscreenImage *image, int *status)
{
    std::vector<std::shared_ptr<IQFace>> faces;
    int code = FK_ERR_ARGUMENT;
    if (!status)
        status = &code;
    *status = FK_ERR_ARGUMENT;
    if (!image)
        return faces;
    fk_detector *detector = nullptr;
    *status = fk_detect_create(nullptr, &detector, 2, 32, FK_MAX_FACES);
    if (*status != FK_OK || !detector) {
        if (*status == FK_OK)
            *status = FK_ERR_NO_MODEL;
        return faces;
    }

    int32_t rects[FK_MAX_FACES][4] = {};
    int32_t orientations[FK_MAX_FACES] = {};
    fk_detect_result result{rects, 0, orientations};
    // The kit only reads the record; the copy keeps it so should that ever change.
    const IQOffscreenImage work = *image;
    *status = fk_detect_faces(nullptr, detector, &work, 1, &result, nullptr, 0, 0, 0);
    if (*status == FK_OK) {
        const int count = result.count < 0 ? 0 : result.count > FK_MAX_FACES ? FK_MAX_FACES : result.count;
        for (int i = 0; i < count; ++i) {
            auto face = std::make_shared<IQFace>();
            // Right and bottom are exclusive.
            face->rect =
                QRect(rects[i][0], rects[i][1], rects[i][2] - rects[i][0], rects[i][3] - rects[i][1]);
            face->roll = rollFromOrientation(orientations[i]);
            faces.push_back(std::move(face));
        }
    }
    fk_detect_destroy(nullptr, detector);
    return faces;
}
