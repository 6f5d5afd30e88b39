#pragma once

#include "qtemplate.h"

#include <QList>

// A template of the lower eyelashes, under ":/eyeLashLower/".
class QEyelashLower : public QTemplate
{
public:
    explicit QEyelashLower(const QString &name);

    void resolvePaths() override;

    // The process-wide list, built once on first use (thread-safe).
    static QList<QEyelashLower> templates();
};
