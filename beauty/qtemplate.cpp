/*
 * Derives resource paths by joining folder, name and suffix as strings, without checking that a
 * file exists.
 */
#include "qtemplate.h"

QTemplate::QTemplate(const QString &name) : name(name) {}

QTemplate::~QTemplate() = default;

void QTemplate::resolvePaths() {}

void QTemplate::resolveIn(const QString &folder)
{
    const QString base = folder + name;
    previewPath = base + QStringLiteral(".jpg");
    templatePath = base + QStringLiteral(".tmt");
}

void QTemplate::appendLayerPaths(const QString &folder, int count, QStringList &paths) const
{
    // Numbering starts at 1; a count of zero adds nothing, and entries already in paths are kept.
    for (int k = 1; k <= count; ++k)
        paths.append(folder + name + QLatin1Char('_') + QString::number(k) + QStringLiteral(".png"));
}
