// SPDX-License-Identifier: AGPL-3.0-or-later
// The LV2 editor: the plug-in's own editor in the host's window, one per instance. Its parameter
// changes reach the host as port writes, drags framed by touch gestures; the host's values reach
// it through the parameter route, delivered at each of the host's idle calls.
#include "plugin/formats/lv2/Lv2Plugin.h"
#include "plugin/formats/lv2/Lv2Features.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace vyre::lv2
{
namespace
{
    /** What the host offers the editor. */
    struct HostUi
    {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        void* parentWindow = nullptr;
        const LV2UI_Resize* resize = nullptr; // optional
        const LV2UI_Touch* touch = nullptr;   // optional
        float scale = 1.0f;                   // the display's pixels per unit of the editor, at first
    };

    // The editor is drawn at scales from 1 to 4 display pixels per unit.
    constexpr float smallestScale = 1.0f;
    constexpr float largestScale = 4.0f;

    /** The display scale's option (ui:scaleFactor) in the host's URIDs; none without its map. */
    class ScaleOption
    {
    public:
        explicit ScaleOption (const LV2_Feature* const* features)
        {
            if (const auto* uridMap = featureData<const LV2_URID_Map> (features, LV2_URID__map))
            {
                key = uridMap->map (uridMap->handle, LV2_UI__scaleFactor);
                atomFloat = uridMap->map (uridMap->handle, LV2_ATOM__Float);
            }
        }

        bool isKeyOf (const LV2_Options_Option& option) const { return key != 0 && option.key == key; }

        /** The scale this option gives, or none where it is another option or no usable scale. */
        std::optional<float> scaleIn (const LV2_Options_Option& option) const
        {
            if (! isKeyOf (option) || option.type != atomFloat || option.size != sizeof (float))
                return std::nullopt;
            const auto scale = *static_cast<const float*> (option.value);
            return std::isfinite (scale) ? std::optional (std::clamp (scale, smallestScale, largestScale)) : std::nullopt;
        }

        /** The first scale the host gives among the options of its features, or 1 without one. */
        float firstScaleIn (const LV2_Feature* const* features) const
        {
            std::optional<float> scale;
            forEachOption (features, [&] (const LV2_Options_Option& option)
            {
                if (! scale)
                    scale = scaleIn (option);
            });
            return scale.value_or (smallestScale);
        }

        /** Answers a host's question for this option with the scale drawn at. */
        void describe (LV2_Options_Option& option, const float& scale) const
        {
            option.size = sizeof (float);
            option.type = atomFloat;
            option.value = &scale;
        }

    private:
        LV2_URID key = 0;
        LV2_URID atomFloat = 0;
    };

    class Ui final : private juce::Component,
                     private juce::ComponentListener,
                     private juce::AudioProcessorParameter::Listener
    {
    public:
        Ui (Plugin& pluginToEdit, const HostUi& hostToUse, const ScaleOption& scaleOptionToUse)
            : plugin (pluginToEdit), host (hostToUse), scaleOption (scaleOptionToUse), scale (host.scale),
              editor (openEditorAtHostValues (plugin))
        {
            for (const auto& port : parameterPorts())
                parameterOf (port).addListener (this);

            setOpaque (true);
            addAndMakeVisible (*editor);
            editor->setScaleFactor (scale);
            setSize (inPixels (editor->getWidth()), inPixels (editor->getHeight()));
            addToDesktop (0, host.parentWindow);
            editor->addComponentListener (this);
            setVisible (true);
            tellHostTheSize();
        }

        ~Ui() override
        {
            removeFromDesktop();
            editor->removeComponentListener (this);
            for (const auto& port : parameterPorts())
                parameterOf (port).removeListener (this);
            plugin.getProcessor().editorBeingDeleted (editor.get());
        }

        /** The processor takes one editor: a second UI of the same instance is refused. */
        static bool canOpen (Plugin& plugin) { return plugin.getProcessor().getActiveEditor() == nullptr; }

        LV2UI_Widget widget() { return getWindowHandle(); }

        // The host's value of a port, after automation, its own controls or a restored session.
        void portEvent (uint32_t index, uint32_t bufferSize, uint32_t format, const void* buffer)
        {
            if (format == 0 && bufferSize == sizeof (float))
                plugin.getParameterRoute().hostSets (plugin.getPortLayout().parameterOfPort (index), *static_cast<const float*> (buffer));
        }

        int idle()
        {
            plugin.getParameterRoute().deliver();
            messageLoop.runPendingMessages();
            return 0;
        }

        // The host's options later on: a window moved to a display of another scale.
        uint32_t setOptions (const LV2_Options_Option* options)
        {
            uint32_t status = LV2_OPTIONS_SUCCESS;
            for (const auto* option = options; option->key != 0; ++option)
            {
                if (const auto newScale = scaleOption.scaleIn (*option))
                    rescale (*newScale);
                else
                    status |= static_cast<uint32_t> (scaleOption.isKeyOf (*option) ? LV2_OPTIONS_ERR_BAD_VALUE : LV2_OPTIONS_ERR_BAD_KEY);
            }
            return status;
        }

        uint32_t getOptions (LV2_Options_Option* options) const
        {
            uint32_t status = LV2_OPTIONS_SUCCESS;
            for (auto* option = options; option->key != 0; ++option)
            {
                if (scaleOption.isKeyOf (*option))
                    scaleOption.describe (*option, scale);
                else
                    status |= LV2_OPTIONS_ERR_BAD_KEY;
            }
            return status;
        }

        int hostResized (int width, int height)
        {
            const juce::ScopedValueSetter<bool> fromHost (hostRequestedResize, true);
            setSize (width, height);
            return 0;
        }

    private:
        static juce::AudioProcessorEditor* openEditorAtHostValues (Plugin& plugin)
        {
            plugin.getParameterRoute().deliver();
            return plugin.getProcessor().createEditorIfNeeded();
        }

        uint32_t portIndexOf (const ParameterPort& port) const
        {
            return plugin.getPortLayout().firstParameterPort() + static_cast<uint32_t> (&port - parameterPorts().data());
        }

        juce::RangedAudioParameter& parameterOf (const ParameterPort& port)
        {
            return *plugin.getProcessor().getPublicParameters().getParameter (port.parameterId);
        }

        const ParameterPort* portOf (int parameterIndex)
        {
            for (const auto& port : parameterPorts())
                if (parameterOf (port).getParameterIndex() == parameterIndex)
                    return &port;
            return nullptr;
        }

        // Only the editor's own moves go to the host, and only from the host's editor thread.
        static bool reportsToHost()
        {
            return ! ParameterRoute::isDeliveringHostValue() && juce::MessageManager::existsAndIsCurrentThread();
        }

        void parameterValueChanged (int parameterIndex, float normalised) override
        {
            const auto* port = portOf (parameterIndex);
            if (port == nullptr || ! reportsToHost())
                return;

            const auto value = port->portValue (parameterOf (*port).convertFrom0to1 (normalised));
            host.write (host.controller, portIndexOf (*port), sizeof (float), 0, &value);
        }

        void parameterGestureChanged (int parameterIndex, bool starting) override
        {
            const auto* port = portOf (parameterIndex);
            if (port != nullptr && host.touch != nullptr && reportsToHost())
                host.touch->touch (host.touch->handle, portIndexOf (*port), starting);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        // The host's window is in display pixels, the editor in its own units, scaled on top.
        int inPixels (int units) const { return juce::roundToInt (static_cast<float> (units) * scale); }

        void resized() override
        {
            const juce::ScopedValueSetter<bool> fromHost (hostRequestedResize, true);
            editor->setBoundsConstrained ((getLocalBounds().toFloat() / scale).toNearestInt());
        }

        // The editor keeps its size in units; the host's window takes the pixels they now need.
        void rescale (float newScale)
        {
            if (juce::exactlyEqual (newScale, scale))
                return;
            scale = newScale;
            editor->setScaleFactor (scale);
            tellHostTheSize();
        }

        // The editor's corner: the host's window follows the editor.
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            if (wasResized && ! hostRequestedResize)
                tellHostTheSize();
        }

        void tellHostTheSize()
        {
            const auto width = inPixels (editor->getWidth());
            const auto height = inPixels (editor->getHeight());
            if (host.resize != nullptr)
                host.resize->ui_resize (host.resize->handle, width, height);
            setSize (width, height);
        }

        // While an editor is open the host's editor thread runs the framework's messages.
        HostDrivenMessageLoop messageLoop;
        Plugin& plugin;
        const HostUi host;
        const ScaleOption scaleOption;
        float scale; // the display's pixels per unit of the editor
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        bool hostRequestedResize = false;
    };

    LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                              LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
    {
        auto* instance = featureData<void> (features, LV2_INSTANCE_ACCESS_URI);
        auto* parent = featureData<void> (features, LV2_UI__parent);
        if (instance == nullptr || parent == nullptr || write == nullptr || ! Ui::canOpen (*static_cast<Plugin*> (instance)))
            return nullptr;

        const ScaleOption scaleOption (features);
        const HostUi host { write, controller, parent, featureData<const LV2UI_Resize> (features, LV2_UI__resize),
                            featureData<const LV2UI_Touch> (features, LV2_UI__touch), scaleOption.firstScaleIn (features) };
        auto* ui = new Ui (*static_cast<Plugin*> (instance), host, scaleOption);
        *widget = ui->widget();
        return ui;
    }

    void cleanup (LV2UI_Handle ui)
    {
        delete static_cast<Ui*> (ui);
    }

    void portEvent (LV2UI_Handle ui, uint32_t index, uint32_t bufferSize, uint32_t format, const void* buffer)
    {
        static_cast<Ui*> (ui)->portEvent (index, bufferSize, format, buffer);
    }

    const void* extensionData (const char* uri)
    {
        static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle ui) { return static_cast<Ui*> (ui)->idle(); } };
        static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle ui, int width, int height)
                                           { return static_cast<Ui*> (ui)->hostResized (width, height); } };
        static const LV2_Options_Interface options {
            [] (LV2_Handle ui, LV2_Options_Option* asked) { return static_cast<const Ui*> (ui)->getOptions (asked); },
            [] (LV2_Handle ui, const LV2_Options_Option* given) { return static_cast<Ui*> (ui)->setOptions (given); }
        };
        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idle;
        if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
            return &options;
        if (std::strcmp (uri, LV2_UI__resize) == 0)
            return &resize;
        return nullptr;
    }
} // namespace
} // namespace vyre::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor descriptor { vyre::lv2::uiUri(), vyre::lv2::instantiate, vyre::lv2::cleanup,
                                               vyre::lv2::portEvent, vyre::lv2::extensionData };
    return index == 0 ? &descriptor : nullptr;
}
