#pragma once

#include "iqbaseenginecontroller.h"
#include "iqnetworkrun.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <functional>

// A network tool's controller as the preview panels run it: when the mode's model is
// missing or cannot be used, a run leaves the buffer it was given as it is (the data source
// hands over a copy of the image shown) and reports the failure, so that the document stays
// as it was; modelUnavailable is called first, in the controller's (the GUI) thread, so
// that the panel can tell the user. Previews (processImage) already give the unchanged
// pixels.
template <class Controller> class IQModelFallback : public Controller
{
public:
    // GUI thread; set before the first run.
    std::function<void()> modelUnavailable;

    int process(IQBGRData *dst, const IQImageTransform *transform) override
    {
        QMutexLocker locker(&this->mutex());
        const int code = Controller::process(dst, transform);
        if (code != IQNetworkNoModel && code != IQNetworkFailed)
            return code;
        // Posted before the data source posts the result, so it arrives first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (modelUnavailable)
                    modelUnavailable();
            },
            Qt::QueuedConnection);
        return code;
    }
};
