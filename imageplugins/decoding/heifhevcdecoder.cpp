#include "heifhevcdecoder.h"

#include "hevcheaderreader.h"

#include <QThread>

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <QtDebug>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

// Above libheif's own decoders for the same formats.
constexpr int priority = 1000;

std::atomic<quint64> nalUnitsPassed{0};
std::atomic<quint64> unfilteredPictures{0};

heif_error ok()
{
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

heif_error failure(const char *message)
{
    return heif_error{heif_error_Decoder_plugin_error, heif_suberror_Unspecified, message};
}

// The budget of one context's decodes: bytes libde265 may allocate.
struct Slot
{
    std::atomic<qint64> bytesLeft{0};
    std::atomic<bool> monochrome{false};
    std::atomic<bool> unfiltered{false};
    bool taken = false; // guarded by slotMutex
};

std::array<Slot, HeifHevcDecoder::maxConcurrent> decoderSlots;
std::mutex slotMutex;
std::condition_variable slotReleased;

constexpr int spsType = 33;
constexpr int ppsType = 34;

// Luma samples of a picture that is decoded on several threads.
constexpr qint64 largePicture = qint64(1) << 20;

using SequenceSet = HevcHeaderReader::SequenceSet;
using PictureSet = HevcHeaderReader::PictureSet;
using SliceSegment = HevcHeaderReader::SliceSegment;

// The NAL units of data libheif pushes: each after a four-byte length.
bool splitNalUnits(const uint8_t *data, size_t size, std::vector<std::pair<size_t, size_t>> *units)
{
    size_t p = 0;
    while (p < size) {
        if (size - p < 4)
            return false;
        const size_t length = size_t(data[p]) << 24 | size_t(data[p + 1]) << 16 | size_t(data[p + 2]) << 8 |
                              size_t(data[p + 3]);
        p += 4;
        if (length > size - p || length > size_t(INT_MAX))
            return false;
        units->emplace_back(p, length);
        p += length;
    }
    return true;
}

struct De265Deleter
{
    void operator()(de265_decoder_context *context) const { de265_free_decoder(context); }
};

struct HeifImageDeleter
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};

// libde265's picture as libheif's YCbCr (or monochrome) planes.
heif_error toHeifImage(const de265_image *picture, heif_image **out)
{
    const de265_chroma chroma = de265_get_chroma_format(picture);
    const bool mono = chroma == de265_chroma_mono;
    const heif_chroma heifChroma = mono                         ? heif_chroma_monochrome
                                   : chroma == de265_chroma_420 ? heif_chroma_420
                                   : chroma == de265_chroma_422 ? heif_chroma_422
                                                                : heif_chroma_444;
    heif_image *created = nullptr;
    heif_error error =
        heif_image_create(de265_get_image_width(picture, 0), de265_get_image_height(picture, 0),
                          mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr, heifChroma, &created);
    std::unique_ptr<heif_image, HeifImageDeleter> image(created);
    if (error.code != heif_error_Ok)
        return error;
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        const int width = de265_get_image_width(picture, c);
        const int height = de265_get_image_height(picture, c);
        const int bits = de265_get_bits_per_pixel(picture, c);
        int sourceStride = 0;
        const uint8_t *source = de265_get_image_plane(picture, c, &sourceStride);
        if (!source || width <= 0 || height <= 0 || bits <= 0 || bits > 16)
            return failure("The decoded picture has no usable plane");
        error = heif_image_add_plane(image.get(), channels[c], width, height, bits);
        if (error.code != heif_error_Ok)
            return error;
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image.get(), channels[c], &stride);
        const size_t rowBytes = size_t(width) * size_t(bits > 8 ? 2 : 1);
        if (!plane || size_t(stride) < rowBytes || size_t(sourceStride) < rowBytes)
            return failure("The decoded picture has no usable plane");
        for (int y = 0; y < height; ++y)
            std::memcpy(plane + size_t(y) * size_t(stride), source + size_t(y) * size_t(sourceStride),
                        rowBytes);
    }
    // The colour description of the stream, as libheif's own decoder gives it; the file's
    // colour box, where it has one, takes its place.
    heif_color_profile_nclx *nclx = heif_nclx_color_profile_alloc();
    if (!nclx)
        return heif_error{heif_error_Memory_allocation_error, heif_suberror_Unspecified, "Out of memory"};
    heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(de265_get_image_colour_primaries(picture)));
    heif_nclx_color_profile_set_transfer_characteristics(
        nclx, uint16_t(de265_get_image_transfer_characteristics(picture)));
    heif_nclx_color_profile_set_matrix_coefficients(nclx,
                                                    uint16_t(de265_get_image_matrix_coefficients(picture)));
    nclx->full_range_flag = uint8_t(de265_get_image_full_range_flag(picture) != 0);
    error = heif_image_set_nclx_color_profile(image.get(), nclx);
    heif_nclx_color_profile_free(nclx);
    if (error.code != heif_error_Ok)
        return error;
    *out = image.release();
    return ok();
}

