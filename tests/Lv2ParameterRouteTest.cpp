// SPDX-License-Identifier: AGPL-3.0-or-later
// The LV2 route from the host's port values to the parameters. Its two threads, the audio thread
// reading the ports and the editor's or a save's delivery, are driven here from one thread in a
// chosen order, so that each interleaving is the same on every run.
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "plugin/formats/lv2/Lv2ParameterRoute.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>

namespace vyre::lv2
{
namespace
{
constexpr uint32_t mixIndex = 0;

/**
    Runs an action once, while a delivery sets the parameter: after the delivery has taken the
    value it sets, before the raw value the chain plays is written. (The framework calls the
    parameter's listeners last added first, and the raw value's writer was added with the tree.)
*/
class WhileDelivering final : private juce::AudioProcessorParameter::Listener
{
public:
    WhileDelivering (juce::AudioProcessorParameter& parameterToWatch, std::function<void()> actionToRun)
        : parameter (parameterToWatch), action (std::move (actionToRun))
    {
        parameter.addListener (this);
    }

    ~WhileDelivering() override { parameter.removeListener (this); }

    bool ran() const { return action == nullptr; }

    WhileDelivering (const WhileDelivering&) = delete;
    WhileDelivering& operator= (const WhileDelivering&) = delete;

private:
    void parameterValueChanged (int, float) override
    {
        if (action != nullptr)
            std::exchange (action, nullptr)();
    }

    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::function<void()> action;
};

/** A host's two ways of giving a value: written into the port the audio thread reads, or reported to the editor. */
enum class HostGives
{
    portValue,
    portEvent
};

/** The processor's public parameters behind the route, every port connected and read once. */
class Lv2ParameterRoute : public testing::Test
{
protected:
    Lv2ParameterRoute()
    {
        for (uint32_t i = 0; i < numParameterPorts; ++i)
        {
            const auto& port = parameterPorts()[i];
            ports[i] = port.defaultValue;
            route.connect (i, &ports[i]);
        }
        route.readPorts();
    }

    void give (HostGives way, float mix)
    {
        if (way == HostGives::portEvent)
            return route.hostSets (mixIndex, mix);
        ports[mixIndex] = mix;
        route.readPorts();
    }

    float playedMix() { return processor.getPublicParameters().getRawParameterValue (ParameterIds::vyreAmount)->load(); }
    juce::RangedAudioParameter& mixParameter() { return *processor.getPublicParameters().getParameter (ParameterIds::vyreAmount); }
    float parameterMix() { return mixParameter().convertFrom0to1 (mixParameter().getValue()); }

    VyreProcessor processor;
    ParameterRoute route { processor.getPublicParameters() };
    std::array<float, numParameterPorts> ports {};
};

// A value given while an older one is being delivered is the one that plays and the one the
// parameter ends at, whichever way each came.
TEST_F (Lv2ParameterRoute, AValueGivenWhileAnOlderOneIsDeliveredWins)
{
    constexpr float older = 0.25f;
    constexpr float newer = 0.75f;
    for (const auto olderWay : { HostGives::portValue, HostGives::portEvent })
        for (const auto newerWay : { HostGives::portValue, HostGives::portEvent })
        {
            SCOPED_TRACE (testing::Message() << "older by " << static_cast<int> (olderWay) << ", newer by " << static_cast<int> (newerWay));
            give (HostGives::portValue, 0.0f);
            route.deliver();
            ASSERT_EQ (parameterMix(), 0.0f);

            give (olderWay, older);
            const WhileDelivering newerArrives (mixParameter(), [&] { give (newerWay, newer); });
            route.deliver();
            ASSERT_TRUE (newerArrives.ran());

            EXPECT_FLOAT_EQ (parameterMix(), newer);
            EXPECT_FLOAT_EQ (playedMix(), newer);

            // The next block and the next delivery keep it.
            route.readPorts();
            route.deliver();
            EXPECT_FLOAT_EQ (parameterMix(), newer);
            EXPECT_FLOAT_EQ (playedMix(), newer);
        }
}
} // namespace
} // namespace vyre::lv2
