#pragma once

#include "iqbaseenginecontroller.h"

// The Crop tool's controller: the panel only reads the size of its source buffer.
class IQCropEngineController : public IQBaseEngineController
{
    Q_OBJECT
public:
    using IQBaseEngineController::IQBaseEngineController;
};
