/*
 * Renders a film look through one film context per engine, on top of film tables that all engines
 * share. The first constructor that finds the tables missing loads them. setImage starts a fresh
 * context, the setters choose type, films and grain in it, and apply renders there and copies the
 * result out, so setImage has to come first.
 */
#include "iqfilmengine.h"

#include <QFile>

#include <climits>
#include <cstring>
#include <mutex>

namespace {

// Serialises loading, so that a preview and a run starting together read the file once.
std::mutex &loadMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

IQFilmEngine::IQFilmEngine()
{
    // Held across both check and load, so a second engine waits and then finds the tables present.
    // After a failed load the next engine constructed tries again.
    std::lock_guard<std::mutex> lock(loadMutex());
    if (!film_data_loaded())
        loadFilmData();
}

IQFilmEngine::~IQFilmEngine()
{
    film_release(&m_context);
    m_context = {};
}

int IQFilmEngine::setImage(const uchar *src, int width, int height, int stride, bool keepRows)
{
    // Drops the previous image together with its film and grain choices, so the setters must be
    // called again afterwards.
    reset();
    film_reset(&m_context);
    int rc = film_set_image(&m_context, src, width, height, stride, keepRows ? 1 : 0);
    if (rc != FILM_OK)
        return rc;
    double scale = 1.0;
    film_size_factor(&scale, width, height, 0);
    return film_set_grain_scale(&m_context, scale);
}

int IQFilmEngine::setFilmType(int type)
{
    return film_set_type(&m_context, type);
}

int IQFilmEngine::setFilm(int n)
{
    return film_set_lut(&m_context, n);
}

int IQFilmEngine::setFilm2(int n)
{
    return film_set_lut2(&m_context, n);
}

int IQFilmEngine::setFilm3(int n)
{
    return film_set_lut3(&m_context, n);
}

int IQFilmEngine::setFilm4(int n)
{
    return film_set_lut4(&m_context, n);
}

int IQFilmEngine::setGrain(int n)
{
    return film_set_grain(&m_context, n);
}

int IQFilmEngine::setGrainStrength(int strength)
{
    return film_set_grain_strength(&m_context, strength);
}

int IQFilmEngine::setGrainScale(double scale)
{
    return film_set_grain_scale(&m_context, scale);
}

int IQFilmEngine::sizeFactor(double *out) const
{
    // The size comes from the context, so an image must have been set.
    return film_size_factor(out, m_context.width, m_context.height, 1);
}

void IQFilmEngine::reset()
{
    film_release(&m_context);
    m_context = {};
}

int IQFilmEngine::apply(uchar *dst, int width, int height, int stride)
{
    // The target must have the size given to setImage, but its stride may differ, hence the
    // row-by-row copy below. For width 100, a stride of 299 gives 99 and is refused.
    if (!dst || width != m_context.width || height != m_context.height || stride / 3 < width)
        return FILM_ERR_ARGUMENT;
    const int rc = film_apply(&m_context);
    if (rc != FILM_OK)
        return rc;
    const size_t bytes = size_t(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + size_t(y) * size_t(stride), m_context.image + size_t(y) * size_t(m_context.stride),
                    bytes);
    return FILM_OK;
}

const QString &IQFilmEngine::filmDataPath()
{
    static const QString path = QStringLiteral(":/film/data/filmdata/film.data");
    return path;
}

int IQFilmEngine::loadFilmData(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Film tables %s cannot be read: %s", qPrintable(path), qPrintable(file.errorString()));
        return FILM_ERR_NO_DATA;
    }
    const QByteArray data = file.readAll();
    // The length is passed as an int, so a larger size is capped instead of wrapping.
    const int rc = film_load_data(data.constData(), int(qMin<qint64>(data.size(), INT_MAX)));
    if (rc != FILM_OK)
        qWarning("Film tables %s are damaged (%lld bytes)", qPrintable(path), qint64(data.size()));
    return rc;
}
