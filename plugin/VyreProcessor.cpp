// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/VyreProcessor.h"

#include "plugin/Parameters.h"
#include "plugin/PluginIdentity.h"
#include "plugin/StatePersistence.h"

namespace vyre
{
namespace id = ParameterIds;

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor::BusesLayout monoInStereoOut()
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return layout;
}

bool isStereoInMonoOut (const juce::AudioProcessor::BusesLayout& layout)
{
    return layout.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layout.getMainOutputChannelSet() == juce::AudioChannelSet::mono();
}
} // namespace

juce::AudioProcessor::BusesProperties VyreProcessor::stereoInAndOut()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

VyreProcessor::VyreProcessor (EditorFactory editorFactory)
    : juce::AudioProcessor (stereoInAndOut()),
      makeEditor (editorFactory),
      publicParameters (*this, nullptr, publicTreeType, createParameterLayout (ParameterTree::publicTree)),
      internalParameters (innerProcessor, nullptr, internalTreeType, createParameterLayout (ParameterTree::internalTree)),
      chainParameters (publicParameters, internalParameters),
      bypassParameter (rawValueIn (publicParameters, id::bypass)),
      publicMacro (rawValueIn (publicParameters, id::microPitchMacro)),
      internalMacro (rawValueIn (internalParameters, id::microPitchMacro))
{
}

VyreProcessor::~VyreProcessor() = default;

const juce::String VyreProcessor::getName() const
{
    return identity::productName;
}

void VyreProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto channels = std::max (1, getTotalNumOutputChannels());
    const auto maximumBlockSize = std::max (0, samplesPerBlock);
    inputMeter.prepare (sampleRate, maximumBlockSize);
    outputMeter.prepare (sampleRate, maximumBlockSize);
    chain.prepare ({ sampleRate, static_cast<juce::uint32> (maximumBlockSize), static_cast<juce::uint32> (channels) }, chainParameters.read());
    // The host's buffer has a channel for every input and every output.
    bypassCrossfade.prepare (sampleRate, chain.getPieceSamples(), std::max (channels, getTotalNumInputChannels()));
    reset();
}

void VyreProcessor::releaseResources()
{
    chain.releaseBuffers();
    bypassCrossfade.release();
}

void VyreProcessor::reset()
{
    inputMeter.reset();
    outputMeter.reset();
    chain.reset (chainParameters.read());
    bypassCrossfade.reset (isOn (bypassParameter));
    expectedTimelinePosition.reset();
}

void VyreProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockWithBypass (buffer, isOn (bypassParameter));
}

void VyreProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockWithBypass (buffer, true);
}

// The chain hears every block, bypassed or not, so that nothing it holds is older than the
// input's last moments when processing resumes; the crossfade decides what is heard.
void VyreProcessor::processBlockWithBypass (juce::AudioBuffer<float>& buffer, bool bypassOn) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    const auto transport = readHostTransport();
    hostPlaying.store (transport.playing, std::memory_order_relaxed);
    inputMeter.update (buffer);
    bypassed.store (bypassOn, std::memory_order_relaxed);

    mirrorMacro();
    const auto& settings = chainParameters.read();
    followTimeline (settings, transport, buffer.getNumSamples());
    const auto inputs = getTotalNumInputChannels();
    const auto outputs = monoResultOnTwoOutputs.load (std::memory_order_relaxed) ? 1 : getTotalNumOutputChannels();
    bypassCrossfade.process (bypassOn, buffer, [&] (juce::AudioBuffer<float>& block) { chain.process (settings, block, inputs, outputs); });

    copyMonoResultToSecondOutput (buffer);
    outputMeter.update (buffer);
}

// A start or a jump puts the chain where the timeline is; between them the sweep runs on as it does without a transport.
void VyreProcessor::followTimeline (const dsp::ChainSettings& settings, const HostTransport& transport, int numSamples) noexcept
{
    if (! transport.playing || ! transport.positionSamples.has_value())
    {
        expectedTimelinePosition.reset();
        return;
    }

    const auto position = *transport.positionSamples;
    if (! expectedTimelinePosition.has_value())
        chain.startAt (settings, position);
    else if (*expectedTimelinePosition != position)
        chain.jumpTo (settings, position);
    expectedTimelinePosition = position + numSamples;
}

void VyreProcessor::copyMonoResultToSecondOutput (juce::AudioBuffer<float>& buffer) const noexcept
{
    if (monoResultOnTwoOutputs.load (std::memory_order_relaxed) && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

VyreProcessor::HostTransport VyreProcessor::readHostTransport() const noexcept
{
    HostTransport transport;
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
        {
            transport.playing = position->getIsPlaying();
            if (const auto samples = position->getTimeInSamples())
                transport.positionSamples = *samples;
        }
    return transport;
}

void VyreProcessor::mirrorMacro() noexcept
{
    internalMacro.store (publicMacro.load (std::memory_order_relaxed), std::memory_order_relaxed);
}

double VyreProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool VyreProcessor::acceptsMidi() const
{
    return false;
}

bool VyreProcessor::producesMidi() const
{
    return false;
}

bool VyreProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorParameter* VyreProcessor::getBypassParameter() const
{
    return publicParameters.getParameter (id::bypass);
}

juce::AudioProcessorEditor* VyreProcessor::createEditor()
{
    if (makeEditor != nullptr)
        return makeEditor (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}

bool VyreProcessor::hasEditor() const
{
    return true;
}

int VyreProcessor::getNumPrograms()
{
    return 1;
}

int VyreProcessor::getCurrentProgram()
{
    return 0;
}

void VyreProcessor::setCurrentProgram (int)
{
}

// Hosts list the one program by this name, and validators reject a program without one.
const juce::String VyreProcessor::getProgramName (int index)
{
    return index == 0 ? juce::String (identity::productName) : juce::String();
}

void VyreProcessor::changeProgramName (int, const juce::String&)
{
}

void VyreProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    state::save (publicParameters, internalParameters, destData);
}

void VyreProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    state::restore (publicParameters, internalParameters, data, sizeInBytes);
}

// Stereo in, mono out processes the first input channel alone: hosts that ask for it on a mono
// track (Ardour) feed that track to the first input and a copy of it, or silence, to the second.
// AAX keeps its three configurations: its hosts give a mono track a mono or mono-to-stereo insert.
bool VyreProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (wrapperType == wrapperType_AAX && isStereoInMonoOut (layouts))
        return false;
    return isMonoOrStereo (layouts.getMainInputChannelSet()) && isMonoOrStereo (layouts.getMainOutputChannelSet());
}

// Ardour 7 asks a VST3 on a mono track for stereo in and mono out, then keeps passing the two
// output channels the plug-in showed at first, and the framework's wrapper silences an output
// bus given more channels than its layout has. So the VST3 keeps two outputs, reads the first
// input alone and sends the mono result to both outputs, until the host sets another layout.
void VyreProcessor::processorLayoutsChanged()
{
    monoResultOnTwoOutputs.store (false, std::memory_order_relaxed);
    if (wrapperType != wrapperType_VST3 || ! isStereoInMonoOut (getBusesLayout()))
        return;

    // Applying the wider layout calls this again, which finds nothing to do.
    if (setBusesLayout (monoInStereoOut()))
        monoResultOnTwoOutputs.store (true, std::memory_order_relaxed);
}

} // namespace vyre
