#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// One page of the gallery: a widget set up to show one state of a control.
struct GalleryPage
{
    QString name;
    QSize size;
    std::function<QWidget *()> create;
};

// Pages register themselves from static objects in their own source files.
class GalleryPages
{
public:
    struct Registration
    {
        explicit Registration(GalleryPage page);
    };

    // Sorted by name.
    static std::vector<GalleryPage> all();

    // Folder of the sample photographs checked in with the tests.
    static QString samplePhoto(const QString &name);
};
