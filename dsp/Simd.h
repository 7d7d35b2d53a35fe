#pragma once

/** The chain's hot loops run two doubles at a time in SSE2 registers, unless the build asks for
    the plain scalar loops (VYRE_SCALAR_DSP) or the processor has no SSE2. The arithmetic, and so
    every output bit, is the same either way. */
#if ! defined (VYRE_SCALAR_DSP) && (defined (__SSE2__) || defined (_M_X64))
 #define VYRE_DSP_IN_SSE2 1
#else
 #define VYRE_DSP_IN_SSE2 0
#endif

/** Marks a hot loop that is built twice, once more for processors with AVX2 and FMA, the one to
    run being picked when the library loads (an ELF indirect function). The wider build rounds a
    multiply and an add once where they fuse, so its results may differ from the plain build's in
    the last bits. A helper it calls is built for it only when inlined: small helpers are, and the
    ones with loops of their own carry this mark or are always inlined. */
#if VYRE_DSP_IN_SSE2 && defined (__x86_64__) && defined (__ELF__) && defined (__GNUC__) && ! defined (__clang__)
 #define VYRE_DSP_HOT_LOOP __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define VYRE_DSP_HOT_LOOP
#endif
