// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/Simd.h"

#include <array>
#include <cstddef>
#include <utility>

namespace vyre::dsp
{
template <std::size_t N, bool inVector>
struct LaneValues
{
    using Type = std::array<double, N>;
};

#if VYRE_DSP_VECTOR_LANES
template <std::size_t N>
struct LaneValues<N, true>
{
    typedef double Type __attribute__ ((vector_size (N * sizeof (double))));
};
#endif

/**
    N doubles side by side (one, two or four): a channel, a stereo pair, or two of either (two
    banks' filters, the dry and the wet signal). Every lane does the same operation in the same
    order as the others, whichever way the build holds them (see dsp/Simd.h).
*/
template <std::size_t N>
class Lanes
{
public:
    static_assert (N == 1 || N == 2 || N == 4);
    static constexpr auto size = N;

    /** Every lane 0. */
    Lanes() noexcept = default;

    // A copy constructor of our own: the ABI then passes and returns lanes in memory, as it does
    // every class it may not copy bit for bit, so that a function built for AVX and one built
    // without agree on where four lanes are, however little the compiler inlines.
    Lanes (const Lanes& other) noexcept : values (other.values) {}
    Lanes& operator= (const Lanes&) noexcept = default;

    /** Lane k is laneValue (k). */
    template <typename LaneValue>
    static Lanes generate (LaneValue laneValue) noexcept
    {
        return [&]<std::size_t... k> (std::index_sequence<k...>) { return Lanes { Values { laneValue (k)... } }; }(std::make_index_sequence<size>());
    }

    /** The same value in every lane. */
    static Lanes all (double value) noexcept { return generate ([value] (std::size_t) { return value; }); }
    /** One sample index of N channels. */
    static Lanes load (const float* const* channels, int i) noexcept
    {
        return generate ([channels, i] (std::size_t k) { return static_cast<double> (channels[k][i]); });
    }

    /** Rounds every lane to float into one sample index of N channels. */
    void store (float* const* channels, int i) const noexcept
    {
        for (std::size_t k = 0; k < size; ++k)
            channels[k][i] = static_cast<float> (values[k]);
    }

    double operator[] (std::size_t k) const noexcept { return values[k]; }
    void set (std::size_t k, double value) noexcept { values[k] = value; }
    /** The lanes added up in order. */
    double sum() const noexcept
    {
        auto total = values[0];
        for (std::size_t k = 1; k < size; ++k)
            total += values[k];
        return total;
    }

    friend Lanes operator+ (Lanes a, const Lanes& b) noexcept { return eachLane (a, b, [] (auto& x, const auto& y) { x += y; }); }
    friend Lanes operator- (Lanes a, const Lanes& b) noexcept { return eachLane (a, b, [] (auto& x, const auto& y) { x -= y; }); }
    friend Lanes operator* (Lanes a, const Lanes& b) noexcept { return eachLane (a, b, [] (auto& x, const auto& y) { x *= y; }); }

private:
    static constexpr bool inVector = VYRE_DSP_VECTOR_LANES && N > 1;
    using Values = typename LaneValues<N, inVector>::Type;

    explicit Lanes (const Values& v) noexcept : values (v) {}

    // The vector itself never passes by value, not even to an inlined function: GCC's -Wpsabi,
    // an error in the chain's build, holds to that.
    template <typename Update>
    static Lanes eachLane (Lanes a, const Lanes& b, Update update) noexcept
    {
        if constexpr (inVector)
            update (a.values, b.values);
        else
            for (std::size_t k = 0; k < size; ++k)
                update (a.values[k], b.values[k]);
        return a;
    }

    Values values {};
};

/** low's lanes, then high's. */
template <std::size_t N>
Lanes<2 * N> join (const Lanes<N>& low, const Lanes<N>& high) noexcept
{
    return Lanes<2 * N>::generate ([&] (std::size_t k) { return k < low.size ? low[k] : high[k - low.size]; });
}

/** The first or the second half of the lanes. */
template <std::size_t N>
Lanes<N / 2> half (const Lanes<N>& lanes, std::size_t which) noexcept
{
    return Lanes<N / 2>::generate ([&] (std::size_t k) { return lanes[which * lanes.size / 2 + k]; });
}

/** The two halves swapped. */
template <std::size_t N>
Lanes<N> swappedHalves (const Lanes<N>& lanes) noexcept
{
    return join (half (lanes, 1), half (lanes, 0));
}
} // namespace vyre::dsp
