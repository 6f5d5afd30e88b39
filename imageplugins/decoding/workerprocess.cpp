/*
 * Starts a decoder as a separate process, talks to it over a socket, limits and measures it, and
 * takes its pixels through shared memory. In the program, start() makes the channel and spawns the
 * worker, limit() bounds it, send() and receive() pass messages with descriptors, and reap()
 * records how it ended, after which the other calls no longer touch its pid. In the worker,
 * restrictWorker() must run before limitProcessorTime(), since it makes the timer and then
 * installs the filter that forbids making one. Pixels are written into memory from createShared(),
 * fixed by seal(), passed as a descriptor, and mapped on the other side by mapSealed(), which
 * refuses unsealed or short memory.
 */
#include "workerprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <seccomp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

// mapSealed() demands these three together: without the first the file could shrink under a
// mapping, and without the last its bytes could change while they are read. F_SEAL_SEAL, which
// seal() adds, is not asked for.
constexpr unsigned sealsNeeded = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

// A worker's threads: the decoders' own (libde265's, libheif's, dav1d's, which sets its own
// size) need far less than the default of 8 MiB, which counts against the address-space limit.
constexpr size_t workerStackBytes = size_t(2) << 20;

// Runs every start from one thread that lives as long as the program: a worker dies when the
// thread that started it ends.
class Starter
{
public:
    // The static pointer is set once even when several threads call first at the same time, so
    // there is a single starting thread.
    static Starter &instance()
    {
        // Never destroyed: its thread may still start a worker while the program ends.
        static Starter *starter = new Starter;
        return *starter;
    }

    // Queues the task and blocks until it has run, so a task may refer to the caller's local
    // variables. It must not be called from within a task: the only thread that could run the new
    // one would be waiting for it.
    void run(const std::function<void()> &task)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        bool done = false;
        m_tasks.push_back([&] {
            task();
            // The flag is set under the mutex that the caller's wait holds while it tests it, so
            // the wake-up cannot be missed. The flag lives on the caller's stack and is not
            // touched once the lock is released.
            std::lock_guard<std::mutex> finished(m_mutex);
            done = true;
            m_done.notify_all();
        });
        m_more.notify_one();
        // Waiting releases the mutex, which lets loop() take the task. Several callers may wait on
        // m_done at once; each one looks at its own flag, hence notify_all above.
        m_done.wait(lock, [&] { return done; });
    }

private:
    Starter()
    {
        std::thread([this] { loop(); }).detach();
    }

    void loop()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_more.wait(lock, [&] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            // Run with the mutex released: the wrapper made in run() locks it again at its end,
            // and would block for ever if it were still held here. Other callers can also queue
            // tasks meanwhile.
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_more;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_tasks;
};

// The worker's environment: the program's, with the sanitizers' settings for a process that
// lives under an address-space limit and ends without a leak check.
std::vector<std::string> workerEnvironment()
{
    std::vector<std::string> variables;
    // The strings are copied, so the pointers that start() later builds from them do not depend on
    // environ staying unchanged.
    for (char **e = environ; e && *e; ++e)
        variables.emplace_back(*e);
#if defined(__SANITIZE_ADDRESS__)
    // A small quarantine, so that freed memory is soon unmapped, and a failed allocation
    // returned as null, as without the sanitizer.
    const std::string own = "quarantine_size_mb=16:allocator_may_return_null=1:detect_leaks=0";
    bool found = false;
    for (std::string &variable : variables) {
        if (variable.rfind("ASAN_OPTIONS=", 0) == 0) {
            variable += ":" + own;
            found = true;
        }
    }
    if (!found)
        variables.push_back("ASAN_OPTIONS=" + own);
#endif
    return variables;
}

double secondsOfTimeval(const timeval &value)
{
    return double(value.tv_sec) + double(value.tv_usec) / 1e6;
}

QString signalText(int signal)
{
    // For signal 9 this gives "9 (Killed)" in the C locale; a null name becomes "unknown".
    const char *name = strsignal(signal);
    return QStringLiteral("%1 (%2)").arg(signal).arg(QString::fromLocal8Bit(name ? name : "unknown"));
}

