#pragma once

// A dialog's child by object name; fails the calling test when there is none.
#include <QLatin1String>
#include <QWidget>

#include <gtest/gtest.h>

namespace editortest {

template <typename W> W *part(QWidget *dialog, const char *name)
{
    W *widget = dialog->findChild<W *>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

} // namespace editortest
