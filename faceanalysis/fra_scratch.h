#pragma once

// Large work blocks kept per thread across calls. Segmenting one face allocates
// a few megabytes (graph nodes, arcs, orphan cells) and frees them at once;
// fresh blocks of that size come from the system page by page, and the first
// touch of every page costs more than the segmentation itself. Released blocks
// stay with the thread (a few, bounded in bytes) and serve the next call.
//
// Blocks from fra_scratch_alloc / fra_scratch_calloc go back only through
// fra_scratch_free; null is accepted there. A block is used by one thread at a
// time but may be released on another (it then joins that thread's cache).

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void *fra_scratch_alloc(size_t bytes);
void *fra_scratch_calloc(size_t count, size_t size);
void fra_scratch_free(void *block);

// Returns the calling thread's kept blocks to the system.
void fra_scratch_trim(void);

// Blocks and bytes the calling thread keeps (for tests).
size_t fra_scratch_cached_blocks(void);
size_t fra_scratch_cached_bytes(void);

#ifdef __cplusplus
}
#endif