// The worker's processor-time timer, made before the filter is installed.
timer_t processorTimer{};
// Set only after timer_create succeeds, since the value of processorTimer alone does not tell
// whether a timer exists. limitProcessorTime() refuses to work until then.
bool hasProcessorTimer = false;

// Turns the library's zero for success into true, so that installFilter() can chain the rules with
// &&. Without arguments the rule holds for every use of the call.
bool addRule(scmp_filter_ctx filter, uint32_t action, int call, unsigned count = 0,
             const scmp_arg_cmp *arguments = nullptr)
{
    return seccomp_rule_add_array(filter, action, call, count, arguments) == 0;
}

// The system calls a worker makes after it is restricted: memory, threads, time, signals for
// its own end, its channel and shared memory, and reading descriptors it was given. Anything
// else fails with EPERM; opening, creating sockets and starting programs among them.
bool installFilter(QString *why)
{
    // The default action answers a call that has no rule with an error instead of ending the
    // process, so a library that tries one can carry on without it.
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter) {
        *why = QStringLiteral("the system-call filter cannot be made");
        return false;
    }
    // Once a rule fails, the rest are skipped and the filter is never loaded, so a partial list is
    // not put into force.
    bool ok = true;
    // timer_settime is here but timer_create is not, so the timer has to exist before the filter.
    // memfd_create, ftruncate, fcntl and sendmsg are what creating, sealing and passing shared
    // memory take.
    for (const int call : {SCMP_SYS(read),
                           SCMP_SYS(write),
                           SCMP_SYS(readv),
                           SCMP_SYS(writev),
                           SCMP_SYS(pread64),
                           SCMP_SYS(lseek),
                           SCMP_SYS(close),
                           SCMP_SYS(fstat),
                           SCMP_SYS(fcntl),
                           SCMP_SYS(ftruncate),
                           SCMP_SYS(memfd_create),
                           SCMP_SYS(sendmsg),
                           SCMP_SYS(recvmsg),
                           SCMP_SYS(poll),
                           SCMP_SYS(ppoll),
                           SCMP_SYS(mmap),
                           SCMP_SYS(munmap),
                           SCMP_SYS(mremap),
                           SCMP_SYS(mprotect),
                           SCMP_SYS(madvise),
                           SCMP_SYS(brk),
                           SCMP_SYS(futex),
                           SCMP_SYS(set_robust_list),
                           SCMP_SYS(get_robust_list),
                           SCMP_SYS(rseq),
                           SCMP_SYS(sched_yield),
                           SCMP_SYS(sched_getaffinity),
                           SCMP_SYS(getpid),
                           SCMP_SYS(gettid),
                           SCMP_SYS(getppid),
                           SCMP_SYS(exit),
                           SCMP_SYS(exit_group),
                           SCMP_SYS(rt_sigprocmask),
                           SCMP_SYS(rt_sigaction),
                           SCMP_SYS(rt_sigreturn),
                           SCMP_SYS(sigaltstack),
                           SCMP_SYS(nanosleep),
                           SCMP_SYS(clock_nanosleep),
                           SCMP_SYS(clock_gettime),
                           SCMP_SYS(clock_getres),
                           SCMP_SYS(gettimeofday),
                           SCMP_SYS(getrusage),
                           SCMP_SYS(getrlimit),
                           SCMP_SYS(getrandom),
                           SCMP_SYS(getcpu),
                           SCMP_SYS(sysinfo),
                           SCMP_SYS(membarrier),
                           SCMP_SYS(pipe2),
                           SCMP_SYS(timer_settime),
                           SCMP_SYS(timer_gettime)})
        ok = ok && addRule(filter, SCMP_ACT_ALLOW, call);
    // Threads, and no other processes: glibc tries clone3 first and takes clone when it is
    // not there.
    const scmp_arg_cmp thread = SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD);
    // The rule looks at the flags in the first argument: with CLONE_THREAD set the call passes,
    // while a fork, which lacks it, gets EPERM.
    ok = ok && addRule(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1, &thread);
    // ENOSYS and not the default EPERM, because only ENOSYS makes glibc fall back to clone. The
    // flags of clone3 lie in a structure in memory, which a filter cannot read, so they cannot be
    // tested as those of clone are.
    ok = ok && addRule(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));
    // Its limits read, never set.
    const scmp_arg_cmp readOnly = SCMP_A2(SCMP_CMP_EQ, 0);
    // The third argument points to the new limits; when it is null the call only reads.
    ok = ok && addRule(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, &readOnly);
    // fstat of a descriptor, as glibc makes it; not of a path.
    const scmp_arg_cmp emptyPath = SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH);
    ok = ok && addRule(filter, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1, &emptyPath);
    // Signals to its own threads only (abort, the sanitizers' reports).
    const scmp_arg_cmp self = SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(getpid()));
    // The process id is taken now and fixed in the rule, so the filter has to be built in the very
    // process it is for.
    ok = ok && addRule(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, &self);
    // Naming its threads.
    const scmp_arg_cmp name = SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME);
    ok = ok && addRule(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, &name);
    // TSYNC puts the filter on threads that already run as well as on the calling one; without it
    // they would stay unrestricted. Loading comes last, when all the rules are in.
    ok = ok && seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0 && seccomp_load(filter) == 0;
    // Frees the library's description only; a loaded filter stays in the kernel until the process
    // ends.
    seccomp_release(filter);
    if (!ok)
        *why = QStringLiteral("the system-call filter cannot be installed");
    return ok;
}

