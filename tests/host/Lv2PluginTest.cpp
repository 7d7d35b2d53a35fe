// SPDX-License-Identifier: AGPL-3.0-or-later
// The built LV2 bundle through lilv, as LV2 hosts load it: its stereo and mono plug-ins, their
// ports, the values written to them, their saved state (a session of version 1.0.1 included),
// real-time safety, what they cost at rest, and the editor on a virtual display.
#include "support/RealtimeProbe.h"
#include "tools/lv2host/Lv2HostFeatures.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// After the test framework: Xlib's macros would rename some of its names.
#include <X11/Xlib.h>
#undef Bool
#undef None

namespace
{
constexpr const char* pluginUri = "urn:velmarok:vyre";
constexpr const char* monoPluginUri = "urn:velmarok:vyre:mono";
constexpr const char* pluginUris[] = { pluginUri, monoPluginUri };
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 256;
constexpr uint32_t maxChannels = 2;
constexpr uint32_t blocksPerRender = 8;
constexpr float signalAmplitude = 0.25f;
constexpr double signalFrequencyHz = 220.0;
constexpr float audibleDifference = 1.0e-3f;
constexpr size_t transportCapacityBytes = 1024;

using vyre::lv2host::HostFeatures;
using NodePtr = std::unique_ptr<LilvNode, decltype (&lilv_node_free)>;
using StatePtr = std::unique_ptr<LilvState, decltype (&lilv_state_free)>;

/** The built bundle, loaded once per test process without the user's own LV2 folders. */
class Bundle
{
public:
    static Bundle& get()
    {
        static Bundle bundle;
        return bundle;
    }

    LilvWorld* world() const { return lilvWorld; }
    const LilvPlugin* plugin (const char* pluginUriText = pluginUri) const
    {
        return lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilvWorld), uri (pluginUriText).get());
    }
    NodePtr uri (const char* text) const { return { lilv_new_uri (lilvWorld, text), &lilv_node_free }; }

    const LilvPort* port (const LilvPlugin* plugin, const char* symbol) const
    {
        const NodePtr symbolNode (lilv_new_string (lilvWorld, symbol), &lilv_node_free);
        return lilv_plugin_get_port_by_symbol (plugin, symbolNode.get());
    }

    bool portIs (const LilvPlugin* plugin, const LilvPort* port, const char* classUri) const
    {
        return lilv_port_is_a (plugin, port, uri (classUri).get());
    }

    uint32_t numPorts (const LilvPlugin* plugin, const char* firstClassUri, const char* secondClassUri) const
    {
        return lilv_plugin_get_num_ports_of_class (plugin, uri (firstClassUri).get(), uri (secondClassUri).get(), nullptr);
    }

private:
    Bundle() : lilvWorld (lilv_world_new())
    {
        const std::string folder = VYRE_PLUGINS_DIR "/Velmarok Vyre.lv2/";
        const NodePtr bundleUri (lilv_new_file_uri (lilvWorld, nullptr, folder.c_str()), &lilv_node_free);
        lilv_world_load_bundle (lilvWorld, bundleUri.get());
    }

    LilvWorld* lilvWorld;
};

// The same sine on every channel, planar.
std::vector<float> sine (uint32_t frames, uint32_t channels = maxChannels)
{
    std::vector<float> signal (frames * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t channel = 0; channel < channels; ++channel)
            signal[channel * frames + i] = signalAmplitude * static_cast<float> (std::sin (2.0 * M_PI * signalFrequencyHz * i / sampleRate));
    return signal;
}

std::vector<float> stereoSine (uint32_t frames)
{
    return sine (frames, maxChannels);
}

// A sine on the left and a quieter one an octave and a fifth up on the right, planar: a channel
// read from the other's buffer shows.
std::vector<float> twoSines (uint32_t frames)
{
    std::vector<float> signal (frames * maxChannels);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const auto phase = 2.0 * M_PI * signalFrequencyHz * i / sampleRate;
        signal[i] = signalAmplitude * static_cast<float> (std::sin (phase));
        signal[frames + i] = 0.5f * signalAmplitude * static_cast<float> (std::sin (3.0 * phase));
    }
    return signal;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    auto largest = 0.0f;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

/** What the host offers an instance: everything this host has, or no feature at all (as Debian's lv2apply). */
enum class Offered
{
    allFeatures,
    noFeatures
};

/** Where the host puts each audio output: the buffers LV2 allows it to share with the inputs. */
enum class Sharing
{
    separate,
    inPlace,                 // each output on its own channel's input
    crossed,                 // each output on the other channel's input
    firstOutputOnSecondInput // and the second output separate
};

/** How the host runs an instance. */
struct HostSetup
{
    Offered offered = Offered::allFeatures;
    Sharing sharing = Sharing::separate;
    uint32_t longestBlock = blockSize; // the maximum block length it offers; it runs blocks of blockSize
};

