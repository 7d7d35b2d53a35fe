// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/**
    What the framework's AAX client registers for a processor: effect names,
    package, codes, one component per accepted channel configuration, the
    parameter list and the host's master bypass. Builds where the AAX client
    cannot be compiled use it to inspect that registration.
*/
namespace vyre::aax
{
/** The AAX ID under which the host's master bypass control is registered. */
inline constexpr const char* masterBypassId = "MasterBypassID";
/** The client never shows more than this many characters of a parameter name. */
inline constexpr int maximumParameterNameLength = 31;
/** The client caps a parameter's step count for older control surfaces. */
inline constexpr int maximumParameterSteps = 2048;

/** A four-character code, as its text and as the 32-bit value AAX carries. */
struct FourCharCode
{
    juce::String text;    // the four characters
    juce::int32 value {}; // first character in the most significant byte
};

/** One registered channel configuration. */
struct Component
{
    juce::AudioChannelSet inputStem;   // main input stem format
    juce::AudioChannelSet outputStem;  // main output stem format
    juce::int32 manufacturerId {};     // the manufacturer code's value
    juce::int32 productId {};          // the product code's value
    juce::int32 nativePluginId {};     // plug-in ID of the real-time component
    juce::int32 audioSuitePluginId {}; // plug-in ID of the offline (AudioSuite) component
    bool canBypass = false;            // the host may bypass this component
};

/** One parameter as the host sees it. */
struct Parameter
{
    juce::String aaxId;                            // the host's ID for it
    juce::String name;                             // at most maximumParameterNameLength characters
    float defaultValue {};                         // normalised
    int numSteps {};                               // capped at maximumParameterSteps
    bool discrete = false;                         // stepped rather than continuous
    bool automatable = false;                      // the host may record automation for it
    bool masterBypass = false;                     // it is the host's master bypass control
    const juce::AudioProcessorParameter* source {}; // the processor's parameter behind it
};

/** Everything the client registers for one processor. */
struct Registration
{
    juce::StringArray effectNames;        // product name first, then alternate display names, no duplicates
    juce::String manufacturerName;        // the maker shown by hosts
    juce::StringArray packageNames;       // compact name, then product name
    int packageVersion {};                // major << 16 | minor << 8 | release
    juce::String effectIdentifier;        // reverse-domain identifier of the effect
    FourCharCode manufacturerId;          // the maker's code
    FourCharCode productId;               // the product's code
    int category {};                      // the plug-in category bits; 0 is none
    std::vector<Component> components;    // one per accepted main input and output stem pair
    std::vector<Parameter> parameters;    // host parameter list, in the processor's order
    bool addsFallbackBypass = false;      // the client had to create its own master bypass
    int numMeters {};                     // parameters registered as meters instead
    bool hasMidiInputNode = false;        // a MIDI input node is registered
    bool hasMidiOutputNode = false;       // a MIDI output node is registered
    bool usesOwnEditor = false;           // the processor's editor, not a host-drawn one
    int latencySamples {};                // reported signal latency
    double tailSeconds {};                // reported tail
};

/** The stem formats the client tries on each main bus, in its order. */
juce::Array<juce::AudioChannelSet> stemFormats();

/** A four-character code from its text, which has exactly four characters. */
FourCharCode fourCharCode (const char* text);

/** Reads names, layouts and parameters from the processor, as the client does when the host scans it. */
Registration describe (juce::AudioProcessor& processor);
} // namespace vyre::aax
