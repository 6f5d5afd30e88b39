#pragma once

#include "qtemplate.h"

#include <QList>

// A template of the iris colours, under ":/eyeColor/".
class QEyeColor : public QTemplate
{
public:
    explicit QEyeColor(const QString &name);

    void resolvePaths() override;

    // The process-wide list, built once on first use (thread-safe).
    static QList<QEyeColor> templates();
};
