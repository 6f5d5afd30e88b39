/*
 * Collects the gallery's pages in one shared list, which Registration objects append to and all()
 * hands out as a sorted copy.
 */
#include "gallerypages.h"

#include <algorithm>

namespace {

// The function-local static is built on first use, so static objects in other files can register
// in any order.
std::vector<GalleryPage> &registry()
{
    static std::vector<GalleryPage> pages;
    return pages;
}

} // namespace

GalleryPages::Registration::Registration(GalleryPage page)
{
    registry().push_back(std::move(page));
}

std::vector<GalleryPage> GalleryPages::all()
{
    std::vector<GalleryPage> pages = registry();
    std::sort(pages.begin(), pages.end(),
              [](const GalleryPage &a, const GalleryPage &b) { return a.name < b.name; });
    return pages;
}

QString GalleryPages::samplePhoto(const QString &name)
{
    return QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/") + name;
}