// Whether any thread of a process is running or ready to run, from /proc.
bool anyThreadRunnable(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        // A thread may end between the listing and this open; it is then passed over as not
        // running.
        QFile stat(tasks + QLatin1Char('/') + thread + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name may itself hold a parenthesis, so the last one is sought. In "12 (a) b)
        // R 1" the state R stands two characters after it.
        const int close = text.lastIndexOf(')');
        if (close >= 0 && close + 2 < text.size() && text.at(close + 2) == 'R')
            return true;
    }
    return false;
}

// The processor seconds a process has used, from /proc (to the clock tick).
double processSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command, which is in parentheses and may hold any character.
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    // The text is cut so that the state, field 3 of the line, has index 0. Field 14 is therefore
    // at index 11 and field 15 at index 12, which is why 13 entries are needed.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // utime and stime are fields 14 and 15, 12 and 13 after the state.
    if (fields.size() < 13)
        return -1;
    bool userOk = false;
    bool systemOk = false;
    // Both conversions set their flags here, before the flags are tested below. With 100 ticks a
    // second, 200 and 50 ticks make 2.5 seconds.
    const double ticks = double(fields[11].toLongLong(&userOk) + fields[12].toLongLong(&systemOk));
    const long perSecond = sysconf(_SC_CLK_TCK);
    return userOk && systemOk && perSecond > 0 ? ticks / double(perSecond) : -1;
}

} // namespace

WorkerProcess::Descriptor &WorkerProcess::Descriptor::operator=(Descriptor &&other) noexcept
{
    // The other object gives up its descriptor before this one closes its own, so a descriptor
    // never has two owners.
    if (this != &other)
        reset(other.release());
    return *this;
}

// Hands the descriptor to the caller, who must close it; this object is left with -1.
int WorkerProcess::Descriptor::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

// Closes what is held before taking the new one. Passing the descriptor already held would close
// it and keep its dead number.
void WorkerProcess::Descriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

// Looks up the worker's processor clock once. If that fails, m_clock is left as it was and
// processorSeconds() can read /proc instead.
WorkerProcess::WorkerProcess(qint64 pid, Descriptor channel) : m_pid(pid), m_channel(std::move(channel))
{
    clockid_t clock{};
    if (clock_getcpuclockid(pid_t(pid), &clock) == 0)
        m_clock = int(clock);
}

WorkerProcess::~WorkerProcess()
{
    // Waits for the process as well, so no zombie is left behind. Destroying the object thus ends
    // a worker that still runs.
    kill();
}