/** One activated instance with host buffers on every port; control inputs start at their defaults. */
class Instance
{
public:
    explicit Instance (const char* uri = pluginUri, HostSetup setup = {})
        : bundle (Bundle::get()),
          lilvPlugin (bundle.plugin (uri)),
          features (1, setup.longestBlock, sampleRate, blockSize),
          controls (lilvPlugin != nullptr ? lilv_plugin_get_num_ports (lilvPlugin) : 0, 0.0f)
    {
        if (lilvPlugin == nullptr)
            return;
        channels = bundle.numPorts (lilvPlugin, LV2_CORE__AudioPort, LV2_CORE__InputPort);
        lilv_plugin_get_port_ranges_float (lilvPlugin, nullptr, nullptr, controls.data());
        static const LV2_Feature* const noFeatures[] = { nullptr };
        instance = lilv_plugin_instantiate (lilvPlugin, sampleRate, setup.offered == Offered::allFeatures ? features.list() : noFeatures);
        if (instance == nullptr)
            return;

        lv2_atom_forge_init (&forge, features.uridMap());
        for (uint32_t index = 0; index < controls.size(); ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (lilvPlugin, index);
            const auto isInput = bundle.portIs (lilvPlugin, port, LV2_CORE__InputPort);
            if (bundle.portIs (lilvPlugin, port, LV2_CORE__AudioPort) && isInput)
                lilv_instance_connect_port (instance, index, inputs[audioIndex (index, true)].data());
            else if (bundle.portIs (lilvPlugin, port, LV2_CORE__AudioPort))
                lilv_instance_connect_port (instance, index, outputBuffer (audioIndex (index, false), setup.sharing));
            else if (bundle.portIs (lilvPlugin, port, LV2_CORE__ControlPort))
                lilv_instance_connect_port (instance, index, &controls[index]);
            else
                lilv_instance_connect_port (instance, index, transport.data());
        }
        clearTransport();
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool loaded() const { return instance != nullptr; }
    LilvInstance* get() const { return instance; }
    const LilvPlugin* plugin() const { return lilvPlugin; }
    uint32_t audioChannels() const { return channels; }
    HostFeatures& hostFeatures() { return features; }

    float& control (const char* symbol)
    {
        return controls[lilv_port_get_index (lilvPlugin, bundle.port (lilvPlugin, symbol))];
    }

    uint32_t portIndex (const char* symbol) const { return lilv_port_get_index (lilvPlugin, bundle.port (lilvPlugin, symbol)); }

    // Runs the whole signal (planar, channels one after the other) in blocks; returns the output.
    std::vector<float> render (const std::vector<float>& signal)
    {
        const auto frames = static_cast<uint32_t> (signal.size() / channels);
        std::vector<float> output (signal.size());
        for (uint32_t start = 0; start < frames; start += blockSize)
        {
            for (uint32_t channel = 0; channel < channels; ++channel)
                std::copy_n (&signal[channel * frames + start], blockSize, inputs[channel].data());
            runBlock();
            for (uint32_t channel = 0; channel < channels; ++channel)
                std::copy_n (outputBuffers[channel], blockSize, &output[channel * frames + start]);
        }
        return output;
    }

    void runBlock() { lilv_instance_run (instance, blockSize); }

    void reactivate()
    {
        lilv_instance_deactivate (instance);
        lilv_instance_activate (instance);
    }

    // The host's transport for the next block: one position with this speed, and the frame where the host gives one.
    void setTransportSpeed (float speed, std::optional<int64_t> frame = std::nullopt)
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (transport.data()), transportCapacityBytes);
        LV2_Atom_Forge_Frame sequence, position;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &position, 0, map (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, map (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, speed);
        if (frame.has_value())
        {
            lv2_atom_forge_key (&forge, map (LV2_TIME__frame));
            lv2_atom_forge_long (&forge, *frame);
        }
        lv2_atom_forge_pop (&forge, &position);
        lv2_atom_forge_pop (&forge, &sequence);
    }

    void clearTransport()
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (transport.data()), transportCapacityBytes);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        lv2_atom_forge_pop (&forge, &sequence);
    }

    StatePtr save()
    {
        return { lilv_state_new_from_instance (lilvPlugin, instance, features.uridMap(), nullptr, nullptr, nullptr,
                                               nullptr, getPortValue, this, 0, features.list()),
                 &lilv_state_free };
    }

    // A host restores the plug-in's properties and, where the state has them, its port values.
    void restore (const LilvState& state, bool withPortValues)
    {
        lilv_state_restore (&state, instance, withPortValues ? setPortValue : nullptr, this, 0, features.list());
    }

