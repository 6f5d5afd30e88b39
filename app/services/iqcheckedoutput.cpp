/*
 * Forwards writes and seeks to the file until the first failure, after which only the device's own
 * position still moves.
 */
#include "iqcheckedoutput.h"

#include <QFileDevice>

IQCheckedOutput::IQCheckedOutput(QFileDevice *file) : m_file(file)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 IQCheckedOutput::size() const
{
    return m_file->size();
}

bool IQCheckedOutput::seek(qint64 pos)
{
    // A failed seek counts as a loss too, because the bytes after it would land in the wrong
    // place.
    if (!m_lost && !m_file->seek(pos))
        m_lost = true;
    return QIODevice::seek(pos);
}

qint64 IQCheckedOutput::readData(char *, qint64)
{
    return -1;
}

qint64 IQCheckedOutput::writeData(const char *data, qint64 len)
{
    qint64 done = 0;
    while (!m_lost && done < len) {
        // After a short write the next call fails and sets the file's error text.
        const qint64 n = m_file->write(data + done, len - done);
        if (n <= 0)
            m_lost = true;
        else
            done += n;
    }
    return len;
}