std::unique_ptr<WorkerProcess> WorkerProcess::start(const QString &program, QString *why)
{
    int ends[2] = {-1, -1};
    // SOCK_SEQPACKET keeps message boundaries, so one recvmsg in receive() yields exactly one
    // message, and it still reports when the other side closes. SOCK_CLOEXEC keeps both ends out
    // of other programs started meanwhile.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        *why = QStringLiteral("no channel to a worker can be made: %1")
                   .arg(QString::fromLocal8Bit(strerror(errno)));
        return nullptr;
    }
    Descriptor ours(ends[0]);
    Descriptor theirs(ends[1]);
    const QByteArray path = QFile::encodeName(program);
    // The worker gets this process id as an argument; restrictWorker() compares such an id with
    // its real parent.
    const QByteArray parent = QByteArray::number(qint64(getpid()));
    const std::vector<std::string> environment = workerEnvironment();
    pid_t pid = -1;
    int error = 0;
    // The lambda uses local variables by reference, which holds because run() returns only after
    // it has finished.
    Starter::instance().run([&] {
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // The channel at its place, every other descriptor of the program closed.
        posix_spawn_file_actions_adddup2(&actions, theirs.get(), workerChannel);
        posix_spawn_file_actions_addclosefrom_np(&actions, workerChannel + 1);
        // Blocked and ignored signals are inherited through exec. An empty mask and default
        // actions make sure that signals such as SIGXCPU end the worker, whatever the calling
        // program has set.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // These pointers lead into path and parent, which outlive the spawn; the list has to end
        // with a null pointer, as does the one of variables.
        std::vector<char *> arguments{const_cast<char *>(path.constData()), const_cast<char *>("--parent"),
                                      const_cast<char *>(parent.constData()), nullptr};
        std::vector<char *> variables;
        for (const std::string &variable : environment)
            variables.push_back(const_cast<char *>(variable.c_str()));
        variables.push_back(nullptr);
        // posix_spawn returns its error number and need not set errno, so the message below is
        // made from this value.
        error =
            posix_spawn(&pid, path.constData(), &actions, &attributes, arguments.data(), variables.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    });
    if (error != 0) {
        *why = QStringLiteral("the decoder %1 cannot be started: %2")
                   .arg(program, QString::fromLocal8Bit(strerror(error)));
        return nullptr;
    }
    return std::unique_ptr<WorkerProcess>(new WorkerProcess(pid, std::move(ours)));
}

// Allows the worker this much more from now on, on top of what it has already used. Returns false
// when the usage cannot be read or a limit cannot be set.
bool WorkerProcess::limit(double seconds, qint64 bytes)
{
    if (m_reaped || m_pid <= 0)
        return false;
    // RLIMIT_CPU counts whole seconds since the process began, so the usage is added and the sum
    // rounded up, with one second to spare: 3.4 used and 10 allowed give 14 + 1 = 15. Negative
    // allowances count as zero.
    const double used = processorSeconds();
    const qint64 held = addressSpace();
    if (used < 0 || held < 0)
        return false;
    rlimit time{};
    rlimit space{};
    if (prlimit(pid_t(m_pid), RLIMIT_CPU, nullptr, &time) != 0 ||
        prlimit(pid_t(m_pid), RLIMIT_AS, nullptr, &space) != 0)
        return false;
    // Soft limits only: the hard ones stay, so that a worker can be given more for its next
    // file; it cannot raise the soft ones itself.
    time.rlim_cur = std::min<rlim_t>(rlim_t(std::ceil(used + std::max(seconds, 0.0))) + 1, time.rlim_max);
    // RLIMIT_AS covers the whole address space, so what is held is added: 300 MiB held and 200 MiB
    // allowed give a limit of 500 MiB, or the hard limit if that is lower.
    space.rlim_cur = std::min<rlim_t>(rlim_t(held + std::max<qint64>(bytes, 0)), space.rlim_max);
    return prlimit(pid_t(m_pid), RLIMIT_CPU, &time, nullptr) == 0 &&
           prlimit(pid_t(m_pid), RLIMIT_AS, &space, nullptr) == 0;
}

qint64 WorkerProcess::addressSpace() const
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(m_pid));
    if (m_reaped || !statm.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    // The first number of statm is the total size in pages: 1000 pages of 4096 bytes give 4096000.
    // A missing or unreadable number gives -1.
    const qint64 pages = statm.readLine().split(' ').value(0).toLongLong(&ok);
    return ok ? pages * qint64(sysconf(_SC_PAGESIZE)) : -1;
}

