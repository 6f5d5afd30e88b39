/*
 * Carries detected faces and their retouch settings into the beauty engine. The constructor copies
 * up to 32 face rectangles and rolls into one face set and pairs each with a settings object;
 * locateOutlines passes that set to the engine, setFaceParams replaces the settings, and process
 * converts them into one engine record per face for the run. The engine handle may be null after a
 * failed creation, so the members that use it test it first. detectFacesInOffscreen needs no
 * context: it runs a detector of its own and returns faces that the constructor can take.
 */
#include "iqfacebeautycontext.h"

#include "fb_engine.h"
#include "fb_locate.h"
#include "fb_process.h"
#include "fk_detect.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Codes count from 1, so code 3 reads index 2 and gives 270. Any code outside 1 to 12 gives 0, the
// same angle as upright, so an unrecognised orientation cannot be told apart afterwards.
float rollFromOrientation(int code)
{
    static const float kDegrees[] = {0, 90, 270, 180, 30, 60, 120, 150, 210, 240, 300, 330};
    return code >= 1 && code <= 12 ? kDegrees[code - 1] : 0.0f;
}

// Truncated toward zero; a value no int32 holds (or NaN) as 0, which has no
// special meaning to the engine beyond "upright".
int32_t truncatedRoll(float roll)
{
    // Converting a float outside the int32 range is undefined behaviour, so this test has to
    // precede the cast. 2147483520 is the largest float below 2^31; the next one is 2^31 itself.
    if (!std::isfinite(roll) || std::fabs(roll) >= 2147483520.0f)
        return 0;
    // The cast drops the fraction: 89.9 becomes 89 and -89.9 becomes -89.
    return int32_t(roll);
}

int32_t packedColor(const QColor &c)
{
    // Red sits in the lowest byte and alpha is dropped: (223, 120, 98) packs to 0x6278DF.
    return int32_t(uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16);
}

// The first four colours, their number into both counts and level into the first
// count levels.
void fillGroup(const QList<QColor> &colors, int32_t level, int32_t levels[4], int32_t *levelCount,
               int32_t colorsOut[4], int32_t *colorCount)
{
    // Both output arrays hold four entries, hence the cap. Entries from n on are not written, so
    // the caller must have zeroed them; an empty list leaves both counts 0.
    const int n = int(std::min<qsizetype>(colors.size(), 4));
    for (int k = 0; k < n; ++k) {
        colorsOut[k] = packedColor(colors.at(k));
        levels[k] = level;
    }
    *levelCount = n;
    *colorCount = n;
}

} // namespace

