// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/AudioProcessor.h"

#include "plugin/Parameters.h"
#include "plugin/PluginIdentity.h"
#include "plugin/StatePersistence.h"

namespace id = vyre::ParameterIds;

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

juce::AudioProcessor::BusesProperties AudioProcessor::stereoInAndOut()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

AudioProcessor::AudioProcessor (EditorFactory editorFactory)
    : juce::AudioProcessor (stereoInAndOut()),
      makeEditor (editorFactory),
      publicParameters (*this, nullptr, vyre::publicTreeType, vyre::createParameterLayout (vyre::ParameterTree::publicTree)),
      internalParameters (innerProcessor, nullptr, vyre::internalTreeType, vyre::createParameterLayout (vyre::ParameterTree::internalTree)),
      chainParameters (publicParameters, internalParameters),
      bypassParameter (vyre::rawValueIn (publicParameters, id::bypass)),
      publicMacro (vyre::rawValueIn (publicParameters, id::microPitchMacro)),
      internalMacro (vyre::rawValueIn (internalParameters, id::microPitchMacro))
{
}

AudioProcessor::~AudioProcessor() = default;

const juce::String AudioProcessor::getName() const
{
    return vyre::identity::productName;
}

void AudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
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

void AudioProcessor::releaseResources()
{
    chain.releaseBuffers();
    bypassCrossfade.release();
}

void AudioProcessor::reset()
{
    inputMeter.reset();
    outputMeter.reset();
    chain.reset (chainParameters.read());
    bypassCrossfade.reset (vyre::isOn (bypassParameter));
    expectedTimelinePosition.reset();
}

void AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockWithBypass (buffer, vyre::isOn (bypassParameter));
}

void AudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockWithBypass (buffer, true);
}

// The chain hears every block, bypassed or not, so that nothing it holds is older than the
// input's last moments when processing resumes; the crossfade decides what is heard.
void AudioProcessor::processBlockWithBypass (juce::AudioBuffer<float>& buffer, bool bypassOn) noexcept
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
void AudioProcessor::followTimeline (const vyre::dsp::ChainSettings& settings, const HostTransport& transport, int numSamples) noexcept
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

void AudioProcessor::copyMonoResultToSecondOutput (juce::AudioBuffer<float>& buffer) const noexcept
{
    if (monoResultOnTwoOutputs.load (std::memory_order_relaxed) && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

AudioProcessor::HostTransport AudioProcessor::readHostTransport() const noexcept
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

void AudioProcessor::mirrorMacro() noexcept
{
    internalMacro.store (publicMacro.load (std::memory_order_relaxed), std::memory_order_relaxed);
}

double AudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool AudioProcessor::acceptsMidi() const
{
    return false;
}

bool AudioProcessor::producesMidi() const
{
    return false;
}

bool AudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorParameter* AudioProcessor::getBypassParameter() const
{
    return publicParameters.getParameter (id::bypass);
}

juce::AudioProcessorEditor* AudioProcessor::createEditor()
{
    if (makeEditor != nullptr)
        return makeEditor (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}

bool AudioProcessor::hasEditor() const
{
    return true;
}

int AudioProcessor::getNumPrograms()
{
    return 1;
}

int AudioProcessor::getCurrentProgram()
{
    return 0;
}

void AudioProcessor::setCurrentProgram (int)
{
}

// Hosts list the one program by this name, and validators reject a program without one.
const juce::String AudioProcessor::getProgramName (int index)
{
    return index == 0 ? juce::String (vyre::identity::productName) : juce::String();
}

void AudioProcessor::changeProgramName (int, const juce::String&)
{
}

void AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    vyre::state::save (publicParameters, internalParameters, destData);
}

void AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    vyre::state::restore (publicParameters, internalParameters, data, sizeInBytes);
}

// Stereo in, mono out processes the first input channel alone: hosts that ask for it on a mono
// track (Ardour) feed that track to the first input and a copy of it, or silence, to the second.
// AAX keeps its three configurations: its hosts give a mono track a mono or mono-to-stereo insert.
bool AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (wrapperType == wrapperType_AAX && isStereoInMonoOut (layouts))
        return false;
    return isMonoOrStereo (layouts.getMainInputChannelSet()) && isMonoOrStereo (layouts.getMainOutputChannelSet());
}

// Ardour 7 asks a VST3 on a mono track for stereo in and mono out, then keeps passing the two
// output channels the plug-in showed at first, and the framework's wrapper silences an output
// bus given more channels than its layout has. So the VST3 keeps two outputs, reads the first
// input alone and sends the mono result to both outputs, until the host sets another layout.
void AudioProcessor::processorLayoutsChanged()
{
    monoResultOnTwoOutputs.store (false, std::memory_order_relaxed);
    if (wrapperType != wrapperType_VST3 || ! isStereoInMonoOut (getBusesLayout()))
        return;

    // Applying the wider layout calls this again, which finds nothing to do.
    if (setBusesLayout (monoInStereoOut()))
        monoResultOnTwoOutputs.store (true, std::memory_order_relaxed);
}
