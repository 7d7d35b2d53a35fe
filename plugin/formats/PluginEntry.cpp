// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/CompactAudioProcessorEditor.h"
#include "plugin/VyreProcessor.h"

// Every plug-in format creates its processor through this function.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vyre::VyreProcessor (vyre::CompactAudioProcessorEditor::create);
}