// The highest address space over the worker's whole life, not since its last file; -1 once it has
// been reaped.
qint64 WorkerProcess::peakAddressSpace() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(m_pid));
    if (m_reaped || !status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmPeak:")) {
            bool ok = false;
            // The 7 skips "VmPeak:", and the kernel's kB are units of 1024 bytes.
            const qint64 kilobytes = line.mid(7).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kilobytes * 1024 : -1;
        }
    }
    return -1;
}

// After the end it returns what reap() recorded, as the pid may by then belong to another process.
// Before that the clock comes first, being finer than the clock ticks of /proc.
double WorkerProcess::processorSeconds() const
{
    if (m_reaped)
        return m_seconds;
    timespec now{};
    if (m_clock != -1 && clock_gettime(clockid_t(m_clock), &now) == 0)
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    return processSeconds(m_pid);
}

// May reap the worker, which closes the channel and drops messages not yet read. A worker that has
// closed its end counts as not alive even if its process still runs.
bool WorkerProcess::alive()
{
    if (m_reaped || m_pid <= 0 || reap(false))
        return false;
    pollfd channel{m_channel.get(), POLLIN | POLLRDHUP, 0};
    // Data waiting to be read sets only POLLIN, which is no sign of an ending, so just the hang-up
    // and error bits are tested.
    if (poll(&channel, 1, 0) > 0 && (channel.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0)
        return false;
    return true;
}

bool WorkerProcess::runnable() const
{
    return !m_reaped && anyThreadRunnable(m_pid);
}

bool WorkerProcess::send(const QByteArray &message, int descriptor)
{
    return !m_reaped && send(m_channel.get(), message, descriptor);
}

WorkerProcess::Received WorkerProcess::receive(int timeoutMs, QByteArray *message, Descriptor *descriptor)
{
    return m_reaped ? Received::Closed : receive(m_channel.get(), timeoutMs, message, descriptor);
}

// The descriptor travels as ancillary data and the receiver gets its own duplicate; the sender
// still owns and must close the one passed here. A negative descriptor sends the bytes alone.
bool WorkerProcess::send(int channel, const QByteArray &message, int descriptor)
{
    iovec part{const_cast<char *>(message.constData()), size_t(message.size())};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (descriptor >= 0) {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr *rights = CMSG_FIRSTHDR(&header);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &descriptor, sizeof(int));
    }
    for (;;) {
        // MSG_NOSIGNAL makes a closed channel return an error; otherwise SIGPIPE could end the
        // whole program because a worker died.
        const ssize_t sent = sendmsg(channel, &header, MSG_NOSIGNAL);
        if (sent == ssize_t(message.size()))
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        return false;
    }
}

