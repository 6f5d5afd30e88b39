#pragma once

#include "iqface.h"
#include "iqoffscreenimage.h"

#include <memory>
#include <vector>

// Faces found by the face kit's detector in a YUYV record (at most 32); empty when
// the detector cannot be created or finds nothing. The record's size is unchanged.
// status, when given, receives FK_OK when the detector ran, else the kit's failure
// code (creation or search), which tells "no face" from "no detector".
std::vector<std::shared_ptr<IQFace>> detectFacesInOffscreen(const IQOffscreenImage *image,
                                                            int *status = nullptr);
