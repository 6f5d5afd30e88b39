#pragma once

// Pieces shared by the editor benchmarks: sample photos enlarged to camera size, and the
// editor page beside the application's dock in a shown window.
#include "iqeditingframe.h"
#include "iqtoolsframe.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <QWidget>

namespace benchpage {

// The picture at path enlarged to size, in the format the image read thread delivers.
inline QImage enlargedPhoto(const QString &path, QSize size)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read()
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// The page and the dock side by side in a shown window of the given size.
struct PageWindow
{
    explicit PageWindow(QSize size)
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new IQEditingFrame();
        dock = new IQToolsFrame();
        layout->addWidget(page, 1);
        layout->addWidget(dock);
        page->setToolsFrame(dock);
        window.resize(size);
        window.show();
        QCoreApplication::processEvents();
    }

    QWidget window;
    IQEditingFrame *page = nullptr;
    IQToolsFrame *dock = nullptr;
};

} // namespace benchpage
