#pragma once

// Film emulation kernels: three-dimensional colour tables from the film table file,
// a tone curve and film grain (film_grain.h) over 8-bit BGR rows (3 bytes a pixel,
// memory order B, G, R).
//
// The film table file is held in one process-wide read-only buffer. Loading and
// releasing it are thread-safe; the setters copy the records they need into the
// context, so a running context reads only its own copies. One context belongs to one
// thread at a time.

#include <cstdint>

enum
{
    FILM_OK = 0,
    FILM_ERR_ARGUMENT = -1, // bad argument, wrong file size, no parameter block
    FILM_ERR_MEMORY = -2,
    FILM_ERR_NO_DATA = -3, // the film table file is not loaded
};

enum
{
    FILM_GRID = 17,                                      // grid points per axis, step 16
    FILM_PLANE_SIZE = FILM_GRID * FILM_GRID * FILM_GRID, // one output byte of every cell
    FILM_TABLE_SIZE = 3 * FILM_PLANE_SIZE,               // 14,739 bytes
    FILM_TABLE_COUNT = 43,
    FILM_GRAIN_BLOCK_SIZE = 16 * 16 * 16 * 3, // 12,288 bytes
    FILM_GRAIN_BLOCK_COUNT = 23,
    FILM_DATA_SIZE = FILM_TABLE_COUNT * FILM_TABLE_SIZE + FILM_GRAIN_BLOCK_COUNT * FILM_GRAIN_BLOCK_SIZE,
};

// The parameter block of a context; zero-filled when made, owned by the context.
struct film_params
{
    uint8_t *source; // copy of the input rows (height x stride bytes)
    int32_t width, height, stride;
    int32_t filmType;                     // gates film_set_lut
    int32_t lut, grain, lut2, lut3, lut4; // selected numbers, 0 = none
    int32_t grainStrength;
    double grainScale;
    uint8_t *lutTable, *grainBlock, *lut2Table, *lut3Table, *lut4Table;
    uint32_t combinedReady;
    uint8_t *combinedTable;
    uint8_t toneTable[256];
    // 1 when the selected record was copied from the film table file; a table or grain
    // block that was never copied takes no part in a run.
    uint8_t lutCopied, grainCopied, lut2Copied, lut3Copied, lut4Copied;
};

// A context starts zeroed; film_release frees what the calls made.
struct film_context
{
    uint8_t *image; // working image, height x stride bytes
    int32_t width, height, stride;
    film_params *params;
};

extern "C" {

// Keeps a copy of the film table file as the process-wide buffer, replacing any
// earlier one. FILM_ERR_ARGUMENT unless size is FILM_DATA_SIZE (an earlier buffer then
// stays), FILM_ERR_MEMORY.
int film_load_data(const void *data, int size);
// Releases the process-wide buffer; contexts keep their copies.
void film_free_data(void);
// 1 while a film table file is loaded.
int film_data_loaded(void);

// grainStrength 100, grainScale 1.0.
int film_reset(film_context *ctx);
// Copies height rows of stride bytes: in order when keepRows, otherwise bottom row
// first (film_apply turns them upright again). stride must hold width pixels.
int film_set_image(film_context *ctx, const uint8_t *src, int width, int height, int stride, int keepRows);
int film_set_type(film_context *ctx, int type);
// Select colour tables by number (from 1): film_set_lut reads record n - 1 (n 1 to 28
// for film type 0, 1 to 43 for types 1 to 4, nothing for other types); film_set_lut2
// record 27 + n (1 to 15); film_set_lut3 31 + n (1 to 11); film_set_lut4 35 + n (1 to 7).
// The number is stored even when no record is copied.
int film_set_lut(film_context *ctx, int n);
int film_set_lut2(film_context *ctx, int n);
int film_set_lut3(film_context *ctx, int n);
int film_set_lut4(film_context *ctx, int n);
// Grain block 1 to 23, 0 for none; other numbers are refused (FILM_ERR_ARGUMENT).
int film_set_grain(film_context *ctx, int n);
int film_set_grain_strength(film_context *ctx, int strength);
int film_set_grain_scale(film_context *ctx, double scale);

// Grain scale for an image size: 1 + 0.1 * steps above a threshold of the longer side,
// at most 10. kind 0: steps of 64 above 1424; 1: 86 above 1900; 2: 142 above 3200;
// other kinds give 1.
int film_size_factor(double *out, int width, int height, int kind);

// Copies the source into the working image, adds grain, maps through the combined
// table and turns the rows over. FILM_ERR_NO_DATA while no film table file is loaded,
// FILM_ERR_ARGUMENT without an image.
int film_apply(film_context *ctx);
// Frees every buffer of the context and its parameter block; accepts null.
void film_release(film_context *ctx);

// Swaps row i with row height - 1 - i.
void film_flip_rows(uint8_t *data, int width, int height, int stride);
// The tone table from lut2's number, when lut and lut2 are both set.
int film_build_tone_curve(film_params *params);
// Composes the selected tables into combinedTable.
int film_build_lut(film_context *ctx);
// Replaces each cell of table by other's lookup of that cell's three bytes; other may
// be table itself.
int film_compose_lut(uint8_t *table, const uint8_t *other);
// Maps every byte of the three planes through toneTable.
void film_map_lut(uint8_t *table, const uint8_t *toneTable);
// Maps every pixel of the rows through table by trilinear interpolation, in place.
void film_apply_lut(const uint8_t *table, uint8_t *data, int width, int height, int stride);
// Maps every byte of the pixels through toneTable, in place.
void film_apply_tone(const uint8_t *toneTable, uint8_t *data, int width, int height, int stride);

} // extern "C"
