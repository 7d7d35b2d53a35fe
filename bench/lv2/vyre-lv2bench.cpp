// SPDX-License-Identifier: AGPL-3.0-or-later
// A small LV2 timing host that measures like Debian's lv2bench (instantiate, activate, run in
// blocks, monotonic clock), but supplies the features a JUCE-built plug-in requires, feeds a real
// voice signal, and runs several plug-ins as one chain: each plug-in's stereo output is the next
// one's input, block by block. It prints the seconds spent in each plug-in and in total.

#include "tools/lv2host/Lv2HostFeatures.h"
#include "tools/lv2host/Lv2SearchPath.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef VYRE_VOICE_CLIP
 #define VYRE_VOICE_CLIP "resources/voice/voice.wav"
#endif

namespace
{
using vyre::lv2host::HostFeatures;
using vyre::lv2host::readLittleEndian;
using vyre::lv2host::UridTable;

constexpr double sampleRateHz = 48000.0;
constexpr uint32_t defaultBlockSize = 512;
constexpr uint32_t defaultFrameCount = 1u << 19; // lv2bench's default
constexpr size_t atomCapacityBytes = 1u << 16;   // above the minimum size JUCE's wrapper asks for
constexpr size_t stereoChannels = 2;

void printUsage()
{
    std::printf ("vyre-lv2bench - time LV2 plug-ins run as a chain on a voice signal.\n"
                 "Usage: vyre-lv2bench [OPTIONS] PLUGIN_URI...\n"
                 "\n"
                 "  -b BLOCK_SIZE  Block size, in audio frames (default %u).\n"
                 "  -n FRAMES      Total number of audio frames to process (default %u).\n"
                 "  -i FILE        Input signal: a WAV file or raw native 32-bit float mono samples\n"
                 "                 (default %s).\n"
                 "  -z             Silent input instead, as lv2bench uses.\n"
                 "  -h, --help     Display this help and exit.\n"
                 "\n"
                 "Runs at 48 kHz in stereo; a mono input feeds both channels. Prints the seconds spent\n"
                 "in each plug-in's run() and their total.\n",
                 defaultBlockSize,
                 defaultFrameCount,
                 VYRE_VOICE_CLIP);
}

//==============================================================================
float pcmSample (const unsigned char* bytes, uint32_t bitsPerSample)
{
    const auto bytesPerSample = bitsPerSample / 8;
    const auto shift = 32 - bitsPerSample;
    const auto raw = static_cast<int32_t> (readLittleEndian (bytes, bytesPerSample) << shift);
    return static_cast<float> (raw) / 2147483648.0f;
}

// A minimal RIFF/WAVE reader: 16-, 24- or 32-bit integer PCM or 32-bit float, channels averaged.
std::optional<std::vector<float>> decodeWav (const std::vector<unsigned char>& file)
{
    const auto layout = vyre::lv2host::findWavLayout (file);
    if (! layout)
        return std::nullopt;

    const auto bits = layout->bitsPerSample;
    const bool isFloat = layout->format == vyre::lv2host::WavLayout::formatFloat && bits == 32;
    const bool isPcm = layout->format == vyre::lv2host::WavLayout::formatPcm && (bits == 16 || bits == 24 || bits == 32);
    if (! isFloat && ! isPcm)
        return std::nullopt;

    const size_t channels = layout->channels;
    const size_t frameBytes = channels * bits / 8;
    std::vector<float> samples (layout->dataBytes / frameBytes);
    for (size_t frame = 0; frame < samples.size(); ++frame)
    {
        float sum = 0.0f;
        for (size_t channel = 0; channel < channels; ++channel)
        {
            const auto* bytes = &file[layout->dataOffset + frame * frameBytes + channel * bits / 8];
            float value = 0.0f;
            if (isFloat)
                std::memcpy (&value, bytes, sizeof (float));
            else
                value = pcmSample (bytes, bits);
            sum += value;
        }
        samples[frame] = sum / static_cast<float> (channels);
    }
    return samples;
}

std::optional<std::vector<float>> loadSignal (const char* path)
{
    std::ifstream stream (path, std::ios::binary);
    if (! stream)
        return std::nullopt;

    const std::vector<unsigned char> file ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());
    if (file.size() >= 12 && std::memcmp (file.data(), "RIFF", 4) == 0 && std::memcmp (&file[8], "WAVE", 4) == 0)
        return decodeWav (file);

