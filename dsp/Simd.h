#pragma once

/** The chain's hot loops run two doubles at a time in SSE2 registers, unless the build asks for
    the plain scalar loops (VYRE_SCALAR_DSP) or the processor has no SSE2. The arithmetic, and so
    every output bit, is the same either way. */
#if ! defined (VYRE_SCALAR_DSP) && (defined (__SSE2__) || defined (_M_X64))
 #define VYRE_DSP_IN_SSE2 1
#else
 #define VYRE_DSP_IN_SSE2 0
#endif
