#include "heifhevcdecoder.h"

#include <QThread>

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

// Above libheif's own decoders for the same formats.
constexpr int priority = 1000;

std::atomic<quint64> nalUnitsPassed{0};

heif_error ok()
{
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

heif_error failure(const char *message)
{
    return heif_error{heif_error_Decoder_plugin_error, heif_suberror_Unspecified, message};
}

// The budget of one context's decodes, in luma samples.
struct Slot
{
    std::atomic<qint64> left{0};
    bool taken = false; // guarded by slotMutex
};

std::array<Slot, HeifHevcDecoder::maxConcurrent> decoderSlots;
std::mutex slotMutex;
std::condition_variable slotReleased;

// Reads an RBSP bit by bit, most significant bit first; a read past the end fails.
class BitReader
{
public:
    explicit BitReader(const std::vector<uint8_t> &bytes) : m_bytes(bytes) {}

    bool bits(int count, uint64_t *value)
    {
        uint64_t v = 0;
        for (int i = 0; i < count; ++i) {
            if (m_at >= m_bytes.size() * 8)
                return false;
            v = v << 1 | uint64_t(m_bytes[m_at / 8] >> (7 - m_at % 8) & 1);
            ++m_at;
        }
        *value = v;
        return true;
    }

    bool skip(size_t count)
    {
        if (count > m_bytes.size() * 8 - m_at)
            return false;
        m_at += count;
        return true;
    }

    // Unsigned exp-Golomb code; at most 31 leading zeros.
    bool ue(uint64_t *value)
    {
        int zeros = 0;
        uint64_t bit = 0;
        while (bits(1, &bit) && bit == 0) {
            if (++zeros > 31)
                return false;
        }
        uint64_t rest = 0;
        if (bit != 1 || !bits(zeros, &rest))
            return false;
        *value = (uint64_t(1) << zeros) - 1 + rest;
        return true;
    }

private:
    const std::vector<uint8_t> &m_bytes;
    size_t m_at = 0;
};

constexpr int spsType = 33;

// Luma samples of a picture that is decoded on several threads.
constexpr qint64 largePicture = qint64(1) << 20;

// Luma samples of the coded picture a sequence parameter set (two-byte header first)
// declares, conformance window included, or -1 when it cannot be read.
qint64 spsPictureArea(const uint8_t *nal, size_t size)
{
    // The fields up to the picture size fit in far fewer bytes than this.
    const size_t end = std::min<size_t>(size, 256);
    std::vector<uint8_t> rbsp;
    rbsp.reserve(end);
    int zeros = 0;
    for (size_t i = 2; i < end; ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0; // an emulation-prevention byte
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        rbsp.push_back(nal[i]);
    }
    BitReader r(rbsp);
    uint64_t subLayers = 0;
    if (!r.skip(4) || !r.bits(3, &subLayers) || !r.skip(1) || !r.skip(96)) // to the general level
        return -1;
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (uint64_t i = 0; i < subLayers; ++i) {
        uint64_t profile = 0;
        uint64_t level = 0;
        if (!r.bits(1, &profile) || !r.bits(1, &level))
            return -1;
        profilePresent[i] = profile != 0;
        levelPresent[i] = level != 0;
    }
    if (subLayers > 0 && !r.skip(2 * (8 - subLayers)))
        return -1;
    for (uint64_t i = 0; i < subLayers; ++i) {
        if ((profilePresent[i] && !r.skip(88)) || (levelPresent[i] && !r.skip(8)))
            return -1;
    }
    uint64_t id = 0;
    uint64_t chroma = 0;
    uint64_t width = 0;
    uint64_t height = 0;
    if (!r.ue(&id) || !r.ue(&chroma) || (chroma == 3 && !r.skip(1)) || !r.ue(&width) || !r.ue(&height))
        return -1;
    return qint64(std::min<uint64_t>(width, 1u << 30)) * qint64(std::min<uint64_t>(height, 1u << 30));
}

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
    *out = image.release();
    return ok();
}

// One picture's decoding. libde265 decodes the units in the order they are pushed, so the
// picture a coded picture is decoded to is at most the largest that the sequence parameter
// sets pushed before it declare.
struct Decoding
{
    Slot *slot = nullptr;
    std::unique_ptr<de265_decoder_context, De265Deleter> context;
    qint64 largest = 0;
    bool strict = false;
};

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

// Charges the pictures of the data to the budget (each coded picture, a VCL unit whose
// first_slice_segment_in_pic_flag, the first bit after the header, is set, at the largest
// coded size declared so far; no parameter set for a picture larger than what is left),
// and only then hands its units to libde265.
heif_error pushInto(Decoding *decoding, const uint8_t *data, size_t size)
{
    std::vector<std::pair<size_t, size_t>> units;
    if (!splitNalUnits(data, size, &units))
        return failure("A NAL unit reaches past the data");
    std::atomic<qint64> &left = decoding->slot->left;
    constexpr qint64 bound = qint64(1) << 62;
    qint64 cost = 0;
    for (const auto &[at, length] : units) {
        const uint8_t *nal = data + at;
        const int type = length >= 2 ? nal[0] >> 1 & 0x3f : -1;
        if (type == spsType) {
            const qint64 area = spsPictureArea(nal, length);
            if (area < 0)
                return failure("A sequence parameter set cannot be read");
            if (area > left.load())
                return failure("Decoding the picture would cost more than the image may");
            decoding->largest = std::max(decoding->largest, area);
        } else if (type >= 0 && type < 32 && length >= 3 && (nal[2] & 0x80) != 0) {
            cost = std::min(cost + decoding->largest, bound);
        }
    }
    qint64 now = left.load();
    do {
        if (now < cost)
            return failure("Decoding the picture would cost more than the image may");
    } while (!left.compare_exchange_weak(now, now - cost));

    if (!decoding->context) {
        decoding->context.reset(de265_new_decoder());
        // libde265 decodes the rows of a wavefront stream (as x265 writes them) and the tiles of
        // a tiled one on as many worker threads as it has; a small picture, such as a grid's
        // tile, gains nothing from more than one (bench/browser/bench_heifdecoder.cpp).
        const int threads = decoding->largest >= largePicture ? HeifHevcDecoder::threadCount() : 1;
        if (decoding->context && !de265_isOK(de265_start_worker_threads(decoding->context.get(), threads)))
            return failure("libde265 could not start");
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
            return toHeifImage(picture, out);
    }
    if (const de265_image *picture = de265_get_next_picture(context))
        return toHeifImage(picture, out);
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

HeifHevcDecoder::HeifHevcDecoder(qint64 budget)
{
    {
        std::unique_lock<std::mutex> lock(slotMutex);
        const auto freeSlot = [] {
            return std::find_if(decoderSlots.begin(), decoderSlots.end(),
                                [](const Slot &slot) { return !slot.taken; });
        };
        slotReleased.wait(lock, [&] { return freeSlot() != decoderSlots.end(); });
        const auto found = freeSlot();
        found->taken = true;
        found->left = std::max<qint64>(budget, 0);
        m_slot = int(found - decoderSlots.begin());
    }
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

quint64 HeifHevcDecoder::nalUnitsDecoded()
{
    return nalUnitsPassed.load();
}
