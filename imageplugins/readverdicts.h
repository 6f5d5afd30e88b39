#pragma once

#include "imagedecoding.h"

#include <QByteArray>
#include <QHash>
#include <QSize>
#include <QString>

#include <deque>
#include <mutex>

// What the decoding workers found of files, kept for the program's run so that the handlers of
// one file (Qt makes one for each step of a read) ask a worker once: what the file's probe
// showed or why it is not read, which reads of it were refused at which size, and why its
// metadata was not read. A file is
// known by an identity that changes with its contents (its path with device, inode, size and
// times of change; for bytes in memory, their size and hash), so a changed file is asked
// afresh. Only verdicts on the file are kept, not failures of the machine. Thread-safe.
class ReadVerdicts
{
public:
    static ReadVerdicts &instance();

    // The identity of the file at path that descriptor reads; empty when it cannot be told.
    static QByteArray fileIdentity(const QString &path, int descriptor);

    struct Probe
    {
        bool known = false;
        bool readable = false;
        ImageDecoding::Properties properties; // when readable
        QString reason;                       // when not
    };
    Probe probe(const QByteArray &file) const;
    void setReadable(const QByteArray &file, const ImageDecoding::Properties &properties);
    void setUnreadable(const QByteArray &file, const QString &reason);

    // Why a read of the file at size (its full size for a full read) was refused; empty when
    // none was.
    QString readRefusal(const QByteArray &file, QSize size) const;
    void setReadRefused(const QByteArray &file, QSize size, const QString &reason);

    // Why the file's metadata was not read; empty when it was, or was not asked.
    QString metadataRefusal(const QByteArray &file) const;
    void setMetadataRefused(const QByteArray &file, const QString &reason);

    // Files remembered; the first remembered are forgotten past it.
    static constexpr int maxFiles = 4096;

private:
    struct Entry
    {
        Probe probe;
        QHash<quint64, QString> refusedReads; // by size
        QString refusedMetadata;
    };
    Entry &entry(const QByteArray &file);

    mutable std::mutex m_mutex;
    QHash<QByteArray, Entry> m_files;
    std::deque<QByteArray> m_order; // oldest first
};
