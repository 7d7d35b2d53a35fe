// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/Simd.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace vyre::pixels
{
/** Blend weights are fixed-point with 8 fractional bits. */
constexpr int fixedBits = 8;
constexpr int fixedOne = 1 << fixedBits;
constexpr int bytesPerPixel = 4;
constexpr int vectorBytes = 16;
constexpr int vectorPixels = vectorBytes / bytesPerPixel;
constexpr int alphaChannel = 3; // the last byte of each pixel (juce::PixelARGB::indexA)

// The compiler's vector type, or an array where it has none.
#if VYRE_DSP_VECTOR_LANES
template <typename Value> struct VectorValues { typedef Value Type __attribute__ ((vector_size (vectorBytes))); };
#else
template <typename Value> struct VectorValues { using Type = std::array<Value, vectorBytes / sizeof (Value)>; };
#endif

/**
    Sixteen bytes of unsigned lanes that wrap as their type does: four pixels as bytes, or two
    pixels widened to 16-bit channels for the fixed-point arithmetic. They live in the compiler's
    vector types (SSE2 or NEON registers) where the lanes of dsp/Lanes.h do, and in plain arrays
    in loops elsewhere; every output bit is the same either way.
*/
template <typename Value>
class PixelVector
{
public:
    static constexpr int size = vectorBytes / sizeof (Value);

    /** Every lane 0. */
    PixelVector() noexcept = default;

    /** Lane k is laneValue (k). */
    template <typename LaneValue>
    static PixelVector generate (LaneValue laneValue) noexcept
    {
        return [&]<int... k> (std::integer_sequence<int, k...>)
        { return PixelVector { Values { static_cast<Value> (laneValue (k))... } }; }(std::make_integer_sequence<int, size>());
    }
    static PixelVector all (int value) noexcept { return generate ([value] (int) { return value; }); }

    /** byteCount bytes (all sixteen, or the whole pixels left at a row's end), the others 0. */
    static PixelVector load (const std::uint8_t* bytes, int byteCount = vectorBytes) noexcept
    {
        Halves halves {};
        if (byteCount == vectorBytes)
            std::memcpy (&halves, bytes, vectorBytes);
        else
            halves = partOf (bytes, byteCount);
        return std::bit_cast<PixelVector> (halves);
    }
    void store (std::uint8_t* bytes, int byteCount = vectorBytes) const noexcept
    {
        if (byteCount == vectorBytes)
            std::memcpy (bytes, &values, vectorBytes);
        else
            storePart (std::bit_cast<Halves> (*this), bytes, byteCount);
    }

    bool isZero() const noexcept
    {
        std::uint64_t halves[2];
        std::memcpy (halves, &values, vectorBytes);
        return (halves[0] | halves[1]) == 0;
    }

    /** Lane k is lane from[k] of a's lanes followed by b's. */
    template <int... from>
    static PixelVector shuffle (const PixelVector& a, const PixelVector& b) noexcept
    {
        static_assert (sizeof...(from) == size);
        if constexpr (inVector)
            return PixelVector { __builtin_shufflevector (a.values, b.values, from...) };
        else
            return PixelVector { Values { (from < size ? a : b).values[static_cast<size_t> (from % size)]... } };
    }

    friend PixelVector operator+ (PixelVector a, const PixelVector& b) noexcept { return eachLane (a, b, [] (auto x, auto y) { return x + y; }); }
    friend PixelVector operator- (PixelVector a, const PixelVector& b) noexcept { return eachLane (a, b, [] (auto x, auto y) { return x - y; }); }
    friend PixelVector operator* (PixelVector a, const PixelVector& b) noexcept { return eachLane (a, b, [] (auto x, auto y) { return x * y; }); }
    friend PixelVector operator& (PixelVector a, const PixelVector& b) noexcept { return eachLane (a, b, [] (auto x, auto y) { return x & y; }); }
    friend PixelVector operator| (PixelVector a, const PixelVector& b) noexcept { return eachLane (a, b, [] (auto x, auto y) { return x | y; }); }
    friend PixelVector max (PixelVector a, const PixelVector& b) noexcept { return eachLane (a, b, [] (auto x, auto y) { return x > y ? x : y; }); }
    friend PixelVector min (PixelVector a, const PixelVector& b) noexcept { return eachLane (a, b, [] (auto x, auto y) { return x < y ? x : y; }); }
    friend PixelVector operator>> (PixelVector a, int bits) noexcept { return eachLane (a, a, [bits] (auto x, auto) { return x >> bits; }); }

private:
    static constexpr bool inVector = VYRE_DSP_VECTOR_LANES;
    using Values = typename VectorValues<Value>::Type;

    explicit PixelVector (const Values& v) noexcept : values (v) {}

    template <typename Operation>
    static PixelVector eachLane (PixelVector a, const PixelVector& b, Operation operation) noexcept
    {
        if constexpr (inVector)
            a.values = operation (a.values, b.values);
        else
            for (size_t k = 0; k < a.values.size(); ++k)
                a.values[k] = static_cast<Value> (operation (a.values[k], b.values[k]));
        return a;
    }

    // The pixels of a row's end pass through the halves' registers: the vector's own bytes in
    // memory, stored in parts and loaded whole, would wait for the stores to retire.
    using Halves = typename VectorValues<std::uint64_t>::Type;
    static Halves partOf (const std::uint8_t* bytes, int byteCount) noexcept
    {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        const auto half = byteCount & 8;
        if (half != 0)
            std::memcpy (&low, bytes, 8);
        std::uint32_t last = 0;
        if ((byteCount & 4) != 0)
            std::memcpy (&last, bytes + half, 4);
        (half != 0 ? high : low) |= last;
        return Halves { low, high };
    }
    static void storePart (const Halves& halves, std::uint8_t* bytes, int byteCount) noexcept
    {
        const std::uint64_t low = halves[0];
        const auto half = byteCount & 8;
        if (half != 0)
            std::memcpy (bytes, &low, 8);
        const auto last = static_cast<std::uint32_t> (half != 0 ? halves[1] : low);
        if ((byteCount & 4) != 0)
            std::memcpy (bytes + half, &last, 4);
    }

    Values values {};
};

/** Four ARGB pixels as they lie in memory. */
using Bytes = PixelVector<std::uint8_t>;
/** Two ARGB pixels in 16-bit channels, for arithmetic on them. */
using Channels = PixelVector<std::uint16_t>;

// Both of these keep to the processors' byte order, which they check.
static_assert (std::endian::native == std::endian::little);

/** The first two (half 0) or the last two pixels of four, widened to 16-bit channels by
    interleaving with zero bytes, which the processors do in one instruction. */
template <int half>
Channels widen (const Bytes& bytes) noexcept
{
    constexpr int b = 8 * half;
    constexpr int z = vectorBytes + b; // the zeros' bytes from the same half, as the instructions take them
    return std::bit_cast<Channels> (Bytes::shuffle<b, z, b + 1, z + 1, b + 2, z + 2, b + 3, z + 3, b + 4, z + 4, b + 5, z + 5, b + 6, z + 6, b + 7, z + 7> (bytes, {}));
}

/** Two pairs of pixels into four, each channel clamped to 255. */
inline Bytes narrow (const Channels& low, const Channels& high) noexcept
{
#if VYRE_DSP_IN_SSE2
    // The one instruction that does this, which GCC does not find from the clamp and the shuffle.
    typedef short Shorts __attribute__ ((vector_size (vectorBytes)));
    return std::bit_cast<Bytes> (__builtin_ia32_packuswb128 (std::bit_cast<Shorts> (low), std::bit_cast<Shorts> (high)));
#else
    const auto lowBytes = std::bit_cast<Bytes> (min (low, Channels::all (255)));
    const auto highBytes = std::bit_cast<Bytes> (min (high, Channels::all (255)));
    return Bytes::shuffle<0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30> (lowBytes, highBytes);
#endif
}

/** The framework's premultiplied "over" on 16-bit channels: each channel of the source plus the
    destination's times (256 - source alpha) / 256; narrowing clamps at 255, as the framework does. */
inline Channels premultipliedOver (const Channels& source, const Channels& destination) noexcept
{
    constexpr int a = alphaChannel;
    const auto keep = Channels::all (fixedOne) - Channels::shuffle<a, a, a, a, a + 4, a + 4, a + 4, a + 4> (source, source);
    return source + ((destination * keep) >> fixedBits);
}

/** Channels mixed with fixed-point weights that sum to fixedOne, rounded; the sums stay below 2^16. */
inline Channels interpolate (const Channels& near, const Channels& far, const Channels& nearWeight, const Channels& farWeight) noexcept
{
    return (near * nearWeight + far * farWeight + Channels::all (fixedOne / 2)) >> fixedBits;
}

/** f on the vectors' pixels in 16-bit channels, the first two of each and then the last two,
    narrowed back into four pixels. */
template <typename PerTwoPixels, typename... Vectors>
Bytes inChannels (PerTwoPixels&& f, const Vectors&... vectors) noexcept
{
    return narrow (f (widen<0> (vectors)...), f (widen<1> (vectors)...));
}

/** Calls step (byte, byteCount) for a row of rowBytes sixteen bytes at a time and then for the
    bytes left, which load () and store () keep to: every pixel loop runs one kernel throughout. */
template <typename Step>
void forEachVector (int rowBytes, Step step) noexcept
{
    auto byte = 0;
    for (; byte + vectorBytes <= rowBytes; byte += vectorBytes)
        step (byte, std::integral_constant<int, vectorBytes>());
    if (byte < rowBytes)
        step (byte, rowBytes - byte);
}
} // namespace vyre::pixels
