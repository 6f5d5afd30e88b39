#pragma once

// HEIC files put together from the coded picture of a file that heif-enc wrote: one
// picture, a grid of copies of it, or a picture with an alpha picture, and the
// picture's sequence parameter set rewritten to declare another coded size.

#include <QByteArray>
#include <QSize>

namespace heiffixture {

// The single coded picture of an opaque heif-enc file: its hvcC box body and its coded
// data (NAL units after four-byte lengths). Empty on failure.
struct CodedPicture
{
    QByteArray configuration;
    QByteArray data;
    QSize size; // as its ispe states it
};
CodedPicture codedPicture(const QByteArray &heic);

// NAL unit types of the parameter sets.
constexpr int kSps = 33;
constexpr int kPps = 34;
// The first NAL unit of that type (header included, emulation prevention in place) of an
// hvcC body; empty when there is none.
QByteArray nalUnitOf(const QByteArray &configuration, int type);
// The hvcC body with its first sequence parameter set replaced by sps.
QByteArray withSps(const QByteArray &configuration, const QByteArray &sps);

// sps declaring coded luma samples, with a conformance window that crops them to shown
// (at the top left). Empty when the parameter set cannot be read.
QByteArray resizedSps(const QByteArray &sps, QSize coded, QSize shown);

// The exp-Golomb fields of sps up to the picture size, for checks of resizedSps.
struct SpsSize
{
    bool valid = false;
    QSize coded;
    QSize shown; // coded less the conformance window
};
SpsSize readSps(const QByteArray &sps);

struct Layout
{
    CodedPicture picture;
    int columns = 0; // a grid of columns x rows copies of the picture; 0 for the picture alone
    int rows = 0;
    QByteArray alphaConfiguration; // when set, an alpha picture of the same data with this hvcC
};
QByteArray heicFile(const Layout &layout);

} // namespace heiffixture
