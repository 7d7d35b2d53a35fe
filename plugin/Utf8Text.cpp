// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/Utf8Text.h"

#include <algorithm>
#include <iterator>

namespace vyre
{
namespace
{
    /** One form of multi-byte UTF-8 sequence: its lead byte's marker bits and the code points it may carry. */
    struct SequenceForm
    {
        unsigned char leadMask;
        unsigned char leadMarker;
        int continuationBytes;
        char32_t smallestCodePoint; // anything smaller is an overlong encoding
    };

    constexpr SequenceForm sequenceForms[] = { { 0xe0, 0xc0, 1, 0x80 }, { 0xf0, 0xe0, 2, 0x800 }, { 0xf8, 0xf0, 3, 0x10000 } };
    constexpr unsigned char asciiLimit = 0x80;
    constexpr unsigned char continuationMask = 0xc0;
    constexpr unsigned char continuationMarker = 0x80;
    constexpr unsigned char continuationPayloadMask = 0x3f;
    constexpr int continuationPayloadBits = 6;
    constexpr char32_t firstSurrogate = 0xd800;
    constexpr char32_t lastSurrogate = 0xdfff;
    constexpr char32_t lastCodePoint = 0x10ffff;

    const SequenceForm* formOf (unsigned char lead) noexcept
    {
        const auto* form = std::find_if (std::begin (sequenceForms), std::end (sequenceForms),
                                         [lead] (const auto& f) { return (lead & f.leadMask) == f.leadMarker; });
        return form == std::end (sequenceForms) ? nullptr : form;
    }

    bool isValidCodePoint (char32_t codePoint, const SequenceForm& form) noexcept
    {
        return codePoint >= form.smallestCodePoint && codePoint <= lastCodePoint
            && (codePoint < firstSurrogate || codePoint > lastSurrogate);
    }
} // namespace

bool isUtf8Text (std::string_view bytes) noexcept
{
    for (size_t index = 0; index < bytes.size();)
    {
        const auto lead = static_cast<unsigned char> (bytes[index]);
        if (lead == 0)
            return false;
        if (lead < asciiLimit)
        {
            ++index;
            continue;
        }

        const auto* form = formOf (lead);
        if (form == nullptr || index + static_cast<size_t> (form->continuationBytes) >= bytes.size())
            return false;

        auto codePoint = static_cast<char32_t> (lead & ~form->leadMask);
        for (int continuation = 1; continuation <= form->continuationBytes; ++continuation)
        {
            const auto next = static_cast<unsigned char> (bytes[index + static_cast<size_t> (continuation)]);
            if ((next & continuationMask) != continuationMarker)
                return false;
            codePoint = (codePoint << continuationPayloadBits) | (next & continuationPayloadMask);
        }

        if (! isValidCodePoint (codePoint, *form))
            return false;
        index += static_cast<size_t> (form->continuationBytes) + 1;
    }
    return true;
}
} // namespace vyre
