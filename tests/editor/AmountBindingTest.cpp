// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/AmountBinding.h"
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "support/SynthesisedMouse.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyre
{
namespace
{
namespace id = vyre::ParameterIds;

// What a host hears from the plug-in about one parameter.
class HostRecorder final : public juce::AudioProcessorListener
{
public:
    // Each change is recorded with its normalised value printed to three decimals, so whole event
    // lists compare as strings. The index is ignored because only one parameter is exercised here.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float newValue) override { events.push_back ("set " + juce::String (newValue, 3)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { events.push_back ("begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { events.push_back ("end"); }

    std::vector<juce::String> events;
};

class AmountBindingTest : public testing::Test
{
protected:
    // A range of 0 to 100 in steps of 1, so a normalised 0.37 shows as 37 and a knob value of 25
    // sets 0.25.
    AmountBindingTest()
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setRange (0.0, 100.0, 1.0);
        knob.setBounds (0, 0, 200, 200);
        processor.addListener (&host);
    }

    // The listener is removed in the destructor body, which runs before any member is destroyed,
    // so the processor never keeps a pointer to a destroyed recorder.
    ~AmountBindingTest() override { processor.removeListener (&host); }

    VyreProcessor processor;
    // This binds to a parameter owned by processor, so processor must stay declared before it and
    // therefore be constructed first.
    juce::RangedAudioParameter& amount = *processor.getPublicParameters().getParameter (id::vyreAmount);
    juce::Slider knob;
    HostRecorder host;
};

TEST_F (AmountBindingTest, KnobFollowsTheHostWithoutEchoingBack)
{
    amount.setValueNotifyingHost (0.37f);
    // The binding is made after the parameter was set, so the knob must take 37 when the binding
    // is constructed.
    const AmountBinding binding (amount, knob);
    EXPECT_DOUBLE_EQ (knob.getValue(), 37.0);

    host.events.clear();
    amount.setValueNotifyingHost (0.64f);
    EXPECT_DOUBLE_EQ (knob.getValue(), 64.0);
    // The host's own change moves the knob without the binding sending a second change back, so
    // only one event arrives.
    EXPECT_EQ (host.events, std::vector<juce::String> { "set 0.640" }) << "only the host's own change";
}

TEST_F (AmountBindingTest, DragIsOneGestureWithEverySetInside)
{
    const AmountBinding binding (amount, knob);
    using vyre::test::mouseEventAt;
    const juce::Point<float> down { 100.0f, 100.0f };

    knob.mouseDown (mouseEventAt (knob, down));
    // Dragging up the rotary knob raises its value. Each step is measured from the press point.
    for (const auto dy : { -10.0f, -20.0f, -30.0f })
        knob.mouseDrag (mouseEventAt (knob, down.translated (0.0f, dy), down));
    knob.mouseUp (mouseEventAt (knob, down.translated (0.0f, -30.0f), down));

    ASSERT_GE (host.events.size(), 3u);
    EXPECT_EQ (host.events.front(), "begin");
    EXPECT_EQ (host.events.back(), "end");
    for (size_t i = 1; i + 1 < host.events.size(); ++i)
        EXPECT_TRUE (host.events[i].startsWith ("set ")) << host.events[i];
    EXPECT_GT (knob.getValue(), 0.0);
    EXPECT_FLOAT_EQ (amount.getValue(), static_cast<float> (knob.getValue() / 100.0));
}

TEST_F (AmountBindingTest, ChangeOutsideADragIsAGestureOfItsOwn)
{
    const AmountBinding binding (amount, knob);

    knob.setValue (25.0, juce::sendNotificationSync);
    // A value set from code outside a drag still comes bracketed as its own begin, set and end.
    EXPECT_EQ (host.events, (std::vector<juce::String> { "begin", "set 0.250", "end" }));
    EXPECT_FLOAT_EQ (amount.getValue(), 0.25f);

    host.events.clear();
    // Setting the same value again must produce no events at all.
    knob.setValue (25.0, juce::sendNotificationSync);
    EXPECT_TRUE (host.events.empty()) << "no gesture when the value does not change";
}
} // namespace
} // namespace vyre