// Bytes libde265 allocates for each luma sample of a picture besides its planes: the
// prediction, motion, transform and deblocking records of its blocks and the state of its
// coding tree blocks.
constexpr qint64 blockRecordBytes = 2;

qint64 pictureBytes(const SequenceSet &sps)
{
    return HeifHevcDecoder::pictureBytes(sps);
}

// The parameter sets pushed so far, by id, and the picture being decoded. libde265 replaces
// a set stated again; here a set stated again must be the same, so each slice segment is read
// with the sets libde265 reads it with.
struct StreamState
{
    std::map<uint64_t, SequenceSet> sequenceSets;
    std::map<uint64_t, PictureSet> pictureSets;
    const SequenceSet *picture = nullptr; // of the picture whose slice segments follow
    uint64_t lastAddress = 0;             // of its last slice segment
    SliceSegment independent;             // its last independent segment
};

// What the units of one push cost in bytes allocated.
struct Cost
{
    qint64 bytes = 0;
};

constexpr qint64 costBound = qint64(1) << 62;

// Reads a slice segment header and charges what libde265 allocates for it: a first segment
// allocates a picture. A picture that names reference pictures is refused: an image is
// decoded alone, so libde265 would make up each of them.
const char *chargeSlice(const uint8_t *nal, size_t size, StreamState *state, Cost *cost)
{
    SliceSegment slice;
    const HevcHeaderReader reader;
    switch (reader.readSliceSegment(nal, size, state->sequenceSets, state->pictureSets,
                                    state->picture ? &state->independent : nullptr, &slice)) {
    case HevcHeaderReader::SliceResult::Read:
        break;
    case HevcHeaderReader::SliceResult::UnknownSet:
        return "A slice segment names a parameter set that was not sent";
    case HevcHeaderReader::SliceResult::References:
    case HevcHeaderReader::SliceResult::NotIntra:
        return "A picture names reference pictures, which an image does not have";
    case HevcHeaderReader::SliceResult::Unreadable:
        return "A slice segment header cannot be read";
    }
    const PictureSet &pps = state->pictureSets.at(slice.pictureSet);
    const SequenceSet &sps = state->sequenceSets.at(pps.sequenceSet);
    if (!slice.first) {
        if (!state->picture || state->picture != &sps || (!pps.tiles && slice.address <= state->lastAddress))
            return "A slice segment does not follow the one before it";
        state->lastAddress = slice.address;
    } else {
        state->picture = &sps;
        state->lastAddress = 0;
        cost->bytes = std::min(cost->bytes + pictureBytes(sps), costBound);
    }
    if (!slice.dependent)
        state->independent = slice;
    return nullptr;
}

uint64_t shownWidth(const SequenceSet &sps)
{
    return sps.width - sps.cropLeft - sps.cropRight;
}

uint64_t shownHeight(const SequenceSet &sps)
{
    return sps.height - sps.cropTop - sps.cropBottom;
}

