// SPDX-License-Identifier: AGPL-3.0-or-later
// vyre-lv2apply renders a WAV file through an LV2 plug-in the way Debian's lv2apply does: lilv
// finds the plug-in through LV2_PATH, control ports start at their defaults unless -c sets them,
// and the file's sample rate is the plug-in's. lv2apply offers a plug-in no features (this one
// needs URID mapping for its state) and runs one frame per call. This host supplies URID mapping,
// block-length options and bounded block length, sets lv2:Parameter properties (-p) through
// patch:Set messages in the first block for plug-ins that take their settings that way (as the
// 1.0.1 LV2 did), restores and saves states, and runs blocks of a chosen size, so that its output
// can be compared with an offline render made with the same block size.

#include "tools/lv2host/Lv2HostFeatures.h"
#include "tools/lv2host/Lv2SearchPath.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using vyre::lv2host::HostFeatures;
using vyre::lv2host::UridTable;

constexpr uint32_t defaultBlockSize = 512;
constexpr size_t atomCapacityBytes = 1u << 16; // above the minimum size JUCE's wrapper asks for

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

void printUsage()
{
    std::printf ("Usage: vyre-lv2apply [OPTION]... PLUGIN_URI\n"
                 "Apply an LV2 plug-in to a 32-bit float WAV file.\n"
                 "\n"
                 "  -i IN_FILE          Input file (32-bit float WAV)\n"
                 "  -o OUT_FILE         Output file (32-bit float WAV)\n"
                 "  -c SYMBOL VALUE     Control port value\n"
                 "  -p PROPERTY VALUE   lv2:Parameter value, PROPERTY being its URI, sent as a float\n"
                 "  -b BLOCK_SIZE       Frames per run (default %u); the last run may be shorter\n"
                 "  -l STATE_FILE       Restore the plug-in's state from this file (Turtle) before the run\n"
                 "  -s STATE_FILE       Save the plug-in's state to this new file (Turtle) after the run\n"
                 "  -h, --help          Display this help and exit\n",
                 defaultBlockSize);
}

//==============================================================================
// Interleaved 32-bit float audio, as read from and written to WAV.
struct Audio
{
    double sampleRate = 0.0;
    uint32_t channels = 0;
    std::vector<float> samples;

    size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

Audio readWav (const char* path)
{
    constexpr uint32_t floatBits = 32;

    std::ifstream stream (path, std::ios::binary);
    const std::vector<unsigned char> file ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());
    if (! stream.good() && ! stream.eof())
        throw Failure (std::string ("cannot read ") + path);

    const auto layout = vyre::lv2host::findWavLayout (file);
    if (! layout)
        throw Failure (std::string (path) + " is not a WAV file with audio data");
    if (layout->format != vyre::lv2host::WavLayout::formatFloat || layout->bitsPerSample != floatBits)
        throw Failure (std::string (path) + " is not 32-bit float WAV");

    Audio audio;
    audio.channels = layout->channels;
    audio.sampleRate = layout->sampleRate;
    audio.samples.resize (layout->dataBytes / sizeof (float));
    std::memcpy (audio.samples.data(), &file[layout->dataOffset], audio.samples.size() * sizeof (float));
    return audio;
}

void writeLittleEndian (std::ofstream& stream, uint32_t value, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        stream.put (static_cast<char> ((value >> (8 * i)) & 0xffu));
}

void writeWav (const char* path, const Audio& audio)
{
    constexpr uint32_t formatFloat = 3, floatBytes = 4, fmtBytes = 16, headerBytesAfterRiffSize = 4 + 8 + fmtBytes + 8;

    const auto dataBytes = static_cast<uint32_t> (audio.samples.size() * floatBytes);
    const auto frameBytes = audio.channels * floatBytes;
    const auto rate = static_cast<uint32_t> (std::lround (audio.sampleRate));

    std::ofstream stream (path, std::ios::binary);
    stream.write ("RIFF", 4);
    writeLittleEndian (stream, headerBytesAfterRiffSize + dataBytes, 4);
    stream.write ("WAVEfmt ", 8);
    writeLittleEndian (stream, fmtBytes, 4);
    writeLittleEndian (stream, formatFloat, 2);
    writeLittleEndian (stream, audio.channels, 2);
    writeLittleEndian (stream, rate, 4);
    writeLittleEndian (stream, rate * frameBytes, 4);
    writeLittleEndian (stream, frameBytes, 2);
    writeLittleEndian (stream, floatBytes * 8, 2);
    stream.write ("data", 4);
    writeLittleEndian (stream, dataBytes, 4);
    stream.write (reinterpret_cast<const char*> (audio.samples.data()), static_cast<std::streamsize> (dataBytes));
    if (! stream)
        throw Failure (std::string ("cannot write ") + path);
}

