#pragma once

#include "qtemplate.h"

#include <QList>

// A template of the contact-lens looks, under ":/contactlen/".
class QColoredContact : public QTemplate
{
public:
    explicit QColoredContact(const QString &name);

    void resolvePaths() override;

    // The process-wide list, built once on first use (thread-safe).
    static QList<QColoredContact> templates();
};