private:
    LV2_URID map (const char* uri) { return features.uridMap()->map (features.uridMap()->handle, uri); }

    float* outputBuffer (uint32_t channel, Sharing sharing)
    {
        const auto otherChannel = channels - 1 - channel;
        auto* buffer = sharing == Sharing::inPlace ? inputs[channel].data()
                     : sharing == Sharing::crossed ? inputs[otherChannel].data()
                     : sharing == Sharing::firstOutputOnSecondInput && channel == 0 ? inputs[otherChannel].data()
                                                                                     : outputs[channel].data();
        return outputBuffers[channel] = buffer;
    }

    uint32_t audioIndex (uint32_t portIndex, bool isInput) const
    {
        uint32_t index = 0;
        for (uint32_t i = 0; i < portIndex; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (lilvPlugin, i);
            if (bundle.portIs (lilvPlugin, port, LV2_CORE__AudioPort) && bundle.portIs (lilvPlugin, port, LV2_CORE__InputPort) == isInput)
                ++index;
        }
        return index;
    }

    static const void* getPortValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
    {
        auto& instance = *static_cast<Instance*> (self);
        const auto* port = instance.bundle.port (instance.lilvPlugin, symbol);
        if (port == nullptr || ! instance.bundle.portIs (instance.lilvPlugin, port, LV2_CORE__InputPort))
        {
            *size = *type = 0;
            return nullptr;
        }
        *size = sizeof (float);
        *type = instance.map (LV2_ATOM__Float);
        return &instance.control (symbol);
    }

    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t)
    {
        auto& instance = *static_cast<Instance*> (self);
        if (instance.bundle.port (instance.lilvPlugin, symbol) != nullptr && size == sizeof (float))
            instance.control (symbol) = *static_cast<const float*> (value);
    }

    const Bundle& bundle;
    const LilvPlugin* lilvPlugin;
    uint32_t channels = 0;
    HostFeatures features;
    std::vector<float> controls;
    std::vector<float> inputs[maxChannels] = { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    std::vector<float> outputs[maxChannels] = { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    float* outputBuffers[maxChannels] {};
    std::vector<uint64_t> transport = std::vector<uint64_t> (transportCapacityBytes / sizeof (uint64_t));
    LV2_Atom_Forge forge {};
    LilvInstance* instance = nullptr;
};

/** What a host shows of one host parameter. */
struct ExpectedPort
{
    const char* symbol;
    const char* name;
    float minimum, maximum, defaultValue;
    bool toggled;
    const char* unit;
};

const ExpectedPort expectedPorts[] = {
    { "vyreAmount", "Mix", 0.0f, 1.0f, 0.0f, false, nullptr },
    { "microPitchMacro", "Stereo", 0.0f, 100.0f, 20.0f, false, LV2_UNITS__pc },
    { "wetOnly", "Wet Only", 0.0f, 1.0f, 0.0f, true, nullptr },
    { "outputTrimDb", "Output Gain", -12.0f, 12.0f, 0.0f, false, LV2_UNITS__db },
    // The host's enable switch: 1 while the plug-in processes.
    { "bypass", "Enabled", 0.0f, 1.0f, 1.0f, true, nullptr },
};

// The settings of the 1.0.1 session in the fixture.
void setFixtureSettings (Instance& instance)
{
    instance.control ("vyreAmount") = 0.37f;
    instance.control ("microPitchMacro") = 64.0f;
    instance.control ("wetOnly") = 1.0f;
    instance.control ("outputTrimDb") = -3.5f;
}

std::string readFile (const std::string& path)
{
    std::ifstream stream (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
}

// Both plug-ins of the bundle: the stereo one as hosts have stored it since the first release, and the mono one.
struct Form
{
    const char* uri;
    const char* name;
    uint32_t audioChannels;
};

const Form forms[] = { { pluginUri, "Velmarok Vyre", 2 }, { monoPluginUri, "Velmarok Vyre Mono", 1 } };

TEST (Lv2Plugin, BothFormsOfferTheFiveHostParametersAsControlPortsBySymbol)
{
    const auto& bundle = Bundle::get();
    for (const auto& form : forms)
    {
        SCOPED_TRACE (form.uri);
        const auto* plugin = bundle.plugin (form.uri);
        ASSERT_NE (plugin, nullptr);
        const NodePtr pluginName (lilv_plugin_get_name (plugin), &lilv_node_free);
        EXPECT_STREQ (lilv_node_as_string (pluginName.get()), form.name);
        EXPECT_EQ (bundle.numPorts (plugin, LV2_CORE__AudioPort, LV2_CORE__InputPort), form.audioChannels);
        EXPECT_EQ (bundle.numPorts (plugin, LV2_CORE__AudioPort, LV2_CORE__OutputPort), form.audioChannels);

        for (const auto& expected : expectedPorts)
        {
            SCOPED_TRACE (expected.symbol);
            const auto* port = bundle.port (plugin, expected.symbol);
            ASSERT_NE (port, nullptr);
            EXPECT_TRUE (bundle.portIs (plugin, port, LV2_CORE__InputPort));
            EXPECT_TRUE (bundle.portIs (plugin, port, LV2_CORE__ControlPort));

            const NodePtr name (lilv_port_get_name (plugin, port), &lilv_node_free);
            EXPECT_STREQ (lilv_node_as_string (name.get()), expected.name);

            LilvNode *defaultNode = nullptr, *minimumNode = nullptr, *maximumNode = nullptr;
            lilv_port_get_range (plugin, port, &defaultNode, &minimumNode, &maximumNode);
            const NodePtr defaultValue (defaultNode, &lilv_node_free), minimum (minimumNode, &lilv_node_free), maximum (maximumNode, &lilv_node_free);
            EXPECT_EQ (lilv_node_as_float (minimum.get()), expected.minimum);
            EXPECT_EQ (lilv_node_as_float (maximum.get()), expected.maximum);
            EXPECT_EQ (lilv_node_as_float (defaultValue.get()), expected.defaultValue);

            EXPECT_EQ (lilv_port_has_property (plugin, port, bundle.uri (LV2_CORE__toggled).get()), expected.toggled);
            const auto units = lilv_port_get_value (plugin, port, bundle.uri (LV2_UNITS__unit).get());
            EXPECT_EQ (lilv_nodes_size (units), expected.unit == nullptr ? 0u : 1u);
            if (expected.unit != nullptr && lilv_nodes_size (units) == 1)
            {
                EXPECT_STREQ (lilv_node_as_uri (lilv_nodes_get_first (units)), expected.unit);
            }
            lilv_nodes_free (units);
        }

        const auto* enablePort = lilv_plugin_get_port_by_designation (plugin, bundle.uri (LV2_CORE__InputPort).get(),
                                                                       bundle.uri (LV2_CORE__enabled).get());
        EXPECT_EQ (enablePort, bundle.port (plugin, "bypass"));
    }
}

TEST (Lv2Plugin, HasNoMessageOutputAndShowsItsMetersAsControlOutputs)
{
    const auto& bundle = Bundle::get();
    for (const auto* uri : pluginUris)
    {
        SCOPED_TRACE (uri);
        const auto* plugin = bundle.plugin (uri);
        ASSERT_NE (plugin, nullptr);

        std::vector<std::string> outputs;
        for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);
            if (bundle.portIs (plugin, port, LV2_CORE__OutputPort) && ! bundle.portIs (plugin, port, LV2_CORE__AudioPort))
            {
                EXPECT_TRUE (bundle.portIs (plugin, port, LV2_CORE__ControlPort)) << "port " << index;
                outputs.emplace_back (lilv_node_as_string (lilv_port_get_symbol (plugin, port)));
            }
        }
        EXPECT_EQ (outputs, (std::vector<std::string> { "inputLevelDb", "outputLevelDb" }));
    }
}

