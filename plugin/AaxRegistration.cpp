// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/AaxRegistration.h"

#include "plugin/PluginIdentity.h"

#include <cstring>
#include <optional>

namespace vyre::aax
{
namespace
{
    using Layout = juce::AudioProcessor::BusesLayout;

    // The category group that marks a parameter as a meter.
    constexpr int meterCategoryGroup = 2;
    constexpr int categoryGroupShift = 16;
    constexpr const char* fallbackBypassName = "Master Bypass";

    bool isMeter (juce::AudioProcessorParameter::Category category)
    {
        return (static_cast<int> (category) >> categoryGroupShift) == meterCategoryGroup;
    }

    Layout everyBusAtItsDefault (const juce::AudioProcessor& processor)
    {
        Layout layout;
        for (const auto isInput : { true, false })
            for (int index = 0; index < processor.getBusCount (isInput); ++index)
                (isInput ? layout.inputBuses : layout.outputBuses).add (processor.getBus (isInput, index)->getDefaultLayout());
        return layout;
    }

    void disableAllButMainBuses (Layout& layout)
    {
        for (auto* buses : { &layout.inputBuses, &layout.outputBuses })
            for (int index = 1; index < buses->size(); ++index)
                buses->getReference (index) = juce::AudioChannelSet::disabled();
    }

    // The client asks each main bus in turn for the stem, letting the processor adapt
    // the other buses, and gives up if the input had to change to fit the output.
    // Side-chain and auxiliary buses stay disabled.
    std::optional<Layout> layoutForMainStems (const juce::AudioProcessor& processor,
                                              const juce::AudioChannelSet& input,
                                              const juce::AudioChannelSet& output)
    {
        auto layout = everyBusAtItsDefault (processor);

        if (const auto* bus = processor.getBus (true, 0); bus != nullptr && ! bus->isLayoutSupported (input, &layout))
            return std::nullopt;
        if (const auto* bus = processor.getBus (false, 0); bus != nullptr && ! bus->isLayoutSupported (output, &layout))
            return std::nullopt;
        if (processor.getBusCount (true) > 0 && layout.getMainInputChannelSet() != input)
            return std::nullopt;

        disableAllButMainBuses (layout);
        if (! processor.checkBusesLayoutSupported (layout))
            return std::nullopt;
        return layout;
    }

    juce::Array<juce::AudioChannelSet> stemsToTry (const juce::AudioProcessor& processor, bool isInput)
    {
        if (processor.getBusCount (isInput) == 0)
            return { juce::AudioChannelSet::disabled() };
        return stemFormats();
    }

    std::vector<Component> describeComponents (juce::AudioProcessor& processor)
    {
        const auto& extensions = processor.getAAXClientExtensions();
        std::vector<Component> components;

        for (const auto& input : stemsToTry (processor, true))
        {
            for (const auto& output : stemsToTry (processor, false))
            {
                const auto layout = layoutForMainStems (processor, input, output);
                if (! layout.has_value())
                    continue;

                const auto inputStem = layout->getMainInputChannelSet();
                const auto outputStem = layout->getMainOutputChannelSet();
                components.push_back ({ inputStem,
                                        outputStem,
                                        fourCharCode (identity::manufacturerCode).value,
                                        fourCharCode (identity::productCode).value,
                                        extensions.getPluginIDForMainBusConfig (inputStem, outputStem, false),
                                        extensions.getPluginIDForMainBusConfig (inputStem, outputStem, true),
                                        true });
            }
        }

        return components;
    }

    juce::String hostIdFor (const juce::AudioProcessorParameter& parameter, int index)
    {
        if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
            return hosted->getParameterID();
        return juce::String (index);
    }

    Parameter describeParameter (const juce::AudioProcessorParameter& parameter, const juce::String& aaxId, bool masterBypass)
    {
        return { aaxId,
                 parameter.getName (maximumParameterNameLength),
                 parameter.getDefaultValue(),
                 std::min (parameter.getNumSteps(), maximumParameterSteps),
                 parameter.isDiscrete(),
                 parameter.isAutomatable(),
                 masterBypass,
                 &parameter };
    }

