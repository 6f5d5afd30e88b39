#include "fx_rand.h"

namespace {
// A thread that never seeds starts as if seeded with 1.
thread_local unsigned int randState = 1;
} // namespace

void fx_srand(unsigned int seed)
{
    randState = seed;
}

int fx_rand(void)
{
    randState = randState * 214013u + 2531011u;
    return int((randState >> 16) & 0x7fff);
}
