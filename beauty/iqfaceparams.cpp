#include "iqfaceparams.h"

IQFaceParams::IQFaceParams() = default;

bool IQFaceParams::isDefault() const
{
    return !blemish && eyeBagLevel == 0 && softenLevel == 0 && whitenLevel == 0 && shineLevel == 0 &&
           shineLevel2 == 45 && skinTintLevel == 25 && skinFilterLevel == 0 && skinTone2Level == 0 &&
           mouthLevel == 0 && eyeAreaLevel == 0 && enhance1Level == 0 && enhance2Level == 0 &&
           enhance3Level == 0 && enhance4Level == 0 && enhance5Level == 0 && blushEnable == 2 &&
           lipstickEnable == 2 && eyeColorEnable == 2 && eyelashEnable == 2 && eyelineEnable == 2 &&
           lensEnable == 2 && eyeShadowEnable == 2;
}