    // A processor without its own bypass gets a plain on/off parameter from the client.
    Parameter fallbackBypass()
    {
        const juce::AudioParameterBool bypass { juce::ParameterID { masterBypassId }, fallbackBypassName, false };
        auto description = describeParameter (bypass, masterBypassId, true);
        description.source = nullptr;
        return description;
    }

    void describeParameters (const juce::AudioProcessor& processor, Registration& registration)
    {
        const auto* bypass = processor.getBypassParameter();
        const auto& parameters = processor.getParameters();
        auto bypassListed = false;

        for (int index = 0; index < parameters.size(); ++index)
        {
            const auto& parameter = *parameters.getUnchecked (index);
            if (isMeter (parameter.getCategory()))
            {
                ++registration.numMeters;
                continue;
            }

            const auto masterBypass = &parameter == bypass;
            bypassListed = bypassListed || masterBypass;
            registration.parameters.push_back (describeParameter (parameter, masterBypass ? juce::String (masterBypassId) : hostIdFor (parameter, index), masterBypass));
        }

        registration.addsFallbackBypass = bypass == nullptr;
        if (registration.addsFallbackBypass)
            registration.parameters.push_back (fallbackBypass());
        else if (! bypassListed)
            registration.parameters.push_back (describeParameter (*bypass, masterBypassId, true));
    }

    juce::StringArray effectNamesOf (const juce::AudioProcessor& processor)
    {
        auto names = processor.getAlternateDisplayNames();
        names.insert (0, identity::productName);
        names.removeDuplicates (false);
        return names;
    }
} // namespace

juce::Array<juce::AudioChannelSet> stemFormats()
{
    using Set = juce::AudioChannelSet;
    return { Set::mono(),
             Set::stereo(),
             Set::createLCR(),
             Set::createLCRS(),
             Set::quadraphonic(),
             Set::create5point0(),
             Set::create5point1(),
             Set::create6point0(),
             Set::create6point1(),
             Set::create7point0SDDS(),
             Set::create7point1SDDS(),
             Set::create7point0(),
             Set::create7point1(),
             Set::create7point0point2(),
             Set::create7point1point2(),
             Set::ambisonic (1),
             Set::ambisonic (2),
             Set::ambisonic (3),
             Set::create5point0point2(),
             Set::create5point1point2(),
             Set::create5point0point4(),
             Set::create5point1point4(),
             Set::create7point0point4(),
             Set::create7point1point4(),
             Set::create7point0point6(),
             Set::create7point1point6(),
             Set::create9point0point4(),
             Set::create9point1point4(),
             Set::create9point0point6(),
             Set::create9point1point6(),
             Set::ambisonic (4),
             Set::ambisonic (5),
             Set::ambisonic (6),
             Set::ambisonic (7) };
}

FourCharCode fourCharCode (const char* text)
{
    constexpr std::size_t codeLength = 4;
    constexpr int bitsPerCharacter = 8;
    jassert (std::strlen (text) == codeLength);

    juce::uint32 value = 0;
    for (std::size_t index = 0; index < codeLength; ++index)
        value = (value << bitsPerCharacter) | static_cast<juce::uint8> (text[index]);
    return { juce::String (text, codeLength), static_cast<juce::int32> (value) };
}

Registration describe (juce::AudioProcessor& processor)
{
    Registration registration;
    registration.effectNames = effectNamesOf (processor);
    registration.manufacturerName = identity::manufacturerName;
    registration.packageNames = { identity::compactProductName, identity::productName };
    registration.packageVersion = identity::versionCode;
    registration.effectIdentifier = identity::effectIdentifier;
    registration.manufacturerId = fourCharCode (identity::manufacturerCode);
    registration.productId = fourCharCode (identity::productCode);
    registration.category = identity::aaxCategory;
    registration.components = describeComponents (processor);
    describeParameters (processor, registration);
    registration.hasMidiInputNode = processor.isMidiEffect() || processor.acceptsMidi();
    registration.hasMidiOutputNode = processor.isMidiEffect() || processor.producesMidi();
    registration.usesOwnEditor = processor.hasEditor();
    registration.latencySamples = processor.getLatencySamples();
    registration.tailSeconds = processor.getTailLengthSeconds();
    return registration;
}
} // namespace vyre::aax
