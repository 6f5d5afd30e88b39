/*
 * Completes a new settings object with the first entry of each makeup template list, and tells
 * whether settings still stand at their defaults. The lists must not be empty, because constFirst
 * needs an element.
 */
#include "iqfaceparams.h"

#include "qblush.h"
#include "qcoloredcontact.h"
#include "qeyecolor.h"
#include "qeyelashlower.h"
#include "qeyelashupper.h"
#include "qeyelinelower.h"
#include "qeyelineupper.h"
#include "qeyeshadow.h"

IQFaceParams::IQFaceParams()
{
    const QBlush &blush = QBlush::templates().constFirst();
    blushColors = blush.colors;
    blushTemplate = blush.templatePath;
    // This list is returned by value; the temporary lasts until the end of the statement, long
    // enough for the path to be copied.
    lensTemplate = QColoredContact::templates().constFirst().templatePath;
    eyeColorTemplate = QEyeColor::templates().constFirst().templatePath;
    eyelashLowerTemplate = QEyelashLower::templates().constFirst().templatePath;
    eyelashUpperTemplate = QEyelashUpper::templates().constFirst().templatePath;
    eyelineLowerTemplate = QEyelineLower::templates().constFirst().templatePath;
    eyelineUpperTemplate = QEyelineUpper::templates().constFirst().templatePath;
    const QEyeShadow &shadow = QEyeShadow::templates().constFirst();
    eyeShadowColors = shadow.colors;
    eyeShadowTemplate = shadow.templatePath;
}

bool IQFaceParams::isDefault() const
{
    // Makeup is judged by its enable, since its levels may be nonzero while it is off: blush at
    // level 30 with enable 2 still counts as default.
    return !blemish && eyeBagLevel == 0 && softenLevel == 0 && whitenLevel == 0 && shineLevel == 0 &&
           shineLevel2 == 45 && skinTintLevel == 25 && skinFilterLevel == 0 && skinTone2Level == 0 &&
           mouthLevel == 0 && eyeAreaLevel == 0 && enhance1Level == 0 && enhance2Level == 0 &&
           enhance3Level == 0 && enhance4Level == 0 && enhance5Level == 0 && blushEnable == 2 &&
           lipstickEnable == 2 && eyeColorEnable == 2 && eyelashEnable == 2 && eyelineEnable == 2 &&
           lensEnable == 2 && eyeShadowEnable == 2;
}
