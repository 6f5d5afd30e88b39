/*
 * Keeps verdicts in a hash by file identity, with a queue of the same keys that bounds it. Setters
 * make their entry through entry(); lookups only search, so asking about an unknown file adds and
 * evicts nothing. Both work under m_mutex, and lookups return copies that stay valid after it is
 * released.
 */
#include "readverdicts.h"

#include "workerprocess.h"

#include <QFile>

namespace {

quint64 keyOf(QSize size)
{
    // Width fills the high 32 bits, height the low: 2 x 3 gives 0x200000003. The quint32 cast
    // keeps a negative height from spilling into the width.
    return (quint64(quint32(size.width())) << 32) | quint32(size.height());
}

} // namespace

ReadVerdicts &ReadVerdicts::instance()
{
    // Never destroyed: reads may still be under way on other threads while the program ends.
    static ReadVerdicts *verdicts = new ReadVerdicts;
    return *verdicts;
}

QByteArray ReadVerdicts::fileIdentity(const QString &path, int descriptor)
{
    const QByteArray stat = WorkerProcess::identityOf(descriptor);
    return stat.isEmpty() ? QByteArray() : QFile::encodeName(path) + '\0' + stat;
}

// The caller must hold m_mutex, and use the reference before releasing it, since a later call may
// evict the entry.
ReadVerdicts::Entry &ReadVerdicts::entry(const QByteArray &file)
{
    auto found = m_files.find(file);
    if (found != m_files.end())
        return *found;
    m_order.push_back(file);
    // The new key is already at the back, so the 4097th file drops the oldest, not itself. Finding
    // an existing entry does not renew its place.
    while (int(m_order.size()) > maxFiles) {
        m_files.remove(m_order.front());
        m_order.pop_front();
    }
    return m_files[file];
}

ReadVerdicts::Probe ReadVerdicts::probe(const QByteArray &file) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_files.constFind(file);
    return found == m_files.constEnd() ? Probe() : found->probe;
}

void ReadVerdicts::setReadable(const QByteArray &file, const ImageDecoding::Properties &properties)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Probe &probe = entry(file).probe;
    probe.known = true;
    probe.readable = true;
    probe.properties = properties;
}

void ReadVerdicts::setUnreadable(const QByteArray &file, const QString &reason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Probe &probe = entry(file).probe;
    probe.known = true;
    probe.readable = false;
    probe.reason = reason;
}

QString ReadVerdicts::readRefusal(const QByteArray &file, QSize size) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_files.constFind(file);
    return found == m_files.constEnd() ? QString() : found->refusedReads.value(keyOf(size));
}

void ReadVerdicts::setReadRefused(const QByteArray &file, QSize size, const QString &reason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    entry(file).refusedReads.insert(keyOf(size), reason);
}

QString ReadVerdicts::metadataRefusal(const QByteArray &file) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_files.constFind(file);
    return found == m_files.constEnd() ? QString() : found->refusedMetadata;
}

void ReadVerdicts::setMetadataRefused(const QByteArray &file, const QString &reason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    entry(file).refusedMetadata = reason;
}
