// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <lv2/core/lv2.h>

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
} // namespace vyre::lv2
