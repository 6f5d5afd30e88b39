#pragma once

#include <QImage>
#include <QRunnable>
#include <QString>
#include <QThread>

// Decodes the image that is about to be edited, off the GUI thread: oriented, stretched to
// a width that is a multiple of 4, 32-bit ARGB, with a one-bit mask of its transparent
// pixels. Started once as a QThread; the owner deletes it after finished().
class IQImageReadThread : public QThread, public QRunnable
{
    Q_OBJECT
public:
    explicit IQImageReadThread(const QString &file);
    ~IQImageReadThread() override;

    void run() override;

signals:
    // Emitted once, from the reading thread, at the end of run(). image is null when the
    // file cannot be read; mask is null then, for camera RAW files and for images without
    // an alpha channel. Set mask pixels mark transparent image pixels.
    void readFinished(QString file, QImage image, QImage mask);

private:
    QString m_file;
};
