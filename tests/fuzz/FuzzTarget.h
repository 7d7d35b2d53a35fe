// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

/** The entry point of a fuzz target: libFuzzer calls it with each input, the corpus replay with each seed. */
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
