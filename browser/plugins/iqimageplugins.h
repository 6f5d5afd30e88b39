#pragma once

// Registers the image-format plug-ins compiled into the program, in the order HEIF, camera
// RAW, AVIF, then the worker's reader of JPEG, PNG, TIFF, WebP and BMP, and puts the
// program's folder first among those Qt looks in for plug-ins, so that the formats plug-in
// there comes before Qt's own. Call once at start-up, before the application object is made
// and the first image is read; later calls do nothing.
void registerImagePlugins();
