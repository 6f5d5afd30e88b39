/*
 * Holds one face's retouch settings as a plain copyable value. The initialisers below start every
 * feature off, and the constructor adds the template colours and paths. IQFaceBeautyContext keeps
 * one object per face, and fillEngineParams translates it into the engine's record.
 */
#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>

// One face's retouch settings. Enables are 1 (on) or 2 (off). Only the Face Clean
// members are changed by the editor; the others keep their defaults.
class IQFaceParams
{
public:
    IQFaceParams();

    // True when a beauty run with these settings could change nothing.
    bool isDefault() const;

    // The only switch kept as a bool and without a level; it does not follow the 1 or 2
    // convention.
    bool blemish = false;
    int32_t eyeBagLevel = 0;
    uint8_t eyeBagEnable = 2;
    int32_t softenLevel = 0;
    uint8_t softenEnable = 2;
    int32_t whitenLevel = 0;
    uint8_t whitenEnable = 2;
    int32_t shineLevel = 0;
    // isDefault compares with this same 45, so the two must change together; the 25 of
    // skinTintLevel is tied in the same way.
    int32_t shineLevel2 = 45;
    uint8_t shineEnable = 2;
    int32_t skinFilterLevel = 0;
    uint8_t skinFilterEnable = 2;
    int32_t skinTone2Level = 0;
    uint8_t skinTone2Enable = 2;
    int32_t skinTintLevel = 25;
    QColor skinTintColor = QColor(Qt::white);
    uint8_t skinTintEnable = 2;
    int32_t mouthLevel = 0;
    uint8_t mouthEnable = 2;
    int32_t eyeAreaLevel = 0;
    uint8_t eyeAreaEnable = 2;
    int32_t enhance5Level = 0;
    uint8_t enhance5Enable = 2;
    int32_t enhance2Level = 0;
    uint8_t enhance2Enable = 2;
    int32_t enhance4Level = 0;
    uint8_t enhance4Enable = 2;
    int32_t enhance1Level = 0;
    uint8_t enhance1Enable = 2;
    int32_t enhance3Level = 0;
    uint8_t enhance3Enable = 2;
    int32_t blushLevel = 30;
    // One colour per layer of the template; fillEngineParams takes at most the first four and
    // gives them all blushLevel.
    QList<QColor> blushColors;
    QString blushTemplate;
    uint8_t blushEnable = 2;
    int32_t lipstickLevel = 40;
    int32_t lipstickValue = 10;
    QColor lipstickColor = QColor(223, 120, 98);
    uint8_t lipstickEnable = 2;
    int32_t lensLevel = 50;
    QString lensTemplate;
    uint8_t lensEnable = 2;
    int32_t eyeColorLevel = 0;
    QColor eyeColor = QColor(29, 119, 149);
    QString eyeColorTemplate;
    uint8_t eyeColorEnable = 2;
    // Level, colour and enable are shared by the upper and lower lashes; only the templates
    // differ.
    int32_t eyelashLevel = 50;
    QColor eyelashColor = QColor(74, 57, 48);
    QString eyelashLowerTemplate;
    QString eyelashUpperTemplate;
    uint8_t eyelashEnable = 2;
    int32_t eyelineLevel = 50;
    QColor eyelineColor = QColor(41, 34, 30);
    QString eyelineLowerTemplate;
    QString eyelineUpperTemplate;
    uint8_t eyelineEnable = 2;
    int32_t eyeShadowLevel = 50;
    int32_t eyeShadowValue = 0;
    QList<QColor> eyeShadowColors;
    QString eyeShadowTemplate;
    uint8_t eyeShadowEnable = 2;
};
