#pragma once

// An editing tool: the tool dock's stack index, panel key and radio button id.
enum IQToolIndex : int
{
    IQToolAdjust = 0,
    IQToolFaceClean = 1,
    IQToolFaceMosaic = 2,
    IQToolFilters = 3,
    IQToolStyleTransfer = 4,
    IQToolCrop = 5,
    IQToolAIRetouch = 6,
    IQToolCartoon = 7,
    IQToolCount = 8
};