// Reads a parameter set into the state; a set restated with other contents is refused, so
// that the set libde265 keeps is the one read here whichever of the two it accepts.
const char *readParameterSet(const uint8_t *nal, size_t size, int type, StreamState *state, qint64 left)
{
    const HevcHeaderReader reader;
    uint64_t id = 0;
    if (type == spsType) {
        SequenceSet sps;
        if (!reader.readSequenceSet(nal, size, &id, &sps))
            return "A sequence parameter set cannot be read";
        // An encoder pads a picture to whole coding blocks, at most a coding tree block a side.
        const uint64_t ctbSide = uint64_t(1) << sps.ctbLog2;
        if (std::max({sps.cropLeft, sps.cropRight, sps.cropTop, sps.cropBottom}) > ctbSide)
            return "The coded picture is larger than the picture it shows by more than its padding";
        if (pictureBytes(sps) > left)
            return "Decoding the picture would cost more than the image may";
        const auto known = state->sequenceSets.find(id);
        if (known != state->sequenceSets.end()) {
            if (known->second.bytes != sps.bytes)
                return "A parameter set is restated with other contents";
            return nullptr;
        }
        // The data's first set comes from the item's configuration, whose size the file's
        // reader matched with the item's; the others may not state another.
        for (const auto &[otherId, other] : state->sequenceSets) {
            if (shownWidth(other) != shownWidth(sps) || shownHeight(other) != shownHeight(sps))
                return "The parameter sets of a picture state different sizes";
        }
        state->sequenceSets.emplace(id, std::move(sps));
    } else {
        // It is read with the sequence parameter set it names, which must have been sent.
        PictureSet pps;
        if (!reader.readPictureSet(nal, size, state->sequenceSets, &id, &pps))
            return "A picture parameter set cannot be read";
        const auto known = state->pictureSets.find(id);
        if (known != state->pictureSets.end()) {
            if (known->second.bytes != pps.bytes)
                return "A parameter set is restated with other contents";
            return nullptr;
        }
        state->pictureSets.emplace(id, std::move(pps));
    }
    return nullptr;
}

// One picture's decoding, which draws on its slot's budgets.
struct Decoding
{
    Slot *slot = nullptr;
    std::unique_ptr<de265_decoder_context, De265Deleter> context;
    StreamState stream;
    bool strict = false;
};

// Takes cost from left when all of it is there.
bool draw(std::atomic<qint64> &left, qint64 cost)
{
    qint64 now = left.load();
    do {
        if (now < cost)
            return false;
    } while (!left.compare_exchange_weak(now, now - cost));
    return true;
}

heif_error newDecoding(int slot, void **decoder)
{
    {
        std::lock_guard<std::mutex> lock(slotMutex);
        // A context outliving its decoder has nothing to draw on.
        if (!decoderSlots[size_t(slot)].taken)
            return failure("The decoder is not in use");
    }
    auto *decoding = new (std::nothrow) Decoding;
    if (!decoding)
        return heif_error{heif_error_Memory_allocation_error, heif_suberror_Unspecified, "Out of memory"};
    decoding->slot = &decoderSlots[size_t(slot)];
    *decoder = decoding;
    return ok();
}

template <int N> heif_error newDecodingIn(void **decoder)
{
    return newDecoding(N, decoder);
}

void freeDecoding(void *decoder)
{
    delete static_cast<Decoding *>(decoder);
}

// Charges what the data's pictures cost, and only then hands its units to libde265.
heif_error pushInto(Decoding *decoding, const uint8_t *data, size_t size)
{
    std::vector<std::pair<size_t, size_t>> units;
    if (!splitNalUnits(data, size, &units))
        return failure("A NAL unit reaches past the data");
    Slot &slot = *decoding->slot;
    StreamState &stream = decoding->stream;
    Cost cost;
    for (const auto &[at, length] : units) {
        const uint8_t *nal = data + at;
        if (length < 2)
            continue;
        const int type = nal[0] >> 1 & 0x3f;
        // libde265 drops the units of layers above the first unread.
        if ((nal[0] & 1) != 0 || (nal[1] >> 3) != 0)
            continue;
        const char *refusal = nullptr;
        if (type == spsType || type == ppsType)
            refusal = readParameterSet(nal, length, type, &stream, slot.bytesLeft.load() - cost.bytes);
        else if (type < 32)
            refusal = chargeSlice(nal, length, &stream, &cost);
        if (refusal)
            return failure(refusal);
    }
    if (!draw(slot.bytesLeft, cost.bytes))
        return failure("Decoding the picture would cost more than the image may");

    if (!decoding->context) {
        decoding->context.reset(de265_new_decoder());
        // libde265 decodes the rows of a wavefront stream (as x265 writes them) and the tiles of
        // a tiled one on as many worker threads as it has; a small picture, such as a grid's
        // tile, gains nothing from more than one (bench/browser/bench_heifreads.cpp).
        const SequenceSet *picture = stream.picture;
        const int threads = picture && picture->width * picture->height >= uint64_t(largePicture)
                                ? HeifHevcDecoder::threadCount()
                                : 1;
        if (decoding->context && !de265_isOK(de265_start_worker_threads(decoding->context.get(), threads)))
            return failure("libde265 could not start");
        if (decoding->context && slot.unfiltered.load()) {
            de265_set_parameter_bool(decoding->context.get(), DE265_DECODER_PARAM_DISABLE_DEBLOCKING, 1);
            de265_set_parameter_bool(decoding->context.get(), DE265_DECODER_PARAM_DISABLE_SAO, 1);
            unfilteredPictures.fetch_add(1, std::memory_order_relaxed);
        }
    }
    if (!decoding->context)
        return heif_error{heif_error_Memory_allocation_error, heif_suberror_Unspecified, "Out of memory"};
    for (const auto &[at, length] : units) {
        if (length < 2)
            continue;
        if (!de265_isOK(de265_push_NAL(decoding->context.get(), data + at, int(length), 0, nullptr)))
            return failure("libde265 refused a NAL unit");
        nalUnitsPassed.fetch_add(1, std::memory_order_relaxed);
    }
    return ok();
}