//==============================================================================
struct ControlSetting
{
    std::string symbol;
    float value;
};

struct PropertySetting
{
    std::string uri;
    float value;
};

struct Options
{
    const char* inputPath = nullptr;
    const char* outputPath = nullptr;
    const char* pluginUri = nullptr;
    uint32_t blockSize = defaultBlockSize;
    const char* loadStatePath = nullptr;
    const char* saveStatePath = nullptr;
    std::vector<ControlSetting> controls;
    std::vector<PropertySetting> properties;
    bool help = false;
};

float parseFloat (const char* text)
{
    char* end = nullptr;
    const auto value = std::strtof (text, &end);
    if (end == text || *end != '\0' || ! std::isfinite (value))
        throw Failure (std::string ("not a number: ") + text);
    return value;
}

uint32_t parseBlockSize (const char* text)
{
    char* end = nullptr;
    const auto value = std::strtoul (text, &end, 10);
    if (end == text || *end != '\0' || value == 0 || value > UINT32_MAX)
        throw Failure (std::string ("the block size is a whole number of frames, at least 1: ") + text);
    return static_cast<uint32_t> (value);
}

Options parseOptions (int argc, char** argv)
{
    Options options;
    const auto next = [&] (int& i) -> const char* {
        if (i + 1 >= argc)
            throw Failure (std::string ("missing argument for ") + argv[i]);
        return argv[++i];
    };

    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument (argv[i]);
        if (argument == "-h" || argument == "--help")
            options.help = true;
        else if (argument == "-i")
            options.inputPath = next (i);
        else if (argument == "-o")
            options.outputPath = next (i);
        else if (argument == "-b")
            options.blockSize = parseBlockSize (next (i));
        else if (argument == "-l")
            options.loadStatePath = next (i);
        else if (argument == "-s")
            options.saveStatePath = next (i);
        else if (argument == "-c" || argument == "-p")
        {
            const std::string name = next (i);
            const auto value = parseFloat (next (i));
            if (argument == "-c")
                options.controls.push_back ({ name, value });
            else
                options.properties.push_back ({ name, value });
        }
        else if (argument[0] != '-' && i == argc - 1)
            options.pluginUri = argv[i];
        else
            throw Failure ("unknown option " + std::string (argument));
    }

    if (! options.help && (options.inputPath == nullptr || options.outputPath == nullptr || options.pluginUri == nullptr))
        throw Failure ("an input file, an output file and a plug-in URI are required");
    return options;
}

std::string readText (const char* path)
{
    std::ifstream stream (path, std::ios::binary);
    std::string text ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());
    if (! stream.good() && ! stream.eof())
        throw Failure (std::string ("cannot read ") + path);
    return text;
}

// Never overwrites: the file is created only if it does not exist yet.
void writeNewText (const char* path, const char* text)
{
    std::unique_ptr<std::FILE, decltype (&std::fclose)> file (std::fopen (path, "wx"), &std::fclose);
    if (file == nullptr || std::fputs (text, file.get()) < 0)
        throw Failure (std::string ("cannot create ") + path);
}

//==============================================================================
// The lilv nodes of the port classes this host tells apart.
struct PortClasses
{
    explicit PortClasses (LilvWorld* world)
        : audio (lilv_new_uri (world, LV2_CORE__AudioPort)),
          control (lilv_new_uri (world, LV2_CORE__ControlPort)),
          atom (lilv_new_uri (world, LV2_ATOM__AtomPort)),
          input (lilv_new_uri (world, LV2_CORE__InputPort)),
          optional (lilv_new_uri (world, LV2_CORE__connectionOptional))
    {
    }

    ~PortClasses()
    {
        for (auto* node : { audio, control, atom, input, optional })
            lilv_node_free (node);
    }

    PortClasses (const PortClasses&) = delete;
    PortClasses& operator= (const PortClasses&) = delete;

    LilvNode *audio, *control, *atom, *input, *optional;
};

struct InstanceDeleter
{
    void operator() (LilvInstance* instance) const { lilv_instance_free (instance); }
};

