// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

/** How the build fits the processor, in one place for dsp/ and visuals/. VYRE_SCALAR_DSP turns
    both of these off, for the portable build that every other compiler makes too. */

/** The lanes of dsp/Lanes.h live in the compiler's vector types (SSE2, AVX or NEON registers)
    where GCC or Clang has them; elsewhere they are plain doubles in loops. The arithmetic, and
    so every output bit, is the same either way. */
#if ! defined (VYRE_SCALAR_DSP) && defined (__GNUC__)
 #define VYRE_DSP_VECTOR_LANES 1
#else
 #define VYRE_DSP_VECTOR_LANES 0
#endif

/** The pixel vectors (visuals/PixelVectors.h) narrow with SSE2's saturating pack where the lanes
    are vectors on x86; every output bit is the same either way. */
#if VYRE_DSP_VECTOR_LANES && defined (__SSE2__)
 #define VYRE_DSP_IN_SSE2 1
#else
 #define VYRE_DSP_IN_SSE2 0
#endif

/** Marks a hot loop that is built twice, once more for processors with AVX2 and FMA, the one to
    run being picked when the library loads (an ELF indirect function). The wider build rounds a
    multiply and an add once where they fuse, so its results may differ from the plain build's in
    the last bits. A helper it calls is built for it only when inlined: small helpers are, and the
    ones with loops of their own carry this mark or are always inlined. A helper left out of line
    (an unoptimised or instrumented build inlines few) runs its plain build: slower but
    correct, as lanes pass to it in memory (dsp/Lanes.h). */
#if VYRE_DSP_VECTOR_LANES && defined (__x86_64__) && defined (__ELF__) && ! defined (__clang__)
 #define VYRE_DSP_HOT_LOOP __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define VYRE_DSP_HOT_LOOP
#endif
