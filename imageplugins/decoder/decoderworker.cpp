#include "decoderworker.h"

#include "imagedecoding.h"
#include "metadatareading.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <sys/socket.h>

namespace {

// The answer a worker gives when it ends for want of memory, made before each request: the
// libraries end the process where an allocation fails (libavif aborts, an exception that
// leaves libheif terminates) instead of failing the call.
struct LastWords
{
    int channel = -1;
    const char *data = nullptr;
    size_t bytes = 0;
};
LastWords lastWords;
volatile std::sig_atomic_t allocationFailed = 0;

void onFailedAllocation()
{
    allocationFailed = 1;
    throw std::bad_alloc();
}

// On abort (or a fault, in the unsanitized build) with an allocation just failed.
void sayLastWords(int)
{
    if ((errno != ENOMEM && !allocationFailed) || !lastWords.data)
        return;
    iovec part{const_cast<char *>(lastWords.data), lastWords.bytes};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    // Returns to the signal's default action, which ends the process.
    sendmsg(lastWords.channel, &header, MSG_NOSIGNAL);
}

void sayLastWordsOn(int signal)
{
    struct sigaction action
    {};
    action.sa_handler = &sayLastWords;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's operator new ends the process on a failed allocation, and under the
// address-space limit its report cannot map what it needs and hangs on its own lock until the
// program stops the worker as stalled. These take memory from its malloc, which returns null
// there (allocator_may_return_null), and fail as the standard's do: the new-handler, then
// std::bad_alloc. Mismatched new and free go unreported in the worker.
namespace {

void *allocated(std::size_t size, std::size_t alignment)
{
    for (;;) {
        void *memory = nullptr;
        if (alignment <= alignof(std::max_align_t))
            memory = std::malloc(size ? size : 1);
        else if (posix_memalign(&memory, alignment, size ? size : 1) != 0)
            memory = nullptr;
        if (memory)
            return memory;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void *allocatedOrNull(std::size_t size, std::size_t alignment) noexcept
{
    try {
        return allocated(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void *operator new(std::size_t size)
{
    return allocated(size, 0);
}
void *operator new[](std::size_t size)
{
    return allocated(size, 0);
}
void *operator new(std::size_t size, std::align_val_t alignment)
{
    return allocated(size, std::size_t(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocated(size, std::size_t(alignment));
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return allocatedOrNull(size, 0);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return allocatedOrNull(size, 0);
}
void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocatedOrNull(size, std::size_t(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocatedOrNull(size, std::size_t(alignment));
}
void operator delete(void *memory) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::align_val_t, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::align_val_t, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
#endif

DecoderWorker::DecoderWorker(int channel) : m_channel(channel)
{
    MetadataReading::setUp();
    std::set_new_handler(&onFailedAllocation);
    sayLastWordsOn(SIGABRT);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer reports faults itself.
    sayLastWordsOn(SIGSEGV);
    sayLastWordsOn(SIGBUS);
#endif
}

void DecoderWorker::prepareLastWords(DecoderProtocol::Kind kind)
{
    DecoderProtocol::Answer words;
    words.kind = kind;
    words.outOfMemory = true;
    words.reason = QStringLiteral("The decoding ran out of memory");
    m_lastWords = DecoderProtocol::encoded(words);
    lastWords = {m_channel, m_lastWords.constData(), size_t(m_lastWords.size())};
    allocationFailed = 0;
}

int DecoderWorker::run()
{
    for (;;) {
        QByteArray message;
        WorkerProcess::Descriptor file;
        const WorkerProcess::Received received = WorkerProcess::receive(m_channel, -1, &message, &file);
        if (received == WorkerProcess::Received::Closed)
            return 0;
        DecoderProtocol::Request request;
        if (received != WorkerProcess::Received::Message || !DecoderProtocol::decoded(message, &request) ||
            !file.isValid())
            return 2;
        // Held to its processor time from here, and the program told the request is taken.
        if (!WorkerProcess::limitProcessorTime(request.seconds) ||
            !WorkerProcess::send(m_channel, DecoderProtocol::taken(request.kind)))
            return 2;
        prepareLastWords(request.kind);
        // The file as the program sent it; a file that has shrunk since is read to its end.
        const qint64 size = std::min(WorkerProcess::sizeOf(file.get()), request.fileBytes);
        const uint8_t *bytes = size > 0 ? WorkerProcess::mapFile(file.get(), size_t(size)) : nullptr;
        WorkerProcess::SharedMemory pixels;
        DecoderProtocol::Answer reply;
        if (!bytes) {
            reply.kind = request.kind;
            reply.reason =
                size > 0 ? QStringLiteral("The file cannot be read") : QStringLiteral("The file is empty");
        } else {
            const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), int(size));
            reply = answer(request, data, &pixels);
        }
        WorkerProcess::unmap(bytes, size_t(std::max<qint64>(size, 0)));
        file.reset();
        for (WorkerProcess::SharedMemory &left : m_shared)
            WorkerProcess::unmap(left.data, left.bytes);
        m_shared.clear();
        if (!reply.refused && request.kind == DecoderProtocol::Kind::Read && !WorkerProcess::seal(&pixels)) {
            reply = DecoderProtocol::Answer();
            reply.kind = request.kind;
            reply.reason = QStringLiteral("The pixels cannot be shared");
        }
        if (reply.refused && allocationFailed)
            reply.outOfMemory = true;
        WorkerProcess::limitProcessorTime(0);
        const int descriptor = reply.refused ? -1 : pixels.descriptor.get();
        if (!WorkerProcess::send(m_channel, DecoderProtocol::encoded(reply), descriptor))
            return 0;
    }
}

DecoderProtocol::Answer DecoderWorker::answer(const DecoderProtocol::Request &request, const QByteArray &file,
                                              WorkerProcess::SharedMemory *pixels)
{
    DecoderProtocol::Answer reply;
    reply.kind = request.kind;
    if (file.size() > INT_MAX - 1) {
        reply.reason = QStringLiteral("The file is too large");
        return reply;
    }
    if (request.kind == DecoderProtocol::Kind::Metadata) {
        try {
            reply.rows = MetadataReading::exifRows(file);
        } catch (const std::bad_alloc &) {
        }
        // An allocation that failed, even where the library went on without it.
        if (allocationFailed) {
            reply.rows.clear();
            reply.reason = QStringLiteral("Reading the metadata ran out of memory");
            return reply;
        }
        reply.refused = false;
        return reply;
    }
    const std::unique_ptr<ImageDecoding> decoding = ImageDecoding::create(request.codec, file);
    if (!decoding->load()) {
        reply.reason = decoding->reason();
        return reply;
    }
    reply.properties = decoding->properties();
    if (request.kind == DecoderProtocol::Kind::Probe) {
        reply.refused = false;
        return reply;
    }
    DecodedPicture picture;
    if (!decoding->read(request.scaled, sharedAllocator(), &picture)) {
        reply.reason = decoding->reason();
        return reply;
    }
    // Pixels made anywhere but in shared memory are copied there.
    if (!takeShared(picture.pixels.constBits(), pixels)) {
        PixelBuffer copy(picture.pixels.size(), picture.pixels.format(), sharedAllocator());
        if (copy.isNull() || !takeShared(copy.constBits(), pixels)) {
            reply.reason = QStringLiteral("Sharing the image ran out of memory");
            return reply;
        }
        for (int y = 0; y < copy.height(); ++y)
            std::memcpy(copy.scanLine(y), picture.pixels.constScanLine(y),
                        size_t(copy.width()) * size_t(bytesPerPixel(copy.format())));
        picture.pixels = std::move(copy);
    }
    reply.refused = false;
    reply.pixelsSize = picture.pixels.size();
    reply.pixelsFormat = picture.pixels.format();
    reply.stride = picture.pixels.stride();
    reply.size = picture.size;
    reply.format = picture.format;
    // The memory now belongs to pixels; the buffer must not release it.
    picture.pixels.take();
    return reply;
}

PixelBuffer::Allocator DecoderWorker::sharedAllocator()
{
    return [this](size_t bytes) {
        PixelBuffer::Memory memory;
        WorkerProcess::SharedMemory shared;
        if (!WorkerProcess::createShared(bytes, &shared))
            return memory;
        memory.data = shared.data;
        m_shared.push_back(std::move(shared));
        uint8_t *data = memory.data;
        memory.release = [this, data] {
            for (auto it = m_shared.begin(); it != m_shared.end(); ++it) {
                if (it->data == data) {
                    WorkerProcess::unmap(it->data, it->bytes);
                    m_shared.erase(it);
                    return;
                }
            }
        };
        return memory;
    };
}

bool DecoderWorker::takeShared(const uint8_t *data, WorkerProcess::SharedMemory *memory)
{
    for (auto it = m_shared.begin(); it != m_shared.end(); ++it) {
        if (it->data == data) {
            *memory = std::move(*it);
            m_shared.erase(it);
            return true;
        }
    }
    return false;
}
