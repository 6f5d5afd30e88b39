#pragma once

#include <QImage>
#include <QString>

#include <functional>

namespace testutil {

// Folder of the checked-in sample photographs.
QString dataPath(const QString &name);

// Where failing tests write the images they compared.
QString outputPath(const QString &name);

// How much longer than on a quiet machine a test waits for what it expects: the factor
// GLOSSMERE_TEST_WAIT_SCALE gives (scripts/test.sh sets it for a slow, shared machine), 1 when
// unset. Only the bounds of waits scale; a wait whose condition holds ends as soon as it does.
double waitScale();

// A wait's bound of ms on a quiet machine, scaled by waitScale().
int waitBound(int ms);

// Runs the event loop until pred() holds or waitBound(timeoutMs) passes; returns pred().
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 5000);

// Runs the event loop for ms (not scaled): for letting posted events and timers run when there
// is nothing to wait for, or for checking that something does not happen.
void settle(int ms);

// A deterministic image whose channels all differ from each other and from pixel to pixel.
QImage patternImage(int width, int height, QImage::Format format = QImage::Format_ARGB32);

} // namespace testutil
