#pragma once

#include "qtemplate.h"

// A lipstick look: no folder and no list; its paths stay empty.
class QLipstick : public QTemplate
{
public:
    explicit QLipstick(const QString &name);
};
