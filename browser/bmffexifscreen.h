#pragma once

#include <QString>
#include <QtGlobal>

// Whether a file may be handed to Exiv2 0.27's reader of ISO base media files (HEIF, AVIF,
// CR3, JPEG XL) for its metadata. That reader reads the body of every box it visits into
// memory, at every level, descends by recursion, and hands each Exif and XMP block it meets
// to its parsers, adding each Exif block's fields to the ones before: a file of a few hundred
// kilobytes can make it take gigabytes or overflow the stack. The screen walks the boxes as
// that reader does, reading headers and item tables only, and refuses a file whose walk
// exceeds a limit or whose boxes do not fit in their parents. A file that reader does not
// take is admitted. Any thread.
class BmffExifScreen
{
public:
    // What Exiv2 may be made to do for one file; each with why an honest file stays below.
    struct Limits
    {
        // Levels of nested boxes: HEIF's deepest is meta > iprp > ipco > property, a CR3's
        // moov > uuid > CMT box.
        static constexpr int levels = 6;
        // Boxes visited: a phone's HEIC has about a hundred, and the HEIF plug-in takes no
        // more than 1000 items, each an infe box.
        static constexpr int boxes = 4096;
        // Entries of item location boxes, which Exiv2 keeps in a map: one for each item.
        static constexpr int locations = 4096;
        // Bytes of box bodies read into memory, summed over all levels: a CR3's metadata,
        // thumbnail and preview come to about 1 MiB, a HEIC's meta box to a few kilobytes.
        static constexpr qint64 bufferedBytes = qint64(8) << 20;
        // Bytes handed to the TIFF parser (Exif items, CMT boxes), which copies a value for
        // each field naming it and so may take hundreds of times a block's size: as much as
        // one JPEG APP1 segment holds; a CR3's CMT boxes take about 20 KiB.
        static constexpr qint64 tiffBytes = qint64(64) << 10;
        // Bytes handed to the XMP parser, which takes about twenty times a packet's size:
        // twice what a JPEG's XMP segment holds; Canon pads a CR3's XMP to 64 KiB.
        static constexpr qint64 xmpBytes = qint64(128) << 10;
    };

    static bool admits(const QString &path);
};
