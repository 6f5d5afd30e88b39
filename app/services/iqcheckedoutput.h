#pragma once

#include <QIODevice>

class QFileDevice;

// Passes an encoder's output on to a file and remembers whether any of it was lost. A file
// reports a short write (full disk, size limit) as a byte count without an error, which an
// encoder may ignore. After a loss the rest is discarded while the encoder is told all went
// well: encoders that abort on a write error leak (Qt's PNG writer does). The file must be
// open for writing and outlive this device; check failed() after writing.
class IQCheckedOutput : public QIODevice
{
public:
    explicit IQCheckedOutput(QFileDevice *file);

    bool failed() const { return m_lost; }
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 len) override;

private:
    QFileDevice *m_file;
    bool m_lost = false;
};