// The level and colour fields hold a single face's values, while the enables are arrays indexed by
// face; a record filled for face 3 therefore has only byte 3 of each enable array set.
void fillEngineParams(const IQFaceParams &p, int face, fb_face_params *record)
{
    if (!record)
        return;
    // Clearing comes before the index check, so an index out of range still leaves a zeroed record
    // instead of stale contents.
    std::memset(record, 0, sizeof(*record));
    fb_face_params &r = *record;
    if (face < 0 || face >= FB_MAX_FACES)
        return;
    // blemish is a bool and must be mapped to the engine's states; the other enables are already
    // stored as state values and pass through unchanged.
    fb_set_enable(r.blemish, p.blemish ? FB_STATE_ON : FB_STATE_OFF, face);
    fb_set_enable(r.eyeCircles, p.eyeBagEnable, face);
    r.eyeCirclesLevel = p.eyeBagLevel;
    fb_set_enable(r.soften, p.softenEnable, face);
    r.softenLevel = p.softenLevel;
    fb_set_enable(r.whiten, p.whitenEnable, face);
    r.whitenLevel = p.whitenLevel;
    fb_set_enable(r.shine, p.shineEnable, face);
    r.shineLevel = p.shineLevel;
    r.shineLevel2 = p.shineLevel2;
    fb_set_enable(r.skinTint, p.skinTintEnable, face);
    r.skinTintLevel = p.skinTintLevel;
    r.skinTintColor = packedColor(p.skinTintColor);
    fb_set_enable(r.skinFilter, p.skinFilterEnable, face);
    r.skinFilterLevel = p.skinFilterLevel;
    fb_set_enable(r.skinTone2, p.skinTone2Enable, face);
    r.skinTone2Level = p.skinTone2Level;
    fb_set_enable(r.eyeArea, p.eyeAreaEnable, face);
    r.eyeAreaLevel = p.eyeAreaLevel;
    fb_set_enable(r.mouthArea, p.mouthEnable, face);
    r.mouthAreaLevel = p.mouthLevel;
    fb_set_enable(r.enhance1, p.enhance1Enable, face);
    r.enhance1Level = p.enhance1Level;
    fb_set_enable(r.enhance2, p.enhance2Enable, face);
    r.enhance2Level = p.enhance2Level;
    fb_set_enable(r.enhance4, p.enhance4Enable, face);
    r.enhance4Level = p.enhance4Level;
    fb_set_enable(r.enhance5, p.enhance5Enable, face);
    r.enhance5Level = p.enhance5Level;
    fb_set_enable(r.enhance3, p.enhance3Enable, face);
    r.enhance3Level = p.enhance3Level;

    fb_set_enable(r.blush, p.blushEnable, face);
    {
        // The one blush level is repeated for each colour: level 30 with two colours gives levels
        // 30, 30, 0, 0 and both counts 2.
        int32_t levels[4] = {}, colors[4] = {}, levelCount = 0, colorCount = 0;
        fillGroup(p.blushColors, p.blushLevel, levels, &levelCount, colors, &colorCount);
        std::memcpy(r.blushLevels, levels, sizeof(levels));
        std::memcpy(r.blushColors, colors, sizeof(colors));
        r.blushLevelCount = levelCount;
        r.blushColorCount = colorCount;
    }
    fb_set_enable(r.lipstick, p.lipstickEnable, face);
    r.lipstickLevel = p.lipstickLevel;
    r.lipstickValue = p.lipstickValue;
    r.lipstickColor = packedColor(p.lipstickColor);
    fb_set_enable(r.lens, p.lensEnable, face);
    r.lensLevel = p.lensLevel;
    fb_set_enable(r.eyeColor, p.eyeColorEnable, face);
    r.eyeColorLevel = p.eyeColorLevel;
    r.eyeColorColor = packedColor(p.eyeColor);
    // One setting drives both eyelash slots, which share the level and colour below; the eyeline
    // pair works the same way.
    fb_set_enable(r.eyelash, p.eyelashEnable, face);
    fb_set_enable(r.eyelash2, p.eyelashEnable, face);
    r.eyelashLevel = p.eyelashLevel;
    r.eyelashColor = packedColor(p.eyelashColor);
    fb_set_enable(r.eyeline, p.eyelineEnable, face);
    fb_set_enable(r.eyeline2, p.eyelineEnable, face);
    r.eyelineLevel = p.eyelineLevel;
    r.eyelineColor = packedColor(p.eyelineColor);
    fb_set_enable(r.eyeShadow, p.eyeShadowEnable, face);
    {
        int32_t levels[4] = {}, colors[4] = {}, levelCount = 0, colorCount = 0;
        fillGroup(p.eyeShadowColors, p.eyeShadowLevel, levels, &levelCount, colors, &colorCount);
        std::memcpy(r.eyeShadowLevels, levels, sizeof(levels));
        std::memcpy(r.eyeShadowColors, colors, sizeof(colors));
        r.eyeShadowLevelCount = levelCount;
        r.eyeShadowColorCount = colorCount;
    }
    r.eyeShadowValue = p.eyeShadowValue;
}

// Null faces are skipped without leaving a gap, so a face index here counts only the non-null
// entries: in {a, null, b}, b has index 1. m_params grows in step with count, which keeps one
// index valid for both.
IQFaceBeautyContext::IQFaceBeautyContext(const std::vector<std::shared_ptr<IQFace>> &faces, void *engineMemory)
{
    if (fb_create(engineMemory, nullptr, &m_engine) != FB_OK)
        m_engine = nullptr;
    int count = 0;
    for (const std::shared_ptr<IQFace> &face : faces) {
        if (count == FK_MAX_FACES)
            break;
        if (!face)
            continue;
        const QRect &r = face->rect;
        // Right and bottom exclusive: the detectors' rectangles round-trip exactly.
        m_faceSet.rects[count][0] = r.x();
        // QRect::right() and bottom() would be one short, as they name the last pixel: x 10 and
        // width 100 give 110 here, but right() is 109.
        m_faceSet.rects[count][1] = r.y();
        m_faceSet.rects[count][2] = r.x() + r.width();
        m_faceSet.rects[count][3] = r.y() + r.height();
        m_faceSet.rolls[count] = truncatedRoll(face->roll);
        m_params.push_back(std::make_unique<IQFaceParams>());
        ++count;
    }
    m_faceSet.count = count;
}

IQFaceBeautyContext::~IQFaceBeautyContext()
{
    // Waits for a member call still running on another thread. The locker releases at the end of
    // this body, before m_mutex itself is destroyed.
    QMutexLocker lock(&m_mutex);
    fb_destroy(m_engine);
    m_engine = nullptr;
    m_params.clear();
}