TEST (Lv2Plugin, APortWriteReachesTheProcessorAtTheNextBlockWithOrWithoutTheHostsUridMap)
{
    for (const auto* uri : pluginUris)
        for (const auto offered : { Offered::allFeatures, Offered::noFeatures })
        {
            SCOPED_TRACE (std::string (uri) + (offered == Offered::noFeatures ? ", no features" : ""));
            Instance instance (uri, { .offered = offered });
            ASSERT_TRUE (instance.loaded());
            const auto input = sine (blocksPerRender * blockSize, instance.audioChannels());

            const auto dryOnly = instance.render (input);
            EXPECT_EQ (largestDifference (dryOnly, input), 0.0f);

            instance.control ("vyreAmount") = 1.0f;
            const auto withWet = instance.render (input);
            EXPECT_GT (largestDifference (withWet, input), audibleDifference);
        }
}

TEST (Lv2Plugin, TheHostsEnableSwitchBypassesTheProcessor)
{
    Instance instance;
    ASSERT_TRUE (instance.loaded());
    const auto input = stereoSine (blocksPerRender * blockSize);
    instance.control ("vyreAmount") = 1.0f;

    instance.control ("bypass") = 0.0f;
    EXPECT_EQ (largestDifference (instance.render (input), input), 0.0f);

    instance.control ("bypass") = 1.0f;
    EXPECT_GT (largestDifference (instance.render (input), input), audibleDifference);
}

// LV2 lets a host give any output any input's buffer (the plug-in does not say lv2:inPlaceBroken).
TEST (Lv2Plugin, EverySharingOfBuffersTheStandardAllowsGivesTheSameOutput)
{
    const auto input = twoSines (blocksPerRender * blockSize);
    const auto renderWith = [&] (Sharing sharing)
    {
        Instance instance (pluginUri, { .sharing = sharing });
        instance.control ("vyreAmount") = 0.7f;
        return instance.render (input);
    };

    const auto separate = renderWith (Sharing::separate);
    ASSERT_GT (largestDifference (separate, input), audibleDifference);
    for (const auto sharing : { Sharing::inPlace, Sharing::crossed, Sharing::firstOutputOnSecondInput })
        EXPECT_EQ (largestDifference (renderWith (sharing), separate), 0.0f) << "sharing " << static_cast<int> (sharing);
}

// lv2core: a toggled port is on for any value above 0, so a host's 0.3 means on. (The parameters'
// own rule, on from 0.5, is for their values, not the ports'.)
TEST (Lv2Plugin, TogglesAreOnForAnyValueAboveZero)
{
    struct Case
    {
        const char* symbol;
        float sent;
        float meant;
    };
    const Case cases[] = {
        { "bypass", 0.3f, 1.0f },  // the enabled port: processing
        { "bypass", 1.0e-6f, 1.0f },
        { "wetOnly", 0.3f, 1.0f },
        { "wetOnly", 1.0e-6f, 1.0f },
    };
    const auto input = stereoSine (blocksPerRender * blockSize);
    const auto renderWith = [&] (const char* symbol, float value)
    {
        Instance instance;
        instance.control ("vyreAmount") = 0.7f;
        instance.control (symbol) = value;
        return instance.render (input);
    };

    for (const auto& [symbol, sent, meant] : cases)
    {
        SCOPED_TRACE (testing::Message() << symbol << " at " << sent);
        const auto expected = renderWith (symbol, meant);
        ASSERT_GT (largestDifference (expected, renderWith (symbol, 1.0f - meant)), audibleDifference);
        EXPECT_EQ (largestDifference (renderWith (symbol, sent), expected), 0.0f);
    }
}

// The meters move once a block, so their timing follows the block the host usually runs
// (bufs:nominalBlockLength), not its longest (Ardour offers 8192 while it runs its period).
TEST (Lv2Plugin, TheMetersAreTimedForTheBlocksTheHostUsuallyRuns)
{
    // Two blocks: the attack from silence is still under way.
    const auto input = stereoSine (2 * blockSize);
    Instance longestIsUsual;
    Instance longestIsLonger (pluginUri, { .longestBlock = 32 * blockSize });
    ASSERT_TRUE (longestIsLonger.loaded());
    longestIsUsual.render (input);
    longestIsLonger.render (input);

    for (const auto* meter : { "inputLevelDb", "outputLevelDb" })
    {
        SCOPED_TRACE (meter);
        EXPECT_GT (longestIsUsual.control (meter), -20.0f);
        EXPECT_EQ (longestIsLonger.control (meter), longestIsUsual.control (meter));
    }
}

float largestStep (const std::vector<float>& signal)
{
    auto largest = 0.0f;
    for (size_t i = 1; i < signal.size(); ++i)
        largest = std::max (largest, std::abs (signal[i] - signal[i - 1]));
    return largest;
}

// The mono form at Mix 0.7 (Mix 1 for the edges) and Stereo 60, the enable switch off for a while:
// no edge jumps beyond the steps the input and the processed sine take, and after a bypass over
// silence nothing of the earlier sound comes back.
TEST (Lv2Plugin, TheEnableSwitchGlidesAtBothEdgesAndResumesWithNothingOld)
{
    constexpr uint32_t stretchFrames = 48 * blockSize;
    const auto input = sine (3 * stretchFrames, 1);
    const auto run = [&] (float mix, bool withBypass, bool silentFromBypass)
    {
        Instance instance (monoPluginUri);
        instance.control ("vyreAmount") = mix;
        instance.control ("microPitchMacro") = 60.0f;
        std::vector<float> output;
        for (const auto enabled : { 1.0f, withBypass ? 0.0f : 1.0f, 1.0f })
        {
            instance.control ("bypass") = enabled;
            std::vector<float> stretch (stretchFrames);
            if (! silentFromBypass || output.empty())
                std::copy_n (input.begin() + static_cast<std::ptrdiff_t> (output.size()), stretchFrames, stretch.begin());
            const auto rendered = instance.render (stretch);
            output.insert (output.end(), rendered.begin(), rendered.end());
        }
        return output;
    };

    const auto bypassed = run (1.0f, true, false);
    const auto ownSteps = std::max (largestStep (input), largestStep (run (1.0f, false, false)));
    EXPECT_LE (largestStep (bypassed), ownSteps * 1.05f);

    // Without the bypass that last stretch is silent too.
    for (const auto withBypass : { false, true })
    {
        const auto output = run (0.7f, withBypass, true);
        const std::vector<float> resumed (output.end() - stretchFrames, output.end());
        EXPECT_EQ (largestDifference (resumed, std::vector<float> (resumed.size())), 0.0f) << "with bypass " << withBypass;
    }
}

