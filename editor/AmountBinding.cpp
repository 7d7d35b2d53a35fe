// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/AmountBinding.h"

namespace vyre
{
AmountBinding::AmountBinding (juce::RangedAudioParameter& parameterToBind, juce::Slider& knobToBind)
    : parameter (parameterToBind),
      knob (knobToBind),
      attachment (parameterToBind, [this] (float value) { knob.setValue (value * knobScale, juce::dontSendNotification); })
{
    knob.onDragStart = [this] { beginDrag(); };
    knob.onValueChange = [this] { knobMoved(); };
    knob.onDragEnd = [this] { endDrag(); };
    attachment.sendInitialUpdate();
}

AmountBinding::~AmountBinding()
{
    knob.onDragStart = nullptr;
    knob.onValueChange = nullptr;
    knob.onDragEnd = nullptr;
}

void AmountBinding::beginDrag()
{
    amountGestureActive = true;
    attachment.beginGesture();
}

void AmountBinding::knobMoved()
{
    const auto target = static_cast<float> (knob.getValue() / knobScale);
    if (juce::approximatelyEqual (parameter.convertTo0to1 (target), parameter.getValue()))
        return;

    if (amountGestureActive)
        attachment.setValueAsPartOfGesture (target);
    else
        attachment.setValueAsCompleteGesture (target);
}

void AmountBinding::endDrag()
{
    attachment.endGesture();
    amountGestureActive = false;
}
} // namespace vyre
