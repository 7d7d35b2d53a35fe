// SPDX-License-Identifier: AGPL-3.0-or-later
// A VST3 host that gives the plug-in no run loop and opens no editor: it loads the bundle, creates
// and connects the component and its controller, as every host does, and plays silence through it
// from an audio thread named vyre-audio (SCHED_FIFO where the system allows it) until it is told to
// stop (SIGTERM or SIGINT), while its main thread sleeps. Then it unloads the plug-in and prints
// how long that took.
// What the plug-in's own threads cost meanwhile is measured from outside
// (scripts/measure-plugin-rest.sh, tests/host/vst3_rest_test.py).
//
// Usage: vyre-vst3-rest BUNDLE

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;

constexpr double sampleRateHz = 48000.0;
constexpr int32 blockFrames = 512;
constexpr int32 channels = 2;
// Measurements leave this thread out, real-time or not.
constexpr const char* audioThreadName = "vyre-audio";

std::atomic<bool> stopRequested { false };

/** Calls release() on the interface it holds. */
template <typename Interface>
class Owned
{
public:
    Owned() = default;
    explicit Owned (Interface* held) : pointer (held) {}
    Owned (const Owned&) = delete;
    Owned& operator= (const Owned&) = delete;
    ~Owned() { reset(); }

    void reset()
    {
        if (pointer != nullptr)
            pointer->release();
        pointer = nullptr;
    }

    Interface* operator->() const { return pointer; }
    Interface* get() const { return pointer; }
    void** out() { return reinterpret_cast<void**> (&pointer); }

private:
    Interface* pointer = nullptr;
};

template <typename Interface>
Interface* query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

/** The bundle's binary for this machine, as the VST3 module layout places it. */
std::string moduleOf (const std::string& bundle)
{
   #if defined(__aarch64__)
    const char* architecture = "aarch64-linux";
   #else
    const char* architecture = "x86_64-linux";
   #endif
    const auto slash = bundle.find_last_of ('/', bundle.size() - 2);
    auto name = bundle.substr (slash == std::string::npos ? 0 : slash + 1);
    if (name.back() == '/')
        name.pop_back();
    name = name.substr (0, name.rfind (".vst3"));
    return bundle + "/Contents/" + architecture + "/" + name + ".so";
}

/** Plays silence through the processor, block by block at the block's real-time pace. */
void playSilence (Vst::IAudioProcessor& processor)
{
    std::vector<float> input (blockFrames * channels), output (blockFrames * channels);
    float* inputChannels[channels] = { input.data(), input.data() + blockFrames };
    float* outputChannels[channels] = { output.data(), output.data() + blockFrames };
    Vst::AudioBusBuffers inputBus, outputBus;
    inputBus.numChannels = outputBus.numChannels = channels;
    inputBus.channelBuffers32 = inputChannels;
    outputBus.channelBuffers32 = outputChannels;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockFrames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;

    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
        std::chrono::duration<double> (blockFrames / sampleRateHz));
    auto next = std::chrono::steady_clock::now();
    while (! stopRequested.load())
    {
        processor.process (data);
        next += period;
        std::this_thread::sleep_until (next);
    }
}

void makeAudioThread (std::thread& thread)
{
    pthread_setname_np (thread.native_handle(), audioThreadName);
    sched_param parameters {};
    parameters.sched_priority = sched_get_priority_min (SCHED_FIFO);
    if (pthread_setschedparam (thread.native_handle(), SCHED_FIFO, &parameters) != 0)
        std::fprintf (stderr, "vyre-vst3-rest: the audio thread runs without real-time priority\n");
}

int fail (const char* what)
{
    std::fprintf (stderr, "vyre-vst3-rest: %s\n", what);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: vyre-vst3-rest BUNDLE");

    // Every thread, the plug-in's too, leaves the stop signals to the main thread, which sleeps on them.
    sigset_t stopSignals;
    sigemptyset (&stopSignals);
    sigaddset (&stopSignals, SIGTERM);
    sigaddset (&stopSignals, SIGINT);
    pthread_sigmask (SIG_BLOCK, &stopSignals, nullptr);

    void* library = dlopen (moduleOf (argv[1]).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return fail (dlerror());
    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*)();
    using GetFactory = IPluginFactory* (*)();
    const auto moduleEntry = reinterpret_cast<ModuleEntry> (dlsym (library, "ModuleEntry"));
    const auto moduleExit = reinterpret_cast<ModuleExit> (dlsym (library, "ModuleExit"));
    const auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
    if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr || ! moduleEntry (library))
        return fail ("not a VST3 module");

    {
        Owned<IPluginFactory> factory (getFactory());
        Owned<Vst::IComponent> component;
        for (int32 index = 0; index < factory->countClasses() && component.get() == nullptr; ++index)
        {
            PClassInfo info;
            if (factory->getClassInfo (index, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, reinterpret_cast<FIDString> (Vst::IComponent_iid), component.out());
        }
        if (component.get() == nullptr || component->initialize (nullptr) != kResultOk)
            return fail ("no audio effect in the module");

        TUID controllerId;
        Owned<Vst::IEditController> controller;
        if (component->getControllerClassId (controllerId) == kResultOk)
            factory->createInstance (reinterpret_cast<FIDString> (controllerId), reinterpret_cast<FIDString> (Vst::IEditController_iid),
                                     controller.out());
        if (controller.get() == nullptr || controller->initialize (nullptr) != kResultOk)
            return fail ("no controller for the effect");

        Owned<Vst::IConnectionPoint> componentPoint (query<Vst::IConnectionPoint> (component.get(), Vst::IConnectionPoint_iid));
        Owned<Vst::IConnectionPoint> controllerPoint (query<Vst::IConnectionPoint> (controller.get(), Vst::IConnectionPoint_iid));
        if (componentPoint.get() != nullptr && controllerPoint.get() != nullptr)
        {
            componentPoint->connect (controllerPoint.get());
            controllerPoint->connect (componentPoint.get());
        }

        Owned<Vst::IAudioProcessor> processor (query<Vst::IAudioProcessor> (component.get(), Vst::IAudioProcessor_iid));
        Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockFrames, sampleRateHz };
        if (processor.get() == nullptr || processor->setBusArrangements (&stereo, 1, &stereo, 1) != kResultOk
            || processor->setupProcessing (setup) != kResultOk)
            return fail ("the effect takes no stereo");
        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);

        std::thread audio (playSilence, std::ref (*processor.get()));
        makeAudioThread (audio);
        int signal = 0;
        sigwait (&stopSignals, &signal);
        stopRequested.store (true);
        audio.join();

        const auto unloadStart = std::chrono::steady_clock::now();
        processor->setProcessing (false);
        component->setActive (false);
        if (componentPoint.get() != nullptr && controllerPoint.get() != nullptr)
        {
            componentPoint->disconnect (controllerPoint.get());
            controllerPoint->disconnect (componentPoint.get());
        }
        componentPoint.reset();
        controllerPoint.reset();
        processor.reset();
        controller->terminate();
        component->terminate();
        controller.reset();
        component.reset();
        factory.reset();
        moduleExit();
        dlclose (library);
        std::printf ("unloaded in %.3f s\n", std::chrono::duration<double> (std::chrono::steady_clock::now() - unloadStart).count());
    }
    return 0;
}
