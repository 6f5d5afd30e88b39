#pragma once

// Resident memory of this process, read from /proc (Linux; 0 elsewhere), and its
// processor time.

#include <QByteArray>
#include <QFile>
#include <QString>

#if defined(__unix__)
#include <sys/resource.h>
#endif

// The field of /proc/self/status, e.g. "VmRSS:" or "VmHWM:", in MiB.
inline double residentMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Starts a new resident peak (VmHWM) from the current size.
inline void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Processor time of all threads of this process so far, user and system, in seconds
// (0 where getrusage is missing). Unlike wall time it hardly moves with the machine's load.
inline double processCpuSeconds()
{
#if defined(__unix__)
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
    return 0;
}