WorkerProcess::Received WorkerProcess::receive(int channel, int timeoutMs, QByteArray *message,
                                               Descriptor *descriptor)
{
    using Clock = std::chrono::steady_clock;
    // A fixed end time, so that interruptions do not lengthen the wait: with 1000 ms and a signal
    // after 300, the next poll waits about 700. A negative timeout waits without end, and zero
    // only looks.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0)
            wait = int(std::max<qint64>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
        pollfd waiting{channel, POLLIN, 0};
        const int ready = poll(&waiting, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Received::Failed;
        if (ready == 0)
            return Received::TimedOut;
        break;
    }
    // One more byte than any message has, to tell one that is too long.
    QByteArray bytes(4096 * 4 + 1, Qt::Uninitialized);
    iovec part{bytes.data(), size_t(bytes.size())};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    // Room for four descriptors, so that surplus ones can be seen and closed; more than fit set
    // MSG_CTRUNC, and the message is refused below.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got = -1;
    do {
        // MSG_CMSG_CLOEXEC marks the descriptors as they arrive, leaving no moment in which a
        // program started by another thread could inherit them.
        got = recvmsg(channel, &header, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    // An empty message also reads as zero bytes and so looks like a closed channel; messages must
    // therefore hold at least one byte.
    if (got == 0)
        return Received::Closed;
    if (got < 0)
        return errno == ECONNRESET ? Received::Closed : Received::Failed;
    // Every descriptor that came is taken, so that none stays open; the first is kept.
    Descriptor first;
    for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        // The length includes the header: with 16 bytes of header and a length of 24, there are 8
        // / 4 = 2 descriptors.
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            if (!first.isValid())
                first.reset(fd);
            else
                ::close(fd);
        }
    }
    // The buffer holds 16385 bytes. A message of exactly that size is not marked as truncated, so
    // the length is tested too, which makes 16384 the longest accepted.
    if ((header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || got == ssize_t(bytes.size()))
        return Received::Failed;
    bytes.truncate(int(got));
    *message = bytes;
    // Assigned even when no descriptor came, so the caller is left with an invalid one and not
    // with that of an earlier message.
    if (descriptor)
        *descriptor = std::move(first);
    return Received::Message;
}

void WorkerProcess::kill()
{
    // The pid test matters: kill() with 0 or a negative number would signal a whole group of
    // processes.
    if (m_reaped || m_pid <= 0)
        return;
    ::kill(pid_t(m_pid), SIGKILL);
    reap(true);
}

// True once the process is gone; false only when not waiting and it still runs. From then on
// m_reaped guards the pid, which the kernel may give to another process.
bool WorkerProcess::reap(bool wait)
{
    if (m_reaped)
        return true;
    int status = 0;
    rusage usage{};
    pid_t done = -1;
    do {
        // wait4 reports the processor time of this one child along with its status. With WNOHANG
        // it returns 0 while the child runs.
        done = wait4(pid_t(m_pid), &status, wait ? 0 : WNOHANG, &usage);
    } while (done < 0 && errno == EINTR);
    if (done == 0)
        return false;
    m_reaped = true;
    // Whatever the worker sent and nobody has read is lost here, so replies have to be received
    // before a call that may reap.
    m_channel.reset();
    if (done < 0)
        return true; // reaped by someone else: how it ended is not known
    m_seconds = secondsOfTimeval(usage.ru_utime) + secondsOfTimeval(usage.ru_stime);
    if (WIFEXITED(status))
        m_exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        m_signal = WTERMSIG(status);
    return true;
}

// Waits up to about half a second, 100 times 5 ms, and gives an empty text if the process still
// runs.
QString WorkerProcess::ending()
{
    // A worker whose channel closed is ending; a moment is enough.
    for (int i = 0; i < 100 && !reap(false); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!m_reaped)
        return QString();
    // A text reads, for example, "was stopped by signal 9 (Killed) after 1.50 s of processor
    // time". When someone else reaped the process neither cause is known, and it is just "ended".
    QString text = m_signal          ? QStringLiteral("was stopped by signal %1").arg(signalText(m_signal))
                   : m_exitCode >= 0 ? QStringLiteral("ended with exit code %1").arg(m_exitCode)
                                     : QStringLiteral("ended");
    if (m_seconds >= 0)
        text += QStringLiteral(" after %1 s of processor time").arg(m_seconds, 0, 'f', 2);
    return text;
}

// True whoever sent SIGKILL: kill() here, or the kernel when memory ran out. False until the
// worker has been reaped.
bool WorkerProcess::stoppedByKill() const
{
    return m_signal == SIGKILL;
}

int WorkerProcess::sigxcpu()
{
    return SIGXCPU;
}

// Called in the worker itself. The steps that open a file or make the timer come first and the
// filter last, since it denies them.
bool WorkerProcess::restrictWorker(qint64 parent, QString *why)
{
    // The parent is checked after the death signal is requested: if it ended before the request no
    // signal would come, but getppid() would then name another process.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != pid_t(parent)) {
        *why = QStringLiteral("the program that started it has ended");
        return false;
    }
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // The first process the kernel takes when memory runs out, before the program.
    if (FILE *score = std::fopen("/proc/self/oom_score_adj", "w")) {
        std::fputs("1000", score);
        std::fclose(score);
    }
    // The timer sends the same signal as the soft RLIMIT_CPU does, so running out of time looks
    // alike to the program in both cases.
    sigevent expiry{};
    expiry.sigev_notify = SIGEV_SIGNAL;
    expiry.sigev_signo = SIGXCPU;
    if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &expiry, &processorTimer) != 0) {
        *why = QStringLiteral("the processor-time timer cannot be made");
        return false;
    }
    hasProcessorTimer = true;
    // Few arenas, so that a worker's address space stays small between files.
    mallopt(M_ARENA_MAX, 2);
