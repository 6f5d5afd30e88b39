#pragma once

#include "qtemplate.h"

#include <QList>

// A template of the upper eyeliners, under ":/eyeLineUpper/".
class QEyelineUpper : public QTemplate
{
public:
    explicit QEyelineUpper(const QString &name);

    void resolvePaths() override;

    // The process-wide list, built once on first use (thread-safe).
    static QList<QEyelineUpper> templates();
};