// The host runs the plug-in stopped for a while, as between two exports, then plays from one
// frame, saying where only when it starts: the playback is the same whatever ran before.
TEST (Lv2Plugin, PlaybackFromAFrameIsTheSameAfterAnyTimeStopped)
{
    constexpr int64_t startFrame = 96000;
    const auto input = sine (blocksPerRender * blockSize, 1);
    std::vector<float> expected;
    for (const auto stoppedBlocks : { 3u, 50u })
    {
        Instance instance (monoPluginUri);
        ASSERT_TRUE (instance.loaded());
        instance.control ("vyreAmount") = 0.7f;
        instance.control ("microPitchMacro") = 60.0f;
        instance.setTransportSpeed (0.0f, 0);
        for (uint32_t block = 0; block < stoppedBlocks; ++block)
            instance.render (sine (blockSize, 1));

        instance.setTransportSpeed (1.0f, startFrame);
        auto played = instance.render (sine (blockSize, 1));
        instance.clearTransport();
        const auto rest = instance.render (input);
        played.insert (played.end(), rest.begin(), rest.end());
        if (expected.empty())
            expected = played;
        else
            EXPECT_EQ (largestDifference (played, expected), 0.0f);
    }
}

// The first block after activation plays the port values from its first sample, as an instance
// does that was already at them when it was activated again. Empty blocks bring the values in
// without playing a sample, so that the instances' histories stay alike. (After instantiation:
// the renders of lv2apply_compare.sh, which start with sound.)
TEST (Lv2Plugin, TheFirstBlockAfterActivationStartsAtThePortValues)
{
    constexpr float mix = 0.8f;
    const auto input = stereoSine (blocksPerRender * blockSize);

    Instance alreadyAtThem;
    ASSERT_TRUE (alreadyAtThem.loaded());
    alreadyAtThem.control ("vyreAmount") = mix;
    lilv_instance_run (alreadyAtThem.get(), 0);
    alreadyAtThem.reactivate();
    const auto expected = alreadyAtThem.render (input);
    ASSERT_GT (largestDifference (expected, input), audibleDifference);

    Instance setWhileInactive;
    lilv_instance_run (setWhileInactive.get(), 0);
    lilv_instance_deactivate (setWhileInactive.get());
    setWhileInactive.control ("vyreAmount") = mix;
    lilv_instance_activate (setWhileInactive.get());
    EXPECT_EQ (largestDifference (setWhileInactive.render (input), expected), 0.0f);
}

TEST (Lv2Plugin, StateRestoresEverySettingInAFreshInstanceOfEitherForm)
{
    for (const auto* savedBy : pluginUris)
    {
        Instance original (savedBy);
        ASSERT_TRUE (original.loaded());
        setFixtureSettings (original);
        original.runBlock();
        const auto state = original.save();
        ASSERT_NE (state, nullptr);

        // The state belongs to the settings, not to the form: each form opens the other's.
        for (const auto* restoredBy : pluginUris)
        {
            Instance reference (restoredBy);
            const auto input = sine (blocksPerRender * blockSize, reference.audioChannels());
            setFixtureSettings (reference);
            const auto expected = reference.render (input);
            ASSERT_GT (largestDifference (expected, Instance (restoredBy).render (input)), audibleDifference);

            // With the port values, as hosts save them, and without: the saved block carries every setting.
            for (const auto withPortValues : { true, false })
            {
                Instance restored (restoredBy);
                restored.restore (*state, withPortValues);
                EXPECT_EQ (largestDifference (restored.render (input), expected), 0.0f)
                    << "saved by " << savedBy << ", restored by " << restoredBy << ", with port values: " << withPortValues;
            }
        }
    }
}

TEST (Lv2Plugin, ASessionSavedByVersion101OpensWithItsSettings)
{
    Instance restored;
    ASSERT_TRUE (restored.loaded());
    const auto text = readFile (VYRE_TEST_FIXTURES_DIR "/lv2-session-1.0.1.ttl");
    const StatePtr state (lilv_state_new_from_string (Bundle::get().world(), restored.hostFeatures().uridMap(), text.c_str()), &lilv_state_free);
    ASSERT_NE (state, nullptr);
    restored.restore (*state, true);

    Instance reference;
    setFixtureSettings (reference);
    const auto input = stereoSine (blocksPerRender * blockSize);
    EXPECT_EQ (largestDifference (restored.render (input), reference.render (input)), 0.0f);
}

