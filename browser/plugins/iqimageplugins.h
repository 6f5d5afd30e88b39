#pragma once

// Registers the image-format plug-ins compiled into the program, in the order HEIF, camera
// RAW, AVIF. WebP and TIFF are read by Qt's own plug-ins, which Qt loads from its plug-in
// folder and consults before the compiled-in ones. Call once at start-up, in the GUI thread,
// before the first image is read; later calls do nothing.
void registerImagePlugins();
