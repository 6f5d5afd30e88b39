#pragma once

// Resident memory of this process, read from /proc (Linux; 0 elsewhere).

#include <QByteArray>
#include <QFile>
#include <QString>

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