TEST (Lv2Plugin, RunsWithoutAllocatingOrLockingWhileEveryPortChangesFromTheFirstBlockOn)
{
    for (const auto* uri : pluginUris)
    {
        SCOPED_TRACE (uri);
        Instance instance (uri);
        ASSERT_TRUE (instance.loaded());
        {
            // The probe sees the plug-in's own heap: preparing it again allocates.
            const vyre::test::RealtimeProbe probe;
            instance.reactivate();
            ASSERT_GT (probe.allocations(), 0);
        }
        // Looking ports up allocates in lilv: the host's side is ready before the probe starts.
        auto& mix = instance.control ("vyreAmount");
        auto& stereo = instance.control ("microPitchMacro");
        auto& wetOnly = instance.control ("wetOnly");
        auto& outputGain = instance.control ("outputTrimDb");
        auto& enabled = instance.control ("bypass");

        const vyre::test::RealtimeProbe probe;
        for (int block = 0; block < 16; ++block)
        {
            const auto step = static_cast<float> (block % 4) / 4.0f;
            mix = step;
            stereo = 100.0f * step;
            wetOnly = static_cast<float> (block % 2);
            outputGain = -12.0f + 24.0f * step;
            enabled = block % 3 == 0 ? 0.0f : 1.0f;
            instance.setTransportSpeed (static_cast<float> (block % 2));
            instance.runBlock();
        }
        EXPECT_EQ (probe.allocations(), 0);
        EXPECT_EQ (probe.locks(), 0);
    }
}

/** Scheduler run time and voluntary wake-ups of every thread of this process so far. */
struct ThreadTotals
{
    double runSeconds = 0.0;
    double wakeUps = 0.0;
};

ThreadTotals threadTotalsOfThisProcess()
{
    ThreadTotals totals;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream schedstat (task.path() / "schedstat");
        uint64_t runNs = 0;
        if (schedstat >> runNs)
            totals.runSeconds += static_cast<double> (runNs) * 1.0e-9;
        std::ifstream status (task.path() / "status");
        constexpr std::string_view field = "voluntary_ctxt_switches:";
        for (std::string line; std::getline (status, line);)
            if (line.starts_with (field))
                totals.wakeUps += std::stod (line.substr (field.size()));
    }
    return totals;
}

// With no editor open and nothing to deliver, an instance costs the process next to nothing: this
// thread sleeps through the measurement, so the wake-ups counted are the plug-in's. Freeing the
// last instance ends the plug-in's message thread, without delay.
TEST (Lv2Plugin, AnInstanceAtRestLetsTheProcessSleepAndIsFreedPromptly)
{
    // The framework's parameter trees slow their flushing timer down to 2 Hz within 7 s of the last change.
    constexpr auto settle = std::chrono::seconds (8);
    constexpr auto rest = std::chrono::seconds (3);
    constexpr double mostCpuShare = 0.001;
    // What is left: the framework's two parameter trees flush on timers at 2 Hz each, and each
    // callback takes the timer thread up to four waits and the message thread one. Before, 900.
    constexpr double mostWakeUpsPerSecond = 25.0;
    constexpr auto mostFreeingTime = std::chrono::milliseconds (500);

    std::optional<Instance> instance (std::in_place);
    ASSERT_TRUE (instance->loaded());
    instance->runBlock();
    std::this_thread::sleep_for (settle);

    const auto before = threadTotalsOfThisProcess();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (rest);
    const auto after = threadTotalsOfThisProcess();
    const auto elapsedSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    EXPECT_LE ((after.runSeconds - before.runSeconds) / elapsedSeconds, mostCpuShare);
    EXPECT_LE ((after.wakeUps - before.wakeUps) / elapsedSeconds, mostWakeUpsPerSecond);

    const auto freeingStart = std::chrono::steady_clock::now();
    instance.reset();
    EXPECT_LE (std::chrono::steady_clock::now() - freeingStart, mostFreeingTime);
}

//==============================================================================
/** What the editor sent its host: port writes and touch gestures, in order. */
struct HostEvent
{
    enum class Kind
    {
        write,
        touchBegin,
        touchEnd
    };
    Kind kind;
    uint32_t port;
    float value;
};