    std::vector<float> samples (file.size() / sizeof (float));
    std::memcpy (samples.data(), file.data(), samples.size() * sizeof (float));
    return samples;
}

//==============================================================================
struct StereoBuffer
{
    std::vector<float> left, right;
};

// The lilv nodes of the port classes this host tells apart.
struct PortClasses
{
    explicit PortClasses (LilvWorld* world)
        : audio (lilv_new_uri (world, LV2_CORE__AudioPort)),
          cv (lilv_new_uri (world, LV2_CORE__CVPort)),
          control (lilv_new_uri (world, LV2_CORE__ControlPort)),
          atom (lilv_new_uri (world, LV2_ATOM__AtomPort)),
          input (lilv_new_uri (world, LV2_CORE__InputPort)),
          output (lilv_new_uri (world, LV2_CORE__OutputPort))
    {
    }

    ~PortClasses()
    {
        for (auto* node : { audio, cv, control, atom, input, output })
            lilv_node_free (node);
    }

    PortClasses (const PortClasses&) = delete;
    PortClasses& operator= (const PortClasses&) = delete;

    LilvNode *audio, *cv, *control, *atom, *input, *output;
};

// One instantiated plug-in with the buffers its ports are connected to.
class ChainedPlugin
{
public:
    ChainedPlugin (const LilvPlugin* plugin, LilvInstance* instanceToOwn, UridTable& urids)
        : uri (lilv_node_as_uri (lilv_plugin_get_uri (plugin))),
          instance (instanceToOwn),
          sequenceType (urids.map (LV2_ATOM__Sequence)),
          chunkType (urids.map (LV2_ATOM__Chunk))
    {
        const auto portCount = lilv_plugin_get_num_ports (plugin);
        std::vector<float> minimums (portCount), maximums (portCount);
        controls.resize (portCount);
        lilv_plugin_get_port_ranges_float (plugin, minimums.data(), maximums.data(), controls.data());

        // lv2bench's fallback for a control without a default: its minimum, else its maximum, else 0.
        for (size_t i = 0; i < portCount; ++i)
            if (std::isnan (controls[i]))
                controls[i] = ! std::isnan (minimums[i]) ? minimums[i] : ! std::isnan (maximums[i]) ? maximums[i] : 0.0f;
    }

    ~ChainedPlugin()
    {
        if (activated)
            lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    ChainedPlugin (const ChainedPlugin&) = delete;
    ChainedPlugin& operator= (const ChainedPlugin&) = delete;

    // Connects every port: the first two audio inputs to `source`, the first two audio outputs to
    // `destination`, further audio or CV ports to silence or scratch. Returns false on a port type
    // this host does not know.
    bool connect (const LilvPlugin* plugin, const PortClasses& classes, StereoBuffer& source,
                  bool sourceIsStereo, StereoBuffer& destination, std::vector<float>& silence, std::vector<float>& scratch)
    {
        size_t audioInputs = 0;
        for (uint32_t index = 0; index < controls.size(); ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);
            const bool isInput = lilv_port_is_a (plugin, port, classes.input);

            if (lilv_port_is_a (plugin, port, classes.control))
                lilv_instance_connect_port (instance, index, &controls[index]);
            else if (lilv_port_is_a (plugin, port, classes.atom))
                lilv_instance_connect_port (instance, index, isInput ? atomInputBuffer() : atomOutputBuffer());
            else if (lilv_port_is_a (plugin, port, classes.audio) || lilv_port_is_a (plugin, port, classes.cv))
            {
                if (isInput)
                    lilv_instance_connect_port (instance, index, inputFor (audioInputs++, source, sourceIsStereo, silence));
                else
                    lilv_instance_connect_port (instance, index, outputFor (audioOutputs++, destination, scratch));
            }
            else
            {
                std::fprintf (stderr, "<%s> port %u has unknown type, skipping\n", uri.c_str(), index);
                return false;
            }
        }
        if (audioOutputs == 0)
            std::fprintf (stderr, "<%s> has no audio output, cannot chain it\n", uri.c_str());
        return audioOutputs > 0;
    }

