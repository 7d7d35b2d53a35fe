// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <cstring>

namespace vyre::lv2
{
/** The data of the host's feature with this URI, or null when the host does not offer it. */
template <typename Data>
Data* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return static_cast<Data*> ((*feature)->data);
    return nullptr;
}

/** Calls visit (const LV2_Options_Option&) for each option the host gives with its options
    feature; for none when it does not offer it. */
template <typename Visit>
void forEachOption (const LV2_Feature* const* features, Visit&& visit)
{
    if (const auto* options = featureData<const LV2_Options_Option> (features, LV2_OPTIONS__options))
        for (const auto* option = options; option->key != 0; ++option)
            visit (*option);
}
} // namespace vyre::lv2
