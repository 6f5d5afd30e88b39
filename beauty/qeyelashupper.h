#pragma once

#include "qtemplate.h"

#include <QList>

// A template of the upper eyelashes, under ":/eyeLashUpper/".
class QEyelashUpper : public QTemplate
{
public:
    explicit QEyelashUpper(const QString &name);

    void resolvePaths() override;

    // The process-wide list, built once on first use (thread-safe).
    static QList<QEyelashUpper> templates();
};
