#pragma once

#include "iqfileitem.h"

// A picture file: the kind of item the browser and the batch list make, one per path,
// with std::make_shared<IQImageFileItem>(path). Nothing checks the path; the callers
// filter paths first.
class IQImageFileItem : public IQFileItem
{
public:
    using IQFileItem::IQFileItem;

    // Read at the largest size of the picture's aspect ratio that fits size, oriented
    // as the file says. Decoded at that size where the format can (JPEG).
    QImage thumbnail(const QSize &size) override;
    // The file name, suffix included.
    QString text() override;
    // Full size, oriented; null when unreadable.
    QImage image() override;
};
