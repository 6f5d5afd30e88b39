#pragma once

#include "qtemplate.h"

#include <QColor>
#include <QList>
#include <QStringList>

// A template of the blush looks, under ":/blush/", drawn in one layer picture per colour.
class QBlush : public QTemplate
{
public:
    QBlush(const QString &name, const QList<QColor> &colors);

    // Also appends one layer path per colour (appends, never clears).
    void resolvePaths() override;

    // The process-wide list, built once on first use (thread-safe).
    static const QList<QBlush> &templates();

    QStringList layerPaths; // folder + name + "_" + k + ".png", k = 1 .. colour count
    QList<QColor> colors;   // one per layer, alpha 255
};