    void activate()
    {
        lilv_instance_activate (instance);
        activated = true;
    }

    // Empties the atom input and hands the whole output capacity back, as a host does per block.
    void resetAtomPorts() noexcept
    {
        auto* input = atomInputBuffer();
        input->atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
        input->body = { 0, 0 };

        auto* output = atomOutputBuffer();
        output->atom = { static_cast<uint32_t> (atomCapacityBytes - sizeof (LV2_Atom)), chunkType };
    }

    void run (uint32_t frames) noexcept { lilv_instance_run (instance, frames); }

    // True when the plug-in writes both channels of its destination.
    bool writesStereo() const { return audioOutputs >= stereoChannels; }

    const std::string uri;
    double seconds = 0.0;

private:
    static float* inputFor (size_t n, StereoBuffer& source, bool sourceIsStereo, std::vector<float>& silence)
    {
        if (n == 0 || (n == 1 && ! sourceIsStereo))
            return source.left.data();
        return n == 1 ? source.right.data() : silence.data();
    }

    static float* outputFor (size_t n, StereoBuffer& destination, std::vector<float>& scratch)
    {
        return n == 0 ? destination.left.data() : n == 1 ? destination.right.data() : scratch.data();
    }

    LV2_Atom_Sequence* atomInputBuffer() { return reinterpret_cast<LV2_Atom_Sequence*> (atomInput.data()); }
    LV2_Atom_Sequence* atomOutputBuffer() { return reinterpret_cast<LV2_Atom_Sequence*> (atomOutput.data()); }

    LilvInstance* instance;
    const LV2_URID sequenceType, chunkType;
    std::vector<float> controls;
    size_t audioOutputs = 0;
    bool activated = false;
    // 64-bit words keep the atom buffers 8-byte aligned, as atoms require.
    std::vector<uint64_t> atomInput = std::vector<uint64_t> (atomCapacityBytes / sizeof (uint64_t));
    std::vector<uint64_t> atomOutput = std::vector<uint64_t> (atomCapacityBytes / sizeof (uint64_t));
};

//==============================================================================
struct Options
{
    uint32_t blockSize = defaultBlockSize;
    uint32_t frameCount = defaultFrameCount;
    const char* inputPath = VYRE_VOICE_CLIP;
    bool silentInput = false;
    std::vector<const char*> uris;
};

std::optional<uint32_t> parseCount (const char* text)
{
    char* end = nullptr;
    const auto value = std::strtoul (text, &end, 10);
    if (end == text || *end != '\0' || value == 0 || value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t> (value);
}

std::optional<Options> parseOptions (int argc, char** argv)
{
    Options options;
    for (int a = 1; a < argc; ++a)
    {
        const std::string_view arg (argv[a]);
        const bool hasValue = a + 1 < argc;
        if ((arg == "-b" || arg == "-n") && hasValue)
        {
            const auto count = parseCount (argv[++a]);
            if (! count)
                return std::nullopt;
            (arg == "-b" ? options.blockSize : options.frameCount) = *count;
        }
        else if (arg == "-i" && hasValue)
            options.inputPath = argv[++a];
        else if (arg == "-z")
            options.silentInput = true;
        else if (! arg.empty() && arg[0] != '-')
            options.uris.push_back (argv[a]);
        else
            return std::nullopt;
    }
    if (options.uris.empty())
        return std::nullopt;
    return options;
}

std::vector<float> inputSignal (const Options& options)
{
    if (options.silentInput)
        return std::vector<float> (1, 0.0f);

    auto signal = loadSignal (options.inputPath);
    if (! signal || signal->empty())
    {
        std::fprintf (stderr, "Cannot read the input signal %s\n", options.inputPath);
        return {};
    }
    return *signal;
}

// Copies the next block of the input, looping it, into both channels of the chain's first buffer.
void fillBlock (const std::vector<float>& signal, size_t& position, StereoBuffer& destination)
{
    for (size_t i = 0; i < destination.left.size(); ++i)
    {
        destination.left[i] = destination.right[i] = signal[position];
        position = (position + 1) % signal.size();
    }
}

StereoBuffer makeStereoBuffer (uint32_t frames)
{
    return { std::vector<float> (frames), std::vector<float> (frames) };
}

bool hasAllRequiredFeatures (const LilvPlugin* plugin, const HostFeatures& features)
{
    LilvNodes* required = lilv_plugin_get_required_features (plugin);
    bool supported = true;
    LILV_FOREACH (nodes, i, required)
    {
        const char* feature = lilv_node_as_uri (lilv_nodes_get (required, i));
        if (! features.supports (feature))
        {
            std::fprintf (stderr, "<%s> requires feature <%s>\n",
                          lilv_node_as_uri (lilv_plugin_get_uri (plugin)), feature);
            supported = false;
        }
    }
    lilv_nodes_free (required);
    return supported;
}

const LilvPlugin* findPlugin (LilvWorld* world, const char* uriText)
{
    LilvNode* uri = lilv_new_uri (world, uriText);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);
    if (plugin == nullptr)
        std::fprintf (stderr, "Plug-in <%s> not found (LV2_PATH)\n", uriText);
    return plugin;
}