int IQFaceBeautyContext::locateOutlines(const IQOffscreenImage *image)
{
    QMutexLocker lock(&m_mutex);
    // The return value is 0 whether or not outlines were fitted, so callers cannot learn of a
    // failed fit from it.
    if (m_faceSet.count > 0 && m_engine)
        fk_outline_locate(m_engine, image, &m_faceSet, nullptr, nullptr, nullptr, FB_LOCATE_REGIONS);
    return 0;
}

void IQFaceBeautyContext::setFaceParams(const IQFaceParams &params, int face)
{
    QMutexLocker lock(&m_mutex);
    // m_params has exactly count entries, so this check also guards the access below.
    if (face < 0 || face >= m_faceSet.count)
        return;
    *m_params[size_t(face)] = params;
}

int IQFaceBeautyContext::process(const IQOffscreenImage *src, IQOffscreenImage *dst)
{
    QMutexLocker lock(&m_mutex);
    // Tested before the engine, so an empty face list leaves dst untouched even when there is no
    // engine.
    if (m_faceSet.count == 0)
        return 0;
    if (!m_engine) {
        // The picture still reaches dst unretouched. A copy failure is reported in place of the
        // memory error, as dst is then unusable.
        const int copied = fb_offscreen_copy(src, dst);
        return copied != FB_OK ? copied : FB_ERR_MEMORY;
    }
    std::vector<fb_face_params> records(size_t(m_faceSet.count));
    for (int i = 0; i < m_faceSet.count; ++i)
        fillEngineParams(*m_params[size_t(i)], i, &records[size_t(i)]);
    // Held through the run: no other member call changes the engine meanwhile.
    return fb_process(m_engine, src, records.data(), nullptr, nullptr, dst, nullptr, nullptr);
}

int IQFaceBeautyContext::faceCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_faceSet.count;
}

bool IQFaceBeautyContext::hasEngine() const
{
    QMutexLocker lock(&m_mutex);
    return m_engine != nullptr;
}

bool IQFaceBeautyContext::faceEntry(int face, int32_t rect[4], int32_t *roll) const
{
    QMutexLocker lock(&m_mutex);
    if (face < 0 || face >= m_faceSet.count)
        return false;
    // Either output may be null, so a caller can ask for one value or just test the index.
    if (rect)
        std::memcpy(rect, m_faceSet.rects[face], sizeof(int32_t) * 4);
    if (roll)
        *roll = m_faceSet.rolls[face];
    return true;
}

bool IQFaceBeautyContext::featureStatuses(int face, fb_face_status *out) const
{
    QMutexLocker lock(&m_mutex);
    // passRuns and passStatus are read straight from the engine's state, so the null test must
    // stand first in this chain.
    if (!m_engine || face < 0 || face >= m_faceSet.count || m_engine->passRuns == 0)
        return false;
    if (out)
        *out = m_engine->passStatus[face];
    return true;
}

std::vector<std::shared_ptr<IQFace>> detectFacesInOffscreen(const IQOffscreenImage *image, int *status)
{
    std::vector<std::shared_ptr<IQFace>> faces;
    // Stands in when the caller passes no status, so the code below can write through the pointer
    // without testing it each time.
    int code = FK_ERR_ARGUMENT;
    if (!status)
        status = &code;
    *status = FK_ERR_ARGUMENT;
    if (!image)
        return faces;
    fk_detector *detector = nullptr;
    *status = fk_detect_create(nullptr, &detector, 2, 32, FK_MAX_FACES);
    // Success without a detector is turned into an error; otherwise the empty list with FK_OK
    // would read as "no face in the picture".
    if (*status != FK_OK || !detector) {
        if (*status == FK_OK)
            *status = FK_ERR_NO_MODEL;
        return faces;
    }

    int32_t rects[FK_MAX_FACES][4] = {};
    int32_t orientations[FK_MAX_FACES] = {};
    // The result record only points at the two arrays above, so they must outlive the detection
    // call.
    fk_detect_result result{rects, 0, orientations};
    // The kit only reads the record; the copy keeps it so should that ever change.
    const IQOffscreenImage work = *image;
    *status = fk_detect_faces(nullptr, detector, &work, 1, &result, nullptr, 0, 0, 0);
    if (*status == FK_OK) {
        // The count is clamped to the array size, so the loop cannot read past the 32 entries; a
        // negative count is taken as none.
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
    // Reached after a failed search too, so the detector is released on either outcome.
    fk_detect_destroy(nullptr, detector);
    return faces;
}