/** A host's editor window: a parent window on the display, the plug-in's editor in it, idle calls. */
class EditorHost
{
public:
    // The display's scale is offered to the editor as the options' ui:scaleFactor.
    EditorHost (Instance& instance, Display* displayToUse, float displayScaleToOffer = 1.0f)
        : display (displayToUse), displayScale (displayScaleToOffer)
    {
        // Like a desktop host, it lives with X errors (a virtual display has no window manager
        // for the editor's window hints).
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1000, 800, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        const auto* plugin = Bundle::get().plugin();
        const auto uis = lilv_plugin_get_uis (plugin);
        const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
        char* binaryPath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
        library = dlopen (binaryPath, RTLD_NOW);
        lilv_free (binaryPath);
        const auto* bundlePath = lilv_node_as_uri (lilv_ui_get_bundle_uri (ui));
        if (library != nullptr)
            if (auto* entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")))
                descriptor = entry (0);

        if (descriptor != nullptr)
        {
            const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance.get()) };
            const LV2_Feature parentWindow { LV2_UI__parent, reinterpret_cast<void*> (parent) };
            const LV2_Feature touchFeature { LV2_UI__touch, &touch };
            const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
            const LV2_Feature mapFeature { LV2_URID__map, &uridMap };
            const LV2_Options_Option options[] = {
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_UI__scaleFactor), sizeof (float), urids.map (LV2_ATOM__Float), &displayScale },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
            };
            const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
            const LV2_Feature* features[] = { &instanceAccess, &parentWindow, &touchFeature, &resizeFeature, &mapFeature, &optionsFeature, nullptr };
            LV2UI_Widget widget = nullptr;
            handle = descriptor->instantiate (descriptor, pluginUri, bundlePath, write, this, &widget, features);
            idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
            optionsInterface = static_cast<const LV2_Options_Interface*> (descriptor->extension_data (LV2_OPTIONS__interface));
        }
        lilv_uis_free (uis);
    }

    ~EditorHost()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
        XDestroyWindow (display, parent);
        XSync (display, False);
    }

    EditorHost (const EditorHost&) = delete;
    EditorHost& operator= (const EditorHost&) = delete;

    bool opened() const { return handle != nullptr && idle != nullptr && optionsInterface != nullptr; }
    Window window() const { return parent; }
    const std::vector<HostEvent>& events() const { return received; }
    std::pair<int, int> requestedSize() const { return size; }

    // Gives the editor idle calls until the condition holds or ten seconds have passed.
    template <typename Condition>
    bool idleUntil (Condition&& condition)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! condition() && std::chrono::steady_clock::now() < giveUp)
            idleOnce();
        return condition();
    }

    void idleOnce()
    {
        idle->idle (handle);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    void idleTimes (int count)
    {
        for (int i = 0; i < count; ++i)
            idleOnce();
    }

    void hostSets (uint32_t port, float value) { descriptor->port_event (handle, port, sizeof (float), 0, &value); }

    // The window moved to a display of another scale: the host sets ui:scaleFactor again.
    uint32_t setDisplayScale (float scale)
    {
        displayScale = scale;
        LV2_Options_Option given[] = { scaleOption(), {} };
        given[0].size = sizeof (float);
        given[0].type = urids.map (LV2_ATOM__Float);
        given[0].value = &displayScale;
        return optionsInterface->set (handle, given);
    }

    // The scale the editor says it draws at, or none.
    std::optional<float> editorsDisplayScale()
    {
        LV2_Options_Option asked[] = { scaleOption(), {} };
        if (optionsInterface->get (handle, asked) != LV2_OPTIONS_SUCCESS || asked[0].type != urids.map (LV2_ATOM__Float)
            || asked[0].size != sizeof (float))
            return std::nullopt;
        return *static_cast<const float*> (asked[0].value);
    }

private:
    LV2_Options_Option scaleOption() { return { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_UI__scaleFactor), 0, 0, nullptr }; }

    static void write (LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        if (protocol == 0 && size == sizeof (float))
            static_cast<EditorHost*> (self)->received.push_back ({ HostEvent::Kind::write, port, *static_cast<const float*> (buffer) });
    }

    static void touched (LV2UI_Feature_Handle self, uint32_t port, bool grabbed)
    {
        static_cast<EditorHost*> (self)->received.push_back ({ grabbed ? HostEvent::Kind::touchBegin : HostEvent::Kind::touchEnd, port, 0.0f });
    }

    static int resized (LV2UI_Feature_Handle self, int width, int height)
    {
        static_cast<EditorHost*> (self)->size = { width, height };
        return 0;
    }

    Display* display;
    float displayScale;
    vyre::lv2host::UridTable urids;
    LV2_URID_Map uridMap { &urids, [] (LV2_URID_Map_Handle table, const char* uri)
                           { return static_cast<vyre::lv2host::UridTable*> (table)->map (uri); } };
    Window parent {};
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    const LV2_Options_Interface* optionsInterface = nullptr;
    LV2UI_Touch touch { this, touched };
    LV2UI_Resize resize { this, resized };
    std::vector<HostEvent> received;
    std::pair<int, int> size { 0, 0 };
};

// The editor keeps its settings in the user's folder: a new one for this process, and no update check.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        char pattern[] = "/tmp/vyre-lv2-editor-home-XXXXXX";
        folder = mkdtemp (pattern);
        setenv ("HOME", folder.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
        setenv ("VYRE_NO_UPDATE_CHECK", "1", 1);
    }

    ~TemporaryHome() { std::system (("rm -rf '" + folder + "'").c_str()); }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

private:
    std::string folder;
};

void runXdotool (Window window, const std::string& actions)
{
    const auto command = "xdotool " + actions;
    const auto windowId = std::to_string (window);
    std::string withWindow;
    for (size_t pos = 0; pos < command.size(); ++pos)
        withWindow += command.compare (pos, 3, "{w}") == 0 ? (pos += 2, windowId) : std::string (1, command[pos]);
    ASSERT_EQ (std::system (withWindow.c_str()), 0) << withWindow;
}

/** The editor open in a host's window at its first size, 800 x 572, on the test's display. */
class Lv2Editor : public testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            GTEST_SKIP() << "needs a display: ctest gives it a virtual one";

        instance = std::make_unique<Instance>();
        ASSERT_TRUE (instance->loaded());
        host = std::make_unique<EditorHost> (*instance, display);
        ASSERT_TRUE (host->opened());
        ASSERT_TRUE (host->idleUntil ([this] { return host->requestedSize() == std::pair (800, 572); }));
        host->idleTimes (20);
    }

    void TearDown() override
    {
        host.reset();
        instance.reset();
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // A vertical drag in the host's window: press at (x, y), idle calls while pressed, two moves
    // of dy pixels each, release.
    void drag (int x, int y, int dy, int idleCallsWhilePressed)
    {
        const auto at = [x] (int atY) { return "mousemove --window {w} " + std::to_string (x) + " " + std::to_string (atY); };
        runXdotool (host->window(), at (y) + " mousedown 1");
        host->idleTimes (idleCallsWhilePressed);
        runXdotool (host->window(), at (y + dy) + " " + at (y + 2 * dy) + " mouseup 1");
    }

    // An upward drag on the amount knob, which lies in the middle of the window at any display
    // scale (whole numbers here), writes a Mix above 0.
    bool aDragOnTheKnobMovesMix (int displayScale)
    {
        const auto mixPort = instance->portIndex ("vyreAmount");
        drag (400 * displayScale, 273 * displayScale, -40 * displayScale, 20);
        return host->idleUntil ([&] {
            for (const auto& event : host->events())
                if (event.kind == HostEvent::Kind::write && event.port == mixPort && event.value > 0.0f)
                    return true;
            return false;
        });
    }

    const TemporaryHome home;
    Display* display = nullptr;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<EditorHost> host;
};