// One plug-in instance with the buffers its ports are connected to.
class PluginRun
{
public:
    PluginRun (LilvWorld* worldToUse, const LilvPlugin* pluginToRun, HostFeatures& features, double sampleRate, uint32_t blockSize)
        : world (worldToUse),
          plugin (pluginToRun),
          urids (features.uridTable()),
          blockFrames (blockSize)
    {
        const auto portCount = lilv_plugin_get_num_ports (plugin);
        controls.resize (portCount);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, controls.data());
        for (auto& value : controls)
            if (std::isnan (value))
                value = 0.0f;

        instance.reset (lilv_plugin_instantiate (plugin, sampleRate, features.list()));
        if (instance == nullptr)
            throw Failure ("the plug-in could not be instantiated");

        lv2_atom_forge_init (&forge, features.uridMap());
        connectPorts (PortClasses (world));
    }

    PluginRun (const PluginRun&) = delete;
    PluginRun& operator= (const PluginRun&) = delete;

    void setControl (const ControlSetting& setting)
    {
        auto* symbol = lilv_new_string (world, setting.symbol.c_str());
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        lilv_node_free (symbol);
        if (port == nullptr)
            throw Failure ("unknown port " + setting.symbol);
        controls[lilv_port_get_index (plugin, port)] = setting.value;
    }

    // Restores a state as a host reopening a session does: the plug-in's properties, then the port values.
    void loadState (HostFeatures& features, const char* path)
    {
        std::unique_ptr<LilvState, StateDeleter> state (lilv_state_new_from_string (world, features.uridMap(), readText (path).c_str()));
        if (state == nullptr)
            throw Failure (std::string ("not a plug-in state: ") + path);
        lilv_state_restore (state.get(), instance.get(), setPortValue, this, 0, features.list());
    }

    void saveState (HostFeatures& features, const char* path)
    {
        std::unique_ptr<LilvState, StateDeleter> state (lilv_state_new_from_instance (
            plugin, instance.get(), features.uridMap(), nullptr, nullptr, nullptr, nullptr, getPortValue, this, 0, features.list()));
        if (state == nullptr)
            throw Failure ("the plug-in's state could not be read");
        std::unique_ptr<char, decltype (&std::free)> text (
            lilv_state_to_string (world, features.uridMap(), features.uridUnmap(), state.get(), "urn:vyre:saved-state", nullptr), &std::free);
        writeNewText (path, text.get());
    }

    Audio render (const Audio& input, const std::vector<PropertySetting>& properties)
    {
        if (input.channels != audioInputs.size() && input.channels != 1)
            throw Failure ("cannot map " + std::to_string (input.channels) + " channels to "
                           + std::to_string (audioInputs.size()) + " inputs");

        Audio output { input.sampleRate, static_cast<uint32_t> (audioOutputs.size()), {} };
        output.samples.resize (input.frames() * output.channels);

        lilv_instance_activate (instance.get());
        for (size_t start = 0; start < input.frames(); start += blockFrames)
        {
            const auto frames = static_cast<uint32_t> (std::min<size_t> (blockFrames, input.frames() - start));
            readBlock (input, start, frames);
            writeMessages (start == 0 ? properties : std::vector<PropertySetting> {});
            lilv_instance_run (instance.get(), frames);
            writeBlock (output, start, frames);
        }
        lilv_instance_deactivate (instance.get());
        return output;
    }