#if !defined(__SANITIZE_ADDRESS__)
    // Changes the default for threads created from here on, including those that libraries start
    // without a size of their own.
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_attr_setstacksize(&attributes, workerStackBytes);
        pthread_setattr_default_np(&attributes);
        pthread_attr_destroy(&attributes);
    }
#endif
    return installFilter(why);
}

bool WorkerProcess::limitProcessorTime(double seconds)
{
    if (!hasProcessorTimer)
        return false;
    // An all-zero value stops the timer, which is how zero or negative seconds lift the limit.
    itimerspec timer{};
    if (seconds > 0) {
        // 2.5 seconds become 2 s and 500000000 ns, counted in processor time from this call. A
        // positive time under a nanosecond is raised to 1 ns, as zero would stop the timer
        // instead.
        const double whole = std::floor(seconds);
        timer.it_value.tv_sec = time_t(whole);
        timer.it_value.tv_nsec = long((seconds - whole) * 1e9);
        if (timer.it_value.tv_sec == 0 && timer.it_value.tv_nsec == 0)
            timer.it_value.tv_nsec = 1;
    }
    return timer_settime(processorTimer, 0, &timer, nullptr) == 0;
}

#if defined(MADV_POPULATE_READ)
constexpr int populateRead = MADV_POPULATE_READ;
constexpr int populateWrite = MADV_POPULATE_WRITE;
#else
// For system headers that lack the names. The callers ignore madvise's result, so on a kernel that
// does not know these values the pages are simply made on first use.
constexpr int populateRead = 22; // Linux 5.14
constexpr int populateWrite = 23;
#endif

// Gives zero-filled memory that another process can map by its descriptor. On failure *memory is
// left unchanged; zero bytes are refused, as mmap cannot map them.
bool WorkerProcess::createShared(size_t bytes, SharedMemory *memory)
{
    // Without MFD_ALLOW_SEALING the file would refuse the seals that seal() adds.
    Descriptor fd(memfd_create("glossmere-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd.isValid() || bytes == 0 || ftruncate(fd.get(), off_t(bytes)) != 0)
        return false;
    void *data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (data == MAP_FAILED)
        return false;
    // A large picture's pages made at once, by several threads (one fault at a time as a
    // single-threaded conversion writes them costs more, and so does one thread making them).
    constexpr size_t populatedInParallel = size_t(8) << 20;
    if (bytes >= populatedInParallel) {
        // One part for each full 8 MiB, four at most: 20 MiB give 2 parts of 10 MiB, and 100 MiB
        // give 4 of 25 MiB.
        const size_t parts = std::clamp<size_t>(bytes / populatedInParallel, 1, 4);
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        // Rounded up to whole pages because madvise needs a page-aligned start; the last part is
        // cut to what remains.
        const size_t part = (bytes / parts + page - 1) / page * page;
        std::vector<std::thread> makers;
        // Starts at the second part, as the calling thread makes the first one itself.
        for (size_t begin = part; begin < bytes; begin += part)
            makers.emplace_back([=] {
                madvise(static_cast<uint8_t *>(data) + begin, std::min(part, bytes - begin), populateWrite);
            });
        madvise(data, std::min(part, bytes), populateWrite);
        // Joined before the memory is handed over, so no thread still works on the mapping when
        // seal() removes it.
        for (std::thread &maker : makers)
            maker.join();
    }
    memory->descriptor = std::move(fd);
    memory->data = static_cast<uint8_t *>(data);
    memory->bytes = bytes;
    return true;
}

bool WorkerProcess::seal(SharedMemory *memory)
{
    // The mapping has to go first: the kernel refuses F_SEAL_WRITE while a writable shared mapping
    // exists. The pointer is dead afterwards and is set to null.
    if (memory->data) {
        munmap(memory->data, memory->bytes);
        memory->data = nullptr;
    }
    return memory->descriptor.isValid() &&
           fcntl(memory->descriptor.get(), F_ADD_SEALS, sealsNeeded | F_SEAL_SEAL) == 0;
}

// Copies the bytes into sealed memory that can be sent as a descriptor; empty input or any failure
// gives an invalid one.
WorkerProcess::Descriptor WorkerProcess::sharedCopyOf(const QByteArray &bytes)
{
    SharedMemory memory;
    if (bytes.isEmpty() || !createShared(size_t(bytes.size()), &memory))
        return Descriptor();
    std::memcpy(memory.data, bytes.constData(), size_t(bytes.size()));
    return seal(&memory) ? std::move(memory.descriptor) : Descriptor();
}

uint8_t *WorkerProcess::mapSealed(int descriptor, size_t bytes, QString *why)
{
    // The seals are checked before the size: only when the file can no longer shrink does the size
    // stay true, and reading past its end would raise SIGBUS. A file that cannot carry seals fails
    // here as well.
    const int seals = fcntl(descriptor, F_GET_SEALS);
    if (seals < 0 || (unsigned(seals) & sealsNeeded) != sealsNeeded) {
        *why = QStringLiteral("the decoder's pixels are not sealed");
        return nullptr;
    }
    if (bytes == 0 || sizeOf(descriptor) < qint64(bytes)) {
        *why = QStringLiteral("the decoder's pixels are fewer than it says");
        return nullptr;
    }
    // A private mapping may be writable despite the write seal, because a written page becomes
    // this process's own copy. The caller releases it through unmap() with the same size.
    void *data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, descriptor, 0);
    if (data == MAP_FAILED) {
        *why = QStringLiteral("the decoder's pixels cannot be mapped: %1")
                   .arg(QString::fromLocal8Bit(strerror(errno)));
        return nullptr;
    }
    // The pages mapped at once for reading, still shared until written (MAP_POPULATE would
    // copy them all); a system without it maps them as they are read.
    madvise(data, bytes, populateRead);
    return static_cast<uint8_t *>(data);
}

// Checks neither seals nor size: bytes must not reach beyond the file's last page, where reading
// raises SIGBUS. Null stands for an empty or failed mapping.
const uint8_t *WorkerProcess::mapFile(int descriptor, size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void *data = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, descriptor, 0);
    return data == MAP_FAILED ? nullptr : static_cast<const uint8_t *>(data);
}