TEST_F (Lv2Editor, AKnobDragIsWrittenToTheMixPortBetweenTouchGesturesAndHostValuesAreNotEchoed)
{
    // The amount knob sits in the middle of the window: drag it upwards.
    const auto mixPort = instance->portIndex ("vyreAmount");
    drag (400, 273, -40, 20);
    const auto touchEnded = [&] {
        for (const auto& event : host->events())
            if (event.kind == HostEvent::Kind::touchEnd && event.port == mixPort)
                return true;
        return false;
    };
    ASSERT_TRUE (host->idleUntil (touchEnded));

    const auto& events = host->events();
    ASSERT_GE (events.size(), 3u);
    EXPECT_EQ (events.front().kind, HostEvent::Kind::touchBegin);
    EXPECT_EQ (events.front().port, mixPort);
    EXPECT_EQ (events.back().kind, HostEvent::Kind::touchEnd);
    for (size_t i = 1; i + 1 < events.size(); ++i)
    {
        EXPECT_EQ (events[i].kind, HostEvent::Kind::write);
        EXPECT_EQ (events[i].port, mixPort);
    }
    EXPECT_GT (events[events.size() - 2].value, 0.0f);

    // The host's own change reaches the editor and does not come back as a write.
    const auto eventsBefore = events.size();
    host->hostSets (mixPort, 0.25f);
    host->idleTimes (20);
    EXPECT_EQ (host->events().size(), eventsBefore);
}

// On a display of scale 2 the host asks for an editor of twice the pixels (ui:scaleFactor): the
// editor fills them, and a drag on the knob where it now lies moves Mix.
TEST_F (Lv2Editor, AtTheHostsDisplayScaleTheEditorFillsThatManyPixels)
{
    host.reset();
    host = std::make_unique<EditorHost> (*instance, display, 2.0f);
    ASSERT_TRUE (host->opened());
    ASSERT_TRUE (host->idleUntil ([this] { return host->requestedSize() == std::pair (1600, 1144); }));
    host->idleTimes (20);
    EXPECT_TRUE (aDragOnTheKnobMovesMix (2));
}

// A host that moves its window to a display of another scale sets ui:scaleFactor again, through
// the editor's options interface: the editor asks for that many pixels, fills them and says so.
TEST_F (Lv2Editor, FollowsADisplayScaleTheHostChangesWhileItIsOpen)
{
    struct Step
    {
        float scale;
        std::pair<int, int> size;
    };
    for (const auto& [scale, size] : { Step { 1.5f, { 1200, 858 } }, Step { 1.0f, { 800, 572 } }, Step { 2.0f, { 1600, 1144 } } })
    {
        SCOPED_TRACE (scale);
        ASSERT_EQ (host->setDisplayScale (scale), LV2_OPTIONS_SUCCESS);
        EXPECT_TRUE (host->idleUntil ([&] { return host->requestedSize() == size; }));
        EXPECT_EQ (host->editorsDisplayScale(), scale);
    }
    host->idleTimes (20);
    EXPECT_TRUE (aDragOnTheKnobMovesMix (2));
}

// Values a host sets on the port between blocks (automation, its own controls) move the knob by
// the next idle call: a small drag then starts from them.
TEST_F (Lv2Editor, PortValuesChangedBetweenBlocksReachTheKnob)
{
    const auto mixPort = instance->portIndex ("vyreAmount");
    for (const auto mix : { 0.6f, 0.3f, 0.85f, 0.45f })
    {
        SCOPED_TRACE (mix);
        instance->control ("vyreAmount") = mix;
        instance->runBlock();
        host->idleOnce();

        const auto eventsBefore = host->events().size();
        drag (400, 273, 10, 5);
        const auto firstWrite = [&]() -> std::optional<float> {
            for (auto i = eventsBefore; i < host->events().size(); ++i)
                if (host->events()[i].kind == HostEvent::Kind::write && host->events()[i].port == mixPort)
                    return host->events()[i].value;
            return std::nullopt;
        };
        const auto touchEnded = [&] {
            for (auto i = eventsBefore; i < host->events().size(); ++i)
                if (host->events()[i].kind == HostEvent::Kind::touchEnd)
                    return true;
            return false;
        };
        ASSERT_TRUE (host->idleUntil (touchEnded));
        ASSERT_TRUE (firstWrite().has_value());
        EXPECT_LT (*firstWrite(), mix);
        EXPECT_GT (*firstWrite(), mix - 0.2f);
    }
}

// The processor has one editor: a host that opens a second UI on the same instance is refused,
// and the first one works on and closes as usual.
TEST_F (Lv2Editor, ASecondUiOfTheSameInstanceIsRefused)
{
    {
        const EditorHost second (*instance, display);
        EXPECT_FALSE (second.opened());
    }
    host->idleTimes (5);
    host->hostSets (instance->portIndex ("vyreAmount"), 0.5f);
    host->idleTimes (5);
    host.reset();

    EditorHost reopened (*instance, display);
    EXPECT_TRUE (reopened.opened());
    reopened.idleTimes (5);
}

TEST_F (Lv2Editor, ItsCornerShrinksTheHostsWindowAtTheEditorsProportions)
{
    runXdotool (host->window(), "mousemove --window {w} 795 567 mousedown 1");
    host->idleTimes (20);
    runXdotool (host->window(), "mousemove --window {w} 695 497 mousemove --window {w} 595 427 mouseup 1");
    ASSERT_TRUE (host->idleUntil ([this] { return host->requestedSize().first < 800; }));

    const auto [width, height] = host->requestedSize();
    EXPECT_NEAR (width, 600, 10);
    EXPECT_NEAR (static_cast<double> (width) / height, 800.0 / 572.0, 0.01);
}
} // namespace