private:
    struct StateDeleter
    {
        void operator() (LilvState* state) const { lilv_state_free (state); }
    };

    static void setPortValue (const char* symbol, void* run, const void* value, uint32_t size, uint32_t)
    {
        if (size == sizeof (float))
        {
            auto& self = *static_cast<PluginRun*> (run);
            float portValue = 0.0f;
            std::memcpy (&portValue, value, sizeof (float));
            self.setControl ({ symbol, portValue });
        }
    }

    static const void* getPortValue (const char* symbol, void* run, uint32_t* size, uint32_t* type)
    {
        auto& self = *static_cast<PluginRun*> (run);
        for (uint32_t index = 0; index < self.controls.size(); ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (self.plugin, index);
            if (std::strcmp (lilv_node_as_string (lilv_port_get_symbol (self.plugin, port)), symbol) == 0 && self.isControlInput[index])
            {
                *size = sizeof (float);
                *type = self.urids.map (LV2_ATOM__Float);
                return &self.controls[index];
            }
        }
        *size = 0;
        *type = 0;
        return nullptr;
    }

    void connectPorts (const PortClasses& classes)
    {
        // Connected buffers must not move: room for every port up front.
        audioInputs.reserve (controls.size());
        audioOutputs.reserve (controls.size());
        for (uint32_t index = 0; index < controls.size(); ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);
            const bool isInput = lilv_port_is_a (plugin, port, classes.input);

            isControlInput.push_back (isInput && lilv_port_is_a (plugin, port, classes.control));
            if (lilv_port_is_a (plugin, port, classes.control))
                lilv_instance_connect_port (instance.get(), index, &controls[index]);
            else if (lilv_port_is_a (plugin, port, classes.atom))
                lilv_instance_connect_port (instance.get(), index, isInput ? atomInput.data() : atomOutput.data());
            else if (lilv_port_is_a (plugin, port, classes.audio))
            {
                auto& buffers = isInput ? audioInputs : audioOutputs;
                buffers.emplace_back (blockFrames);
                lilv_instance_connect_port (instance.get(), index, buffers.back().data());
            }
            else if (lilv_port_has_property (plugin, port, classes.optional))
                lilv_instance_connect_port (instance.get(), index, nullptr);
            else
                throw Failure ("port " + std::to_string (index) + " has a type this host does not know");
        }
    }

    // A mono file feeds every input, as lv2apply does.
    void readBlock (const Audio& input, size_t start, uint32_t frames)
    {
        for (size_t channel = 0; channel < audioInputs.size(); ++channel)
            for (uint32_t i = 0; i < frames; ++i)
                audioInputs[channel][i] = input.samples[(start + i) * input.channels + channel % input.channels];
    }

    void writeBlock (Audio& output, size_t start, uint32_t frames) const
    {
        for (size_t channel = 0; channel < audioOutputs.size(); ++channel)
            for (uint32_t i = 0; i < frames; ++i)
                output.samples[(start + i) * output.channels + channel] = audioOutputs[channel][i];
    }

    // The atom input carries this block's patch:Set messages at frame 0; the atom output gets its
    // whole capacity back, as a host hands it over before every run.
    void writeMessages (const std::vector<PropertySetting>& properties)
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomInput.data()), atomCapacityBytes);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& property : properties)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map (property.uri.c_str()));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, property.value);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);

        auto* output = reinterpret_cast<LV2_Atom*> (atomOutput.data());
        *output = { static_cast<uint32_t> (atomCapacityBytes - sizeof (LV2_Atom)), urids.map (LV2_ATOM__Chunk) };
    }

    LilvWorld* world;
    const LilvPlugin* plugin;
    UridTable& urids;
    const uint32_t blockFrames;
    std::unique_ptr<LilvInstance, InstanceDeleter> instance;
    LV2_Atom_Forge forge {};
    std::vector<float> controls;
    std::vector<bool> isControlInput;
    std::vector<std::vector<float>> audioInputs, audioOutputs;
    // 64-bit words keep the atom buffers 8-byte aligned, as atoms require.
    std::vector<uint64_t> atomInput = std::vector<uint64_t> (atomCapacityBytes / sizeof (uint64_t));
    std::vector<uint64_t> atomOutput = std::vector<uint64_t> (atomCapacityBytes / sizeof (uint64_t));
};

struct WorldDeleter
{
    void operator() (LilvWorld* world) const { lilv_world_free (world); }
};

int run (const Options& options)
{
    const auto input = readWav (options.inputPath);

    vyre::lv2host::makeLv2PathAbsolute();
    const std::unique_ptr<LilvWorld, WorldDeleter> world (lilv_world_new());
    lilv_world_load_all (world.get());
    auto* uri = lilv_new_uri (world.get(), options.pluginUri);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uri);
    lilv_node_free (uri);
    if (plugin == nullptr)
        throw Failure (std::string ("plug-in <") + options.pluginUri + "> not found (is LV2_PATH set?)");

    // The last run of a file may be as short as one frame.
    HostFeatures features (1, options.blockSize, input.sampleRate);
    PluginRun pluginRun (world.get(), plugin, features, input.sampleRate, options.blockSize);
    if (options.loadStatePath != nullptr)
        pluginRun.loadState (features, options.loadStatePath);
    for (const auto& control : options.controls)
        pluginRun.setControl (control);

    writeWav (options.outputPath, pluginRun.render (input, options.properties));
    if (options.saveStatePath != nullptr)
        pluginRun.saveState (features, options.saveStatePath);
    return EXIT_SUCCESS;
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        const auto options = parseOptions (argc, argv);
        if (options.help)
        {
            printUsage();
            return EXIT_SUCCESS;
        }
        return run (options);
    }
    catch (const Failure& failure)
    {
        std::fprintf (stderr, "vyre-lv2apply: %s\n", failure.what());
        return EXIT_FAILURE;
    }
}
