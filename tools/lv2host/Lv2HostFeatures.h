// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// What a host offers an LV2 plug-in at instantiation, as the hosts users run do: URID mapping, the
// block length and sample-rate options, and the promise that no run is longer than the maximum
// block. Our plug-in takes each as optional and uses it when given. Shared by the LV2 timing host
// and the LV2 render host.

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyre::lv2host
{
// URIDs are handed out in order of first use, starting at 1; 0 stays "unmapped".
class UridTable
{
public:
    LV2_URID map (const char* uri)
    {
        const auto found = std::find (uris.begin(), uris.end(), uri);
        if (found != uris.end())
            return static_cast<LV2_URID> (std::distance (uris.begin(), found) + 1);

        uris.emplace_back (uri);
        return static_cast<LV2_URID> (uris.size());
    }

    const char* unmap (LV2_URID urid) const
    {
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

private:
    std::vector<std::string> uris;
};

class HostFeatures
{
public:
    // Runs are between minimumBlock and maximumBlock frames long, usually nominalBlock (by default maximumBlock).
    HostFeatures (uint32_t minimumBlockFrames, uint32_t maximumBlockFrames, double sampleRateHz,
                  std::optional<uint32_t> nominalBlockFrames = std::nullopt)
        : minimumBlock (static_cast<int32_t> (minimumBlockFrames)),
          maximumBlock (static_cast<int32_t> (maximumBlockFrames)),
          nominalBlock (static_cast<int32_t> (nominalBlockFrames.value_or (maximumBlockFrames))),
          sampleRate (static_cast<float> (sampleRateHz))
    {
        const auto atomInt = urids.map (LV2_ATOM__Int);
        options = { blockOption (LV2_BUF_SIZE__minBlockLength, atomInt, &minimumBlock),
                    blockOption (LV2_BUF_SIZE__nominalBlockLength, atomInt, &nominalBlock),
                    blockOption (LV2_BUF_SIZE__maxBlockLength, atomInt, &maximumBlock),
                    LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate),
                                         sizeof (float), urids.map (LV2_ATOM__Float), &sampleRate },
                    LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    }

    HostFeatures (const HostFeatures&) = delete;
    HostFeatures& operator= (const HostFeatures&) = delete;

    // The null-terminated feature list for lilv_plugin_instantiate.
    const LV2_Feature* const* list() const { return featureList.data(); }

    // True when the host supplies the feature with this URI.
    bool supports (const char* uri) const
    {
        return std::any_of (features.begin(), features.end(), [uri] (const LV2_Feature& feature)
                            { return std::strcmp (feature.URI, uri) == 0; });
    }

    // The URID map, for an atom forge.
    LV2_URID_Map* uridMap() { return &map; }

    // The URID unmap, for writing states as text.
    LV2_URID_Unmap* uridUnmap() { return &unmap; }

    // The shared URID table, for the atom types the host writes itself.
    UridTable& uridTable() { return urids; }

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridTable*> (handle)->map (uri);
    }

    static const char* unmapUrid (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        return static_cast<UridTable*> (handle)->unmap (urid);
    }

    LV2_Options_Option blockOption (const char* key, LV2_URID atomInt, const int32_t* value)
    {
        return { LV2_OPTIONS_INSTANCE, 0, urids.map (key), sizeof (int32_t), atomInt, value };
    }

    UridTable urids;
    int32_t minimumBlock;
    int32_t maximumBlock;
    int32_t nominalBlock;
    float sampleRate;
    std::array<LV2_Options_Option, 5> options {};
    LV2_URID_Map map { &urids, mapUri };
    LV2_URID_Unmap unmap { &urids, unmapUrid };
    std::array<LV2_Feature, 4> features { LV2_Feature { LV2_URID__map, &map },
                                          LV2_Feature { LV2_URID__unmap, &unmap },
                                          LV2_Feature { LV2_OPTIONS__options, options.data() },
                                          LV2_Feature { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
    std::array<const LV2_Feature*, 5> featureList { &features[0], &features[1], &features[2], &features[3], nullptr };
};

// An unsigned little-endian integer of count bytes.
inline uint32_t readLittleEndian (const unsigned char* bytes, size_t count)
{
    uint32_t value = 0;
    for (size_t i = count; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}
// Where a RIFF/WAVE file keeps its samples, and how they are coded.
struct WavLayout
{
    static constexpr uint32_t formatPcm = 1;
    static constexpr uint32_t formatFloat = 3;

    uint32_t format = 0; // formatPcm or formatFloat; an extensible header gives its sub-format
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bitsPerSample = 0;
    size_t dataOffset = 0;
    size_t dataBytes = 0; // cut to what the file holds
};

// Walks the chunks of a WAV file to its "fmt " and "data" chunks; nothing when either is missing.
inline std::optional<WavLayout> findWavLayout (const std::vector<unsigned char>& file)
{
    constexpr size_t riffHeaderBytes = 12;
    constexpr size_t chunkHeaderBytes = 8;
    constexpr size_t formatChunkBytes = 16;
    constexpr size_t extensibleFormatChunkBytes = 26;
    constexpr uint32_t formatExtensible = 0xFFFE;

    if (file.size() < riffHeaderBytes || std::memcmp (file.data(), "RIFF", 4) != 0 || std::memcmp (&file[8], "WAVE", 4) != 0)
        return std::nullopt;

    WavLayout layout;
    for (size_t pos = riffHeaderBytes; pos + chunkHeaderBytes <= file.size();)
    {
        const std::string_view id (reinterpret_cast<const char*> (&file[pos]), 4);
        const auto size = readLittleEndian (&file[pos + 4], 4);
        const auto body = pos + chunkHeaderBytes;
        const auto available = std::min<size_t> (size, file.size() - body);

        if (id == "fmt " && available >= formatChunkBytes)
        {
            layout.format = readLittleEndian (&file[body], 2);
            layout.channels = readLittleEndian (&file[body + 2], 2);
            layout.sampleRate = readLittleEndian (&file[body + 4], 4);
            layout.bitsPerSample = readLittleEndian (&file[body + 14], 2);
            if (layout.format == formatExtensible && available >= extensibleFormatChunkBytes)
                layout.format = readLittleEndian (&file[body + 24], 2);
        }
        else if (id == "data" && layout.channels > 0)
        {
            layout.dataOffset = body;
            layout.dataBytes = available;
            return layout;
        }

        pos = body + size + (size & 1u);
    }
    return std::nullopt;
}
} // namespace vyre::lv2host