heif_error pushData(void *decoder, const void *data, size_t size)
{
    try {
        return pushInto(static_cast<Decoding *>(decoder), static_cast<const uint8_t *>(data), size);
    } catch (...) {
        return heif_error{heif_error_Memory_allocation_error, heif_suberror_Unspecified, "Out of memory"};
    }
}

heif_error delivered(Decoding *decoding, const de265_image *picture, heif_image **out)
{
    if (de265_get_chroma_format(picture) == de265_chroma_mono)
        decoding->slot->monochrome = true;
    return toHeifImage(picture, out);
}

heif_error decodeInto(Decoding *decoding, heif_image **out)
{
    de265_decoder_context *context = decoding->context.get();
    if (!context)
        return failure("The data holds no picture");
    if (!de265_isOK(de265_flush_data(context)))
        return failure("libde265 refused the data");
    int more = 1;
    while (more) {
        const de265_error error = de265_decode(context, &more);
        if (error == DE265_ERROR_WAITING_FOR_INPUT_DATA)
            break;
        if (!de265_isOK(error))
            return failure("libde265 could not decode the picture");
        if (decoding->strict && de265_get_warning(context) != DE265_OK)
            return failure("The picture decoded with errors");
        if (const de265_image *picture = de265_get_next_picture(context))
            return delivered(decoding, picture, out);
    }
    if (const de265_image *picture = de265_get_next_picture(context))
        return delivered(decoding, picture, out);
    return failure("The data holds no picture");
}

heif_error decodeImage(void *decoder, heif_image **out)
{
    *out = nullptr;
    try {
        return decodeInto(static_cast<Decoding *>(decoder), out);
    } catch (...) {
        return heif_error{heif_error_Memory_allocation_error, heif_suberror_Unspecified, "Out of memory"};
    }
}

void setStrictDecoding(void *decoder, int flag)
{
    static_cast<Decoding *>(decoder)->strict = flag != 0;
}

const char *hevcName()
{
    return "Glossmere HEVC decoder (libde265, budgeted)";
}

int supportsHevc(heif_compression_format format)
{
    return format == heif_compression_HEVC ? priority : 0;
}

template <int... N>
std::array<heif_decoder_plugin, sizeof...(N)> makeHevcPlugins(std::integer_sequence<int, N...>)
{
    return {
        {heif_decoder_plugin{3, &hevcName, nullptr, nullptr, &supportsHevc, &newDecodingIn<N>, &freeDecoding,
                             &pushData, &decodeImage, &setStrictDecoding, "glossmere-hevc"}...}};
}

const std::array<heif_decoder_plugin, HeifHevcDecoder::maxConcurrent> hevcPlugins =
    makeHevcPlugins(std::make_integer_sequence<int, HeifHevcDecoder::maxConcurrent>());

// AV1 pictures are not decoded at all.
const char *av1Name()
{
    return "Glossmere AV1 refusal";
}