// Accepts null or zero bytes, so the result of a failed mapping can be passed; otherwise bytes
// must be the size that was mapped.
void WorkerProcess::unmap(const void *data, size_t bytes)
{
    if (data && bytes)
        munmap(const_cast<void *>(data), bytes);
}

// The -1 for a failed fstat is below every wanted size, so mapSealed() refuses that case too.
qint64 WorkerProcess::sizeOf(int descriptor)
{
    struct stat info
    {};
    return fstat(descriptor, &info) == 0 ? qint64(info.st_size) : -1;
}

// The duplicate closes separately but shares the file position with the original, so a seek or
// read through one moves the other.
WorkerProcess::Descriptor WorkerProcess::duplicate(int descriptor)
{
    return Descriptor(descriptor >= 0 ? fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1);
}

// Joins device, inode, size, modification time and change time, as in "12:34:5000:100.7:100.9".
// The nanoseconds are not padded, so the text is for comparing only. Writing to the file normally
// alters it; an empty result means that the file could not be examined.
QByteArray WorkerProcess::identityOf(int descriptor)
{
    struct stat info
    {};
    if (descriptor < 0 || fstat(descriptor, &info) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino)) +
           ':' + QByteArray::number(qint64(info.st_size)) + ':' +
           QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ':' +
           QByteArray::number(qint64(info.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qint64(info.st_ctim.tv_nsec));
}

qint64 WorkerProcess::physicalMemory()
{
    // sysconf gives -1 for a value it does not know, so both are tested before multiplying, which
    // is done in 64 bits to avoid overflow.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageBytes = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageBytes > 0 ? qint64(pages) * qint64(pageBytes) : -1;
}

QString WorkerProcess::programFolder()
{
    // If the program's file was removed or replaced while it runs, the link's target ends in "
    // (deleted)" and does not exist, which gives an empty text.
    const QFileInfo self(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return self.exists() ? self.absolutePath() : QString();
}
