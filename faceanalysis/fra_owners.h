/*
 * Scoped holders whose record starts empty and is filled through the public member; the destructor
 * passes mem and the record's address to the matching release function. Copying is deleted because
 * two holders of one record would release it twice.
 */
#pragma once

// Owners of the work records a mask build makes, each released on every path.

#include "fra_facelist.h"
#include "fra_image.h"
#include "fra_input.h"

namespace fra {

struct WorkImage
{
    void *mem;
    fra_input rec{};
    explicit WorkImage(void *m) : mem(m) {}
    ~WorkImage() { fra_input_free(mem, &rec); }
    WorkImage(const WorkImage &) = delete;
    WorkImage &operator=(const WorkImage &) = delete;
};

struct WorkMask
{
    void *mem;
    fra_image *img = nullptr;
    explicit WorkMask(void *m) : mem(m) {}
    ~WorkMask() { fra_image_free(mem, &img); }
    WorkMask(const WorkMask &) = delete;
    WorkMask &operator=(const WorkMask &) = delete;
};

struct FaceList
{
    void *mem;
    fra_face_list list{};
    explicit FaceList(void *m) : mem(m) {}
    ~FaceList() { fra_faces_free(mem, &list); }
    FaceList(const FaceList &) = delete;
    FaceList &operator=(const FaceList &) = delete;
};

} // namespace fra
