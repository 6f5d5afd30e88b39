#pragma once

#include "qtemplate.h"

#include <QList>

// A template of the lower eyeliners, under ":/eyeLineLower/".
class QEyelineLower : public QTemplate
{
public:
    explicit QEyelineLower(const QString &name);

    void resolvePaths() override;

    // The process-wide list, built once on first use (thread-safe).
    static QList<QEyelineLower> templates();
};
