#include "plugin/AudioProcessor.h"

#include "editor/CompactAudioProcessorEditor.h"
#include "plugin/FiniteInput.h"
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
} // namespace

juce::AudioProcessor::BusesProperties AudioProcessor::stereoInAndOut()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

AudioProcessor::AudioProcessor()
    : juce::AudioProcessor (stereoInAndOut()),
      publicParameters (*this, nullptr, vyre::publicTreeType, vyre::createParameterLayout (vyre::ParameterTree::publicTree)),
      internalParameters (innerProcessor, nullptr, vyre::internalTreeType, vyre::createParameterLayout (vyre::ParameterTree::internalTree)),
      parameters (publicParameters, internalParameters),
      bypassParameter (parameters.publicRaw (id::bypass)),
      publicMacro (parameters.publicRaw (id::microPitchMacro)),
      internalMacro (parameters.internalRaw (id::microPitchMacro)),
      inputAutoGainBinding (parameters),
      preDeEsserBinding (parameters, "pre"),
      postDeEsserBinding (parameters, "post"),
      toneEqBinding (parameters),
      axStageBinding (parameters),
      microPitchDoublerBinding (parameters),
      outputStageBinding (parameters)
{
}

AudioProcessor::~AudioProcessor() = default;

const juce::String AudioProcessor::getName() const
{
    return vyre::identity::productName;
}

void AudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    processorSampleRate = sampleRate;
    const auto channels = std::max (1, getTotalNumOutputChannels());
    const auto maximumBlockSize = std::max (0, samplesPerBlock);
    if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != maximumBlockSize)
        sizeWorkingBuffers (channels, maximumBlockSize);

    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (maximumBlockSize), static_cast<juce::uint32> (channels) };
    outputStage.prepare (spec);
    preDeEsser.prepare (spec);
    postDeEsser.prepare (spec);
    toneEq.prepare (spec);
    axStage.prepare (spec);
    microPitchDoubler.prepare (spec);
    inputAutoGain.prepare (spec);

    reset();
}

void AudioProcessor::releaseResources()
{
    dryBuffer.setSize (0, 0);
    wetBuffer.setSize (0, 0);
}

void AudioProcessor::reset()
{
    preDeEsser.reset();
    postDeEsser.reset();
    axStage.reset();
    toneEq.reset();
    microPitchDoubler.reset();
    inputAutoGain.reset();
    outputStage.reset();
    const auto output = outputStageBinding.read();
    outputStage.snapSmoothers (output.amount, output.trimDb);
}

void AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    hostPlaying.store (readHostPlaying(), std::memory_order_relaxed);
    outputStage.getInputMeter().update (buffer);

    const auto bypassOn = vyre::readOn (bypassParameter);
    bypassed.store (bypassOn, std::memory_order_relaxed);
    if (! bypassOn)
        runChain (buffer, getTotalNumOutputChannels());

    outputStage.getOutputMeter().update (buffer);
}

void AudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    bypassed.store (true, std::memory_order_relaxed);
    outputStage.getInputMeter().update (buffer);
    outputStage.getOutputMeter().update (buffer);
}

void AudioProcessor::runChain (juce::AudioBuffer<float>& buffer, int numOutputChannels) noexcept
{
    fillWorkingBuffers (buffer, numOutputChannels);
    mirrorMacro();
    runInputAutoGain();
    preDeEsser.process (preDeEsserBinding.read(), wetBuffer);
    toneEq.process (toneEqBinding.read(), wetBuffer);
    axStage.process (axStageBinding.read(), wetBuffer);
    postDeEsser.process (postDeEsserBinding.read(), wetBuffer);
    inputAutoGain.undo (wetBuffer);
    microPitchDoubler.process (microPitchDoublerBinding.read(), wetBuffer);
    outputStage.process (outputStageBinding.read(), wetBuffer, dryBuffer, buffer, numOutputChannels);
}

void AudioProcessor::runInputAutoGain() noexcept
{
    const auto samples = wetBuffer.getNumSamples();
    if (wetBuffer.getNumChannels() < 1 || samples < 1)
        return;

    inputAutoGain.growCurve (samples);
    inputAutoGain.process (inputAutoGainBinding.read(), wetBuffer);
}

bool AudioProcessor::readHostPlaying() const noexcept
{
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            return position->getIsPlaying();
    return false;
}

void AudioProcessor::sizeWorkingBuffers (int channels, int samples)
{
    dryBuffer.setSize (channels, samples, false, false, true);
    wetBuffer.setSize (channels, samples, false, false, true);
}

void AudioProcessor::fillWorkingBuffers (const juce::AudioBuffer<float>& buffer, int numOutputChannels) noexcept
{
    const auto samples = buffer.getNumSamples();
    sizeWorkingBuffers (numOutputChannels, samples);

    const auto inputChannels = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    for (int channel = 0; channel < numOutputChannels; ++channel)
    {
        if (inputChannels == 0 || buffer.hasBeenCleared())
        {
            dryBuffer.clear (channel, 0, samples);
            wetBuffer.clear (channel, 0, samples);
            continue;
        }

        const auto source = channel < inputChannels ? channel : 0;
        vyre::copyFiniteOrZero (buffer.getReadPointer (source), dryBuffer.getWritePointer (channel), wetBuffer.getWritePointer (channel), samples);
    }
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
    return new CompactAudioProcessorEditor (*this);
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

bool AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    if (! isMonoOrStereo (input) || ! isMonoOrStereo (output))
        return false;
    return input != juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioProcessor();
}
