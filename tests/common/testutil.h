#pragma once

#include <QImage>
#include <QString>

#include <functional>

namespace testutil {

// Folder of the checked-in sample photographs.
QString dataPath(const QString &name);

// Where failing tests write the images they compared.
QString outputPath(const QString &name);

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 5000);

// A deterministic image whose channels all differ from each other and from pixel to pixel.
QImage patternImage(int width, int height, QImage::Format format = QImage::Format_ARGB32);

} // namespace testutil
