// SPDX-License-Identifier: AGPL-3.0-or-later
// What an LV2 host reads of the bundle, through lilv as lv2info and the hosts read it.
#include "plugin/PluginIdentity.h"

#include <lilv/lilv.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace
{
namespace identity = vyre::identity;

constexpr const char* lv2Core = "http://lv2plug.in/ns/lv2core#";
constexpr const char* doapDescription = "http://usefulinc.com/ns/doap#description";
constexpr const char* doapShortDescription = "http://usefulinc.com/ns/doap#shortdesc";
constexpr const char* doapLicense = "http://usefulinc.com/ns/doap#license";

using World = std::unique_ptr<LilvWorld, decltype (&lilv_world_free)>;
using Node = std::unique_ptr<LilvNode, decltype (&lilv_node_free)>;
using Nodes = std::unique_ptr<LilvNodes, decltype (&lilv_nodes_free)>;

std::string text (const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string (node) : "(none)";
}

std::string owned (LilvNode* node)
{
    const Node kept { node, lilv_node_free };
    return text (kept.get());
}

class Lv2Data : public testing::Test
{
protected:
    Lv2Data()
    {
        // The bundle under test and the LV2 vocabulary, nothing else: an installed copy of the
        // plug-in must not answer instead.
        for (const auto* bundle : { VYRE_LV2_CORE_BUNDLE "/", VYRE_PLUGINS_DIR "/Velmarok Vyre.lv2/" })
        {
            const Node bundleUri { lilv_new_file_uri (world.get(), nullptr, bundle), lilv_node_free };
            lilv_world_load_bundle (world.get(), bundleUri.get());
        }
        lilv_world_load_specifications (world.get());
        lilv_world_load_plugin_classes (world.get());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uri.get());
    }

    const LilvPlugin* pluginWithUri (const std::string& pluginUri) const
    {
        const Node node { lilv_new_uri (world.get(), pluginUri.c_str()), lilv_node_free };
        return lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), node.get());
    }

    std::string property (const std::string& predicateUri) const { return property (plugin, predicateUri); }

    std::string property (const LilvPlugin* of, const std::string& predicateUri) const
    {
        const Node predicate { lilv_new_uri (world.get(), predicateUri.c_str()), lilv_node_free };
        const Nodes values { lilv_plugin_get_value (of, predicate.get()), lilv_nodes_free };
        return values != nullptr && lilv_nodes_size (values.get()) == 1 ? text (lilv_nodes_get_first (values.get())) : "(not one value)";
    }

    const World world { lilv_world_new(), lilv_world_free };
    const Node uri { lilv_new_uri (world.get(), identity::lv2Uri), lilv_node_free };
    const LilvPlugin* plugin = nullptr;
};

TEST_F (Lv2Data, NamesTheMakerWithReachableAddresses)
{
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (owned (lilv_plugin_get_name (plugin)), identity::productName);
    EXPECT_EQ (owned (lilv_plugin_get_author_name (plugin)), identity::manufacturerName);
    EXPECT_EQ (owned (lilv_plugin_get_author_email (plugin)), std::string ("mailto:") + identity::supportEmail);
    EXPECT_EQ (owned (lilv_plugin_get_author_homepage (plugin)), identity::makerWebAddress);
}

TEST_F (Lv2Data, FilesThePluginAmongTheEffectsWithItsDescriptionAndVersion)
{
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (text (lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin))), std::string (lv2Core) + identity::lv2Class);
    EXPECT_EQ (property (doapShortDescription), identity::shortDescription);
    EXPECT_EQ (property (doapDescription), identity::description);
}

// LV2 reads odd minor and micro numbers as a development build: a release shows its minor and
// release numbers doubled, so that a later version still reads as later.
TEST_F (Lv2Data, GivesTheVersionAsARelease)
{
    ASSERT_NE (plugin, nullptr);
    int major = 0, minor = 0, release = 0;
    ASSERT_EQ (std::sscanf (identity::versionString, "%d.%d.%d", &major, &minor, &release), 3);
    EXPECT_EQ (property (std::string (lv2Core) + "minorVersion"), std::to_string (2 * minor));
    EXPECT_EQ (property (std::string (lv2Core) + "microVersion"), std::to_string (2 * release));
}

// Hosts show a port's unit beside its value.
TEST_F (Lv2Data, TheDecibelPortsAreInDecibels)
{
    ASSERT_NE (plugin, nullptr);
    const Node unitPredicate { lilv_new_uri (world.get(), "http://lv2plug.in/ns/extensions/units#unit"), lilv_node_free };
    for (const auto* symbolText : { "outputTrimDb", "inputLevelDb", "outputLevelDb" })
    {
        SCOPED_TRACE (symbolText);
        const Node symbol { lilv_new_string (world.get(), symbolText), lilv_node_free };
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol.get());
        ASSERT_NE (port, nullptr);
        const Nodes units { lilv_port_get_value (plugin, port, unitPredicate.get()), lilv_nodes_free };
        ASSERT_NE (units, nullptr);
        EXPECT_EQ (text (lilv_nodes_get_first (units.get())), "http://lv2plug.in/ns/extensions/units#db");
    }
}
// Both plug-ins of the bundle, the mono one beside the stereo one, under the project's licence.
TEST_F (Lv2Data, BothPluginsCarryTheProjectsLicence)
{
    for (const auto& [pluginUri, name] : { std::pair (std::string (identity::lv2Uri), std::string (identity::productName)),
                                           std::pair (std::string (identity::lv2Uri) + ":mono", std::string (identity::productName) + " Mono") })
    {
        SCOPED_TRACE (pluginUri);
        const auto* form = pluginWithUri (pluginUri);
        ASSERT_NE (form, nullptr);
        EXPECT_EQ (owned (lilv_plugin_get_name (form)), name);
        EXPECT_EQ (property (form, doapLicense), "https://spdx.org/licenses/AGPL-3.0-or-later");
    }
}
} // namespace
