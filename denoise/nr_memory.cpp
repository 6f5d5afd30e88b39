/*
 * Routes allocation to the C heap; zero-byte requests get one byte, so null means failure.
 */
#include "nr_common.h"

#include <cstdlib>

extern "C" {

void *nr_alloc(void *, size_t bytes)
{
    return std::malloc(bytes ? bytes : 1);
}

void *nr_alloc_zeroed(void *, size_t bytes)
{
    return std::calloc(bytes ? bytes : 1, 1);
}

void nr_free(void *, void *block)
{
    std::free(block);
}

} // extern "C"
