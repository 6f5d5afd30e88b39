#pragma once

// The C run-time's rand/srand with one state per thread: results 0 to 32767; the
// sequence after fx_srand(seed) is the same on every platform and in every thread.

#ifdef __cplusplus
extern "C" {
#endif

void fx_srand(unsigned int seed);
int fx_rand(void);

#ifdef __cplusplus
}
#endif
