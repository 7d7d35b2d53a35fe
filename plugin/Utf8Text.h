// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <string_view>

namespace vyre
{
/**
    Whether the bytes are well-formed UTF-8 without a 0 byte: complete sequences of the right
    length, no overlong forms, no surrogates, nothing above U+10FFFF. The framework's parser steps
    over a multi-byte sequence without looking at its bytes, so a broken one walks it past the end
    of the text; its own check tests code point ranges only, not that the sequences are complete.
*/
bool isUtf8Text (std::string_view bytes) noexcept;
} // namespace vyre
