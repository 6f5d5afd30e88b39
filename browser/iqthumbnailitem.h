#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

// One entry of a thumbnail list, as the list sees it. Items are plain values shared by
// std::shared_ptr and used from the GUI thread only.
class IQThumbnailItem
{
public:
    // The picture scaled to fit inside size; a null image when it cannot be read.
    virtual QImage thumbnail(const QSize &size) = 0;
    // Label under the thumbnail; also the list's name value.
    virtual QString text() = 0;
    virtual QString suffix() = 0;
    // Invalid where the file system keeps no creation time.
    virtual QDateTime createdTime() = 0;
    virtual QDateTime addedTime() = 0;
    // Unique in the process; the key of the list's item map.
    virtual QString id() = 0;
    virtual QString toolTip() = 0;
    virtual ~IQThumbnailItem() = default;
};
