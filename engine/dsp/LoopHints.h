#pragma once

/* Hints for the compiler in the sample loops of the reverb. */

// Keeps a short loop over the eight lines rolled: GCC then does four lines per instruction instead
// of unrolling it into scalar code. Every lane computes exactly what the scalar code would.
#if defined(__GNUC__) && ! defined(__clang__)
    #define PLINKWELL_VECTOR_LOOP _Pragma ("GCC unroll 1")
#else
    #define PLINKWELL_VECTOR_LOOP
#endif

// The sample loop's stages are inlined into it whatever the compiler's size estimate: out of line,
// every store into a line could alias a stage's state, which then goes back to memory each sample.
#if defined(__GNUC__)
    #define PLINKWELL_STAGE_INLINE [[gnu::always_inline]] inline
    #define PLINKWELL_LAMBDA_INLINE __attribute__ ((always_inline))
#else
    #define PLINKWELL_STAGE_INLINE inline
    #define PLINKWELL_LAMBDA_INLINE
#endif
