#pragma once

// What the network tools' controllers share: their result codes, the guard that
// turns a failing network into a code, and the tool-button preview path.

#include <QImage>

#include <functional>

class IQBGRData;

// Results of a network tool's processBuffer and process; 0 is success. On any other
// code the destination was not written.
enum IQNetworkResult
{
    IQNetworkOk = 0,
    IQNetworkOutOfMemory = -201, // as the data source's own code
    IQNetworkBadBuffer = -301,   // no source pixels, or buffers of different sizes
    IQNetworkNoModel = -302,     // the model file is missing or unreadable
    IQNetworkFailed = -303       // the network library rejected the model or the input
};

// Runs body and returns IQNetworkOk, or the code for what it threw (with a warning
// naming tool). Nothing thrown escapes.
int runNetworkGuarded(const char *tool, const std::function<void()> &body);

// Copies height rows of width * 3 bytes between buffers of their own strides.
void copyBgrRows(const uchar *src, int srcStride, uchar *dst, int dstStride, int width, int height);

// The preview of image: a B, G, R copy of it processed into a second copy by
// process (which leaves that copy alone when it fails), returned as a BGR888 image
// owning its buffer. A copy of image when the buffers cannot be made.
QImage processPreview(const QImage &image, const std::function<int(const IQBGRData &, IQBGRData &)> &process);