int supportsAv1(heif_compression_format format)
{
    return format == heif_compression_AV1 ? priority : 0;
}

heif_error refuseAv1(void **decoder)
{
    *decoder = nullptr;
    return failure("AV1 pictures are not decoded");
}

void freeNothing(void *) {}

heif_error pushNothing(void *, const void *, size_t)
{
    return failure("AV1 pictures are not decoded");
}

heif_error decodeNothing(void *, heif_image **out)
{
    *out = nullptr;
    return failure("AV1 pictures are not decoded");
}

void strictNothing(void *, int) {}

const heif_decoder_plugin av1Refusal{3,
                                     &av1Name,
                                     nullptr,
                                     nullptr,
                                     &supportsAv1,
                                     &refuseAv1,
                                     &freeNothing,
                                     &pushNothing,
                                     &decodeNothing,
                                     &strictNothing,
                                     "glossmere-av1-refusal"};

} // namespace

HeifHevcDecoder::HeifHevcDecoder(qint64 bytes)
{
    {
        std::unique_lock<std::mutex> lock(slotMutex);
        const auto freeSlot = [] {
            return std::find_if(decoderSlots.begin(), decoderSlots.end(),
                                [](const Slot &slot) { return !slot.taken; });
        };
        if (!slotReleased.wait_for(lock, std::chrono::milliseconds(maxWaitMs),
                                   [&] { return freeSlot() != decoderSlots.end(); })) {
            qWarning("HEIF: all %d decoders are in use; the image is not read", maxConcurrent);
            return;
        }
        const auto found = freeSlot();
        found->taken = true;
        found->monochrome = false;
        found->unfiltered = false;
        m_slot = int(found - decoderSlots.begin());
    }
    setBudget(bytes);
    m_context = heif_context_alloc();
    if (m_context && (heif_register_decoder(m_context, &hevcPlugins[size_t(m_slot)]).code != heif_error_Ok ||
                      heif_register_decoder(m_context, &av1Refusal).code != heif_error_Ok)) {
        heif_context_free(m_context);
        m_context = nullptr;
    }
}

HeifHevcDecoder::~HeifHevcDecoder()
{
    if (m_context)
        heif_context_free(m_context);
    if (m_slot < 0)
        return;
    {
        std::lock_guard<std::mutex> lock(slotMutex);
        decoderSlots[size_t(m_slot)].taken = false;
    }
    slotReleased.notify_one();
}

int HeifHevcDecoder::threadCount()
{
    return std::clamp(QThread::idealThreadCount(), 1, maxThreads);
}

qint64 HeifHevcDecoder::pictureBytes(const HevcHeaderReader::SequenceSet &sps)
{
    const auto padded = [](uint64_t width) { return qint64((width + 15) / 16 * 16); };
    const qint64 lumaBytes = sps.lumaBits > 8 ? 2 : 1;
    const qint64 chromaBytes = sps.chromaBits > 8 ? 2 : 1;
    qint64 bytes = padded(sps.width) * qint64(sps.height) * lumaBytes + 16;
    if (sps.chroma != 0) {
        const uint64_t subWidth = sps.chroma == 3 ? 1 : 2;
        const uint64_t subHeight = sps.chroma == 1 ? 2 : 1;
        bytes += 2 * (padded(sps.width / subWidth) * qint64(sps.height / subHeight) * chromaBytes + 16);
    }
    return bytes + blockRecordBytes * qint64(sps.width) * qint64(sps.height);
}

void HeifHevcDecoder::setBudget(qint64 bytes)
{
    if (m_slot >= 0)
        decoderSlots[size_t(m_slot)].bytesLeft = std::clamp<qint64>(bytes, 0, costBound);
}

bool HeifHevcDecoder::deliveredMonochrome() const
{
    return m_slot >= 0 && decoderSlots[size_t(m_slot)].monochrome.load();
}

void HeifHevcDecoder::setLoopFilters(bool on)
{
    if (m_slot >= 0)
        decoderSlots[size_t(m_slot)].unfiltered = !on;
}

quint64 HeifHevcDecoder::unfilteredPicturesDecoded()
{
    return unfilteredPictures.load();
}

quint64 HeifHevcDecoder::nalUnitsDecoded()
{
    return nalUnitsPassed.load();
}