// Runs every block through the whole chain, timing each plug-in's run() alone.
void runChain (std::vector<std::unique_ptr<ChainedPlugin>>& chain, const std::vector<float>& signal,
               StereoBuffer& chainInput, const Options& options)
{
    using Clock = std::chrono::steady_clock;
    size_t position = 0;
    for (uint32_t block = 0; block < options.frameCount / options.blockSize; ++block)
    {
        fillBlock (signal, position, chainInput);
        for (auto& plugin : chain)
            plugin->resetAtomPorts();

        auto start = Clock::now();
        for (auto& plugin : chain)
        {
            plugin->run (options.blockSize);
            const auto end = Clock::now();
            plugin->seconds += std::chrono::duration<double> (end - start).count();
            start = end;
        }
    }
}

int benchmark (LilvWorld* world, const Options& options)
{
    const auto signal = inputSignal (options);
    if (signal.empty())
        return EXIT_FAILURE;

    HostFeatures features (options.blockSize, options.blockSize, sampleRateHz);
    const PortClasses classes (world);

    // Two stereo buffers used in turn: plug-in k reads buffer k % 2 and writes the other one.
    std::array<StereoBuffer, 2> buffers { makeStereoBuffer (options.blockSize), makeStereoBuffer (options.blockSize) };
    std::vector<float> silence (options.blockSize), scratch (options.blockSize);

    std::vector<std::unique_ptr<ChainedPlugin>> chain;
    bool sourceIsStereo = true;
    for (const char* uri : options.uris)
    {
        const LilvPlugin* plugin = findPlugin (world, uri);
        if (plugin == nullptr || ! hasAllRequiredFeatures (plugin, features))
            return EXIT_FAILURE;

        LilvInstance* instance = lilv_plugin_instantiate (plugin, sampleRateHz, features.list());
        if (instance == nullptr)
        {
            std::fprintf (stderr, "Failed to instantiate <%s>\n", uri);
            return EXIT_FAILURE;
        }

        auto& chained = *chain.emplace_back (std::make_unique<ChainedPlugin> (plugin, instance, features.uridTable()));
        const auto slot = chain.size() - 1;
        if (! chained.connect (plugin, classes, buffers[slot % 2], sourceIsStereo, buffers[(slot + 1) % 2], silence, scratch))
            return EXIT_FAILURE;
        sourceIsStereo = chained.writesStereo();
    }

    for (auto& plugin : chain)
        plugin->activate();

    runChain (chain, signal, buffers[0], options);

    double total = 0.0;
    for (const auto& plugin : chain)
    {
        std::printf ("%lf %s\n", plugin->seconds, plugin->uri.c_str());
        total += plugin->seconds;
    }
    std::printf ("%lf total\n", total);
    return EXIT_SUCCESS;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 2 && (std::string_view (argv[1]) == "-h" || std::string_view (argv[1]) == "--help"))
    {
        printUsage();
        return EXIT_SUCCESS;
    }

    const auto options = parseOptions (argc, argv);
    if (! options)
    {
        printUsage();
        return EXIT_FAILURE;
    }

    vyre::lv2host::makeLv2PathAbsolute();
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    const auto result = benchmark (world, *options);
    lilv_world_free (world);
    return result;
}
