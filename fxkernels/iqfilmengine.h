#pragma once

#include "film_engine.h"

#include <QString>
#include <QtGlobal>

// One film emulation run or preview over 8-bit BGR rows: construct, setImage, the
// setters, apply, destroy. Engines in different threads run at the same time; each has
// its own context, and the film table file is loaded once for the process.
class IQFilmEngine
{
public:
    // Loads the film table file when no engine has loaded it yet.
    IQFilmEngine();
    virtual ~IQFilmEngine();

    IQFilmEngine(const IQFilmEngine &) = delete;
    IQFilmEngine &operator=(const IQFilmEngine &) = delete;

    // Starts over with a copy of the rows (bottom row first unless keepRows) and the
    // grain scale of the image size.
    int setImage(const uchar *src, int width, int height, int stride, bool keepRows);
    int setFilmType(int type);
    int setFilm(int n);
    int setFilm2(int n);
    int setFilm3(int n);
    int setFilm4(int n);
    int setGrain(int n);
    int setGrainStrength(int strength);
    int setGrainScale(double scale);
    // The grain scale of kind 1 for the image's size.
    int sizeFactor(double *out) const;
    void reset();

    // Runs the film and writes the result into dst, which must have the image's width
    // and height. On failure dst is left untouched and the code is returned.
    int apply(uchar *dst, int width, int height, int stride);

    static const QString &filmDataPath();
    // Reads the film table file and makes it the process-wide table buffer.
    static int loadFilmData(const QString &path = filmDataPath());

private:
    film_context m_context{};
};
