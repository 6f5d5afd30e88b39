#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <memory>

// What running a decoder in a worker process takes of the operating system, kept in one
// place: starting a worker with a channel to it, the limits the system enforces on it, stopping
// it and telling how it ended; on the worker's side, giving up what it does not need; the
// channel's messages, which carry descriptors; and memory shared between the two. This is the
// Linux form (posix_spawn, a socket pair, prlimit, memfd, seccomp); another system replaces
// this class (on Windows: a job object for the limits, a pipe, a file mapping).
//
// Workers are started from one thread of the program that lives as long as it does, since a
// worker dies with the thread that started it (PR_SET_PDEATHSIG).
class WorkerProcess
{
public:
    // A descriptor that the object closes.
    class Descriptor
    {
    public:
        Descriptor() = default;
        explicit Descriptor(int fd) : m_fd(fd) {}
        ~Descriptor() { reset(); }
        Descriptor(Descriptor &&other) noexcept : m_fd(other.release()) {}
        Descriptor &operator=(Descriptor &&other) noexcept;
        Descriptor(const Descriptor &) = delete;
        Descriptor &operator=(const Descriptor &) = delete;

        int get() const { return m_fd; }
        bool isValid() const { return m_fd >= 0; }
        int release();
        void reset(int fd = -1);

    private:
        int m_fd = -1;
    };

    // ---- The program's side ----

    // Starts program as a worker, its channel at workerChannel; null, with why, when it cannot.
    static std::unique_ptr<WorkerProcess> start(const QString &program, QString *why);
    // Stops the worker if it still runs, and reaps it.
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess &) = delete;
    WorkerProcess &operator=(const WorkerProcess &) = delete;

    qint64 pid() const { return m_pid; }

    // Limits that the system enforces from now on: processor time seconds beyond what the
    // worker has used, rounded up to whole seconds (the unit of the limit) and one more, a
    // backstop behind the worker's own exact timer (limitProcessorTime); and address space
    // bytes beyond what it holds. Past the first the system stops it (SIGXCPU); past the
    // second its allocations fail. The worker cannot raise them again.
    bool limit(double seconds, qint64 bytes);
    // Whether the worker still runs and its channel is open.
    bool alive();
    // Whether any of the worker's threads is running or ready to run (not waiting, sleeping
    // or stopped).
    bool runnable() const;
    // The address space the worker holds, in bytes; -1 when it cannot be told.
    qint64 addressSpace() const;
    // The most address space the worker has held at any time, in bytes; -1 when it cannot be
    // told.
    qint64 peakAddressSpace() const;
    // Processor seconds the worker has used, to the microsecond; -1 when it cannot be told.
    double processorSeconds() const;

    bool send(const QByteArray &message, int descriptor = -1);
    enum class Received
    {
        Message,
        Closed,
        TimedOut,
        Failed
    };
    // Waits up to timeoutMs (forever when negative) for a message; the descriptor that came
    // with it, if any, goes to descriptor.
    Received receive(int timeoutMs, QByteArray *message, Descriptor *descriptor);

    // Stops the worker at once and reaps it.
    void kill();
    // How the worker ended, once it has (it is reaped then): "ended with exit code 1", "was
    // stopped by signal 11 (Segmentation fault)"; with the processor time it had used.
    // Waits a moment for it to end; empty when it still runs.
    QString ending();
    // Whether the system stopped the worker at its processor time limit.
    bool stoppedAtTimeLimit() const { return m_signal == sigxcpu(); }
    // Whether it was killed (SIGKILL), which no limit of its does.
    bool stoppedByKill() const;

    // ---- The worker's side ----

    // Where a worker finds its channel.
    static constexpr int workerChannel = 3;
    // Gives up, before the worker reads a file, what it does not need: it dies with the
    // program (parent: the program's process id, checked after the death signal is set),
    // writes no core files, keeps at most two malloc arenas and uses smaller thread stacks, and
    // a system-call filter lets it open no files, sockets or programs, and not raise its limits.
    // False, with why, when any of it cannot be done.
    static bool restrictWorker(qint64 parent, QString *why);
    // Stops the worker (SIGXCPU) once it has spent seconds more of processor time, counted
    // exactly; 0 takes the timer off. False when the timer cannot be set.
    static bool limitProcessorTime(double seconds);
    // The channel's messages, on a worker's side.
    static bool send(int channel, const QByteArray &message, int descriptor = -1);
    static Received receive(int channel, int timeoutMs, QByteArray *message, Descriptor *descriptor);

    // ---- Memory shared between the two ----

    struct SharedMemory
    {
        Descriptor descriptor;
        uint8_t *data = nullptr; // writable, until sealed
        size_t bytes = 0;
    };
    // New memory of bytes, mapped writable; false when there is none to be had.
    static bool createShared(size_t bytes, SharedMemory *memory);
    // Unmaps the memory and seals it, so that neither side can change its contents or size
    // from now on; the descriptor stays, to be sent.
    static bool seal(SharedMemory *memory);
    // Sealed memory with a copy of bytes.
    static Descriptor sharedCopyOf(const QByteArray &bytes);
    // Maps bytes of sealed shared memory, private to this process and writable; null, with why,
    // for memory that is not sealed or is smaller than bytes.
    static uint8_t *mapSealed(int descriptor, size_t bytes, QString *why);
    // Maps the first bytes of a file read-only; null when it cannot. Reading past the file's
    // end (when it shrinks meanwhile) stops the process.
    static const uint8_t *mapFile(int descriptor, size_t bytes);
    static void unmap(const void *data, size_t bytes);
    // The size of the file or memory a descriptor names; -1 when it cannot be told.
    static qint64 sizeOf(int descriptor);

    // Another descriptor of what descriptor names (an open file of the program's).
    static Descriptor duplicate(int descriptor);
    // What tells the file a descriptor names from any other and from itself after a change:
    // its device, inode, size and times of change; empty when it cannot be told.
    static QByteArray identityOf(int descriptor);

    // The machine's physical memory in bytes; -1 when it cannot be told.
    static qint64 physicalMemory();

    // The folder of the running program; empty when it cannot be told.
    static QString programFolder();

private:
    WorkerProcess(qint64 pid, Descriptor channel);
    static int sigxcpu();
    bool reap(bool wait);

    qint64 m_pid = -1;
    Descriptor m_channel;
    int m_clock = -1; // its processor-time clock
    bool m_reaped = false;
    int m_exitCode = -1;
    int m_signal = 0;
    double m_seconds = -1;
};
