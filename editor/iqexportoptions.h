#pragma once

#include <QString>

#include <cstdint>

// Save As formats; the value is the index used by the options and the settings.
enum IQExportFormat : int32_t
{
    IQExportJpg = 0,
    IQExportPng = 1,
    IQExportBmp = 2,
    IQExportTif = 3,
    IQExportGif = 4, // known, never offered
    IQExportWebp = 5
};

// What Save As hands to its dialog and reads back from it.
struct IQExportOptions
{
    int32_t format = IQExportJpg;
    int32_t jpegQuality = 90; // 20 to 100 in the dialog
    int32_t webpQuality = 90;
    int32_t tiffCompression = 0; // 1: LZW, 0: none
    QString outputDir;
    QString name; // without the format's suffix
};
