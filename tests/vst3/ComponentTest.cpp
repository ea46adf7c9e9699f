// Interfaces, lifecycle, buses and processing set-up of the component.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <pslextensions/ipslgainreduction.h>

#include "kiv/vst3/Plugin.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/vst3/Paths.h"
#include "tests/vst3/SpyEffect.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3host::Module;

// The spy behind an in-process instance.
Spy::Plugin& spyOf(vst3host::Instance& instance)
{
    // Requires an instance created from Spy::getFactory, whose processor pointer is a
    // kiv::vst3::Plugin<Spy::Plugin>.
    return static_cast<kiv::vst3::Plugin<Spy::Plugin>*>(instance.processor)->plugin;
}

// One interface query, and whether the component must offer it.
struct Answer {
    const char* name;
    const TUID& iid;
    bool offered;
};

TEST(Component, AnswersItsInterfaces)
{
    Module module(paths::testEffect);
    auto plugin = module.createInstance();
    const Answer answers[] = {
        {"FUnknown", FUnknown::iid, true},
        {"IEditController", IEditController::iid, true},
        {"IEditController2", IEditController2::iid, true},
        {"IComponent", IComponent::iid, true},
        {"IAudioProcessor", IAudioProcessor::iid, true},
        {"IMidiMapping", IMidiMapping::iid, true},
        {"IProcessContextRequirements", IProcessContextRequirements::iid, true},
        {"IDependent", IDependent::iid, true},
        {"IPluginBase", IPluginBase::iid, true},
        {"IConnectionPoint", IConnectionPoint::iid, false},
        {"IGainReductionInfo", Presonus::IGainReductionInfo::iid, false},
        {"IPluginFactory", IPluginFactory::iid, false},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        // The non-null start value shows that a refusal writes nullptr rather than leaving the
        // pointer alone.
        void* obj = reinterpret_cast<void*>(1);
        const tresult result = plugin->component->queryInterface(a.iid, &obj);
        if (a.offered) {
            EXPECT_EQ(result, kResultOk);
            // ASSERT_NE stops the test before release() could be called through a null pointer.
            ASSERT_NE(obj, nullptr);
            // The reference it added is the one released here.
            static_cast<FUnknown*>(obj)->release();
        } else {
            EXPECT_EQ(result, kNoInterface);
            EXPECT_EQ(obj, nullptr);
        }
    }
    // Lookups through another interface give the same answers; IPluginBase
    // is the component's, whose initialize hosts call through it.
    void* obj = nullptr;
    // Asking the controller for IComponent yields the very component pointer, so both are one
    // object.
    EXPECT_EQ(plugin->controller->queryInterface(IComponent::iid, &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<void*>(plugin->component));
    static_cast<FUnknown*>(obj)->release();
    obj = nullptr;
    EXPECT_EQ(plugin->processor->queryInterface(IPluginBase::iid, &obj), kResultOk);
    // Compared after the cast to IPluginBase, since that base's address within the object can
    // differ from the IComponent pointer.
    EXPECT_EQ(obj, static_cast<void*>(static_cast<IPluginBase*>(plugin->component)));
    static_cast<FUnknown*>(obj)->release();
    // Three interface pointers held by the host, plus the one added and dropped.
    EXPECT_EQ(plugin->component->addRef(), 4u);
    // Undoes the addRef just made, so the count returns to three.
    plugin->component->release();
}

TEST(Component, AnswersFixedQueriesAsDeclared)
{
    Module module(paths::testEffect);
    auto plugin = module.createInstance();
    TUID cid;
    EXPECT_EQ(plugin->component->getControllerClassId(cid), kNotImplemented);
    EXPECT_EQ(plugin->component->setIoMode(kSimple), kNotImplemented);
    RoutingInfo in{}, out{};
    EXPECT_EQ(plugin->component->getRoutingInfo(in, out), kNotImplemented);
    EXPECT_EQ(plugin->processor->setProcessing(true), kNotImplemented);
    EXPECT_EQ(plugin->processor->getTailSamples(), 0u);
    EXPECT_EQ(plugin->processor->getLatencySamples(), 0u);
    // The whole requirement flag word is compared, so adding or dropping any flag fails here.
    EXPECT_EQ(plugin->query<IProcessContextRequirements>()->getProcessContextRequirements(), 0x446u);

    vst3host::MemoryStream stream;
    EXPECT_EQ(plugin->controller->setComponentState(&stream), kNotImplemented);
    EXPECT_EQ(plugin->controller->setState(&stream), kNotImplemented);
    EXPECT_EQ(plugin->controller->getState(&stream), kNotImplemented);
    // A declined getState must not write to the stream.
    EXPECT_TRUE(stream.bytes.empty());
    EXPECT_EQ(plugin->controller->createView(ViewType::kEditor), nullptr);

    auto controller2 = plugin->query<IEditController2>();
    EXPECT_EQ(controller2->setKnobMode(kLinearMode), kResultOk);
    EXPECT_EQ(controller2->openHelp(true), kResultFalse);
    EXPECT_EQ(controller2->openAboutBox(false), kResultFalse);

    auto mapping = plugin->query<IMidiMapping>();
    // Preset so that the check after the loop shows refused MIDI mappings leave id untouched.
    ParamID id = 12345;
    // Mod wheel, pitch bend, aftertouch and sustain are all unmapped.
    for (CtrlNumber controller : {kCtrlModWheel, kPitchBend, kAfterTouch, kCtrlSustainOnOff})
        EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, controller, id), kResultFalse);
    EXPECT_EQ(id, 12345u);
}

TEST(Component, InitializesOnceUntilTerminated)
{
    Module module(paths::testEffect);
    auto plugin = module.createInstance();
    vst3host::MemoryStream context; // any host object will do as context
    vst3host::RecordingHandler handler;

    EXPECT_EQ(plugin->component->initialize(&context), kResultOk);
    // initialize keeps one reference to its context until terminate.
    EXPECT_EQ(context.references(), 1);
    // A second initialize, through either interface, is refused while the object is initialized.
    EXPECT_EQ(plugin->component->initialize(&context), kResultFalse);
    EXPECT_EQ(plugin->controller->initialize(&context), kResultFalse) << "component and controller are one";
    EXPECT_EQ(plugin->controller->setComponentHandler(&handler), kResultOk);
    EXPECT_EQ(handler.references(), 2) << "the handler and its second interface";

    EXPECT_EQ(plugin->component->terminate(), kResultOk);
    // terminate drops both the context reference and the handler references.
    EXPECT_EQ(context.references(), 0);
    EXPECT_EQ(handler.references(), 0);
    // After terminate the object can be initialized again, here through the controller, and the
    // component then sees it as already initialized.
    EXPECT_EQ(plugin->controller->initialize(nullptr), kResultOk);
    EXPECT_EQ(plugin->component->initialize(nullptr), kResultFalse);
    // Terminating through the controller also succeeds and ends the second initialization.
    EXPECT_EQ(plugin->controller->terminate(), kResultOk);
}

// One bundle and the names its output buses must report, in order.
struct BusCase {
    const char* bundle;
    std::vector<std::string> outputs;
};

// Gives gtest a readable parameter in failure messages instead of raw bytes.
void PrintTo(const BusCase& c, std::ostream* out) { *out << c.bundle; }

class Buses : public testing::TestWithParam<BusCase> {};

TEST_P(Buses, AreDeclaredByTheEffect)
{
    // Runs once per BusCase: kivTestEffect with one output and kivMultiBus with three.
    Module module(GetParam().bundle);
    auto plugin = module.createInstance();
    IComponent* c = plugin->component;
    const auto& outputs = GetParam().outputs;
    const int32 outCount = static_cast<int32>(outputs.size());
    // Both bundles have exactly one audio input and no event buses.
    EXPECT_EQ(c->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(c->getBusCount(kAudio, kOutput), outCount);
    EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);
    // Direction 2 is neither kInput nor kOutput, so no bus exists there.
    EXPECT_EQ(c->getBusCount(kAudio, 2), 0);

    auto expectBus = [&](BusDirection dir, int32 index, const std::string& name) {
        BusInfo info{};
        ASSERT_EQ(c->getBusInfo(kAudio, dir, index, info), kResultOk);
        EXPECT_EQ(info.mediaType, kAudio);
        EXPECT_EQ(info.direction, dir);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(vst3host::narrow(info.name), name);
        // The name field holds 128 UTF-16 units; everything after the name must be zero.
        for (std::size_t i = name.size(); i < 128; ++i)
            ASSERT_EQ(info.name[i], 0) << "the rest of the name field is zero";
        EXPECT_EQ(info.busType, kMain);
        // kDefaultActive is the only flag set.
        EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
        SpeakerArrangement arr = 0;
        EXPECT_EQ(plugin->processor->getBusArrangement(dir, index, arr), kResultOk);
        // Every bus reports kStereo before any arrangement is negotiated.
        EXPECT_EQ(arr, SpeakerArr::kStereo);
        // Deactivating and then reactivating each bus are both accepted.
        EXPECT_EQ(c->activateBus(kAudio, dir, index, false), kResultOk);
        EXPECT_EQ(c->activateBus(kAudio, dir, index, true), kResultOk);
    };
    expectBus(kInput, 0, "Main In");
    for (int32 k = 0; k < outCount; ++k)
        expectBus(kOutput, k, outputs[k]);

    struct Refusal {
        MediaType type;
        BusDirection dir;
        int32 index;
        tresult result;
    };
    // Bad indexes, direction 2 and event buses give kInvalidArgument, while the unknown media type
    // 2 gives kResultFalse; getBusInfo and activateBus must agree on each.
    const Refusal refusals[] = {
        {kAudio, kInput, 1, kInvalidArgument},         {kAudio, kOutput, outCount, kInvalidArgument},
        {kAudio, kOutput, -1, kInvalidArgument},       {kAudio, 2, 0, kInvalidArgument},
        {kEvent, kInput, 0, kInvalidArgument},         {2, kInput, 0, kResultFalse},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(testing::Message() << "type " << r.type << " dir " << r.dir << " index " << r.index);
        BusInfo info{};
        EXPECT_EQ(c->getBusInfo(r.type, r.dir, r.index, info), r.result);
        EXPECT_EQ(c->activateBus(r.type, r.dir, r.index, true), r.result);
    }
    SpeakerArrangement arr = 0;
    // getBusArrangement answers the same bad indexes and direction with kResultFalse, not
    // kInvalidArgument.
    EXPECT_EQ(plugin->processor->getBusArrangement(kInput, 1, arr), kResultFalse);
    EXPECT_EQ(plugin->processor->getBusArrangement(kOutput, outCount, arr), kResultFalse);
    EXPECT_EQ(plugin->processor->getBusArrangement(kOutput, -1, arr), kResultFalse);
    EXPECT_EQ(plugin->processor->getBusArrangement(2, 0, arr), kResultFalse);
}

INSTANTIATE_TEST_SUITE_P(Vst3, Buses,
                         testing::Values(BusCase{paths::testEffect, {"Main Out"}},
                                         BusCase{paths::multiBus, {"Low Out", "Mid Out", "High Out"}}),
                         [](const testing::TestParamInfo<BusCase>& info) {
                             // The suffix names each instantiation by its output bus count.
                             return info.param.outputs.size() == 1 ? "OneOutput" : "ThreeOutputs";
                         });

// Bus arrangements to offer, with the expected result on kivTestEffect (one bus each way) and on
// kivMultiBus (three outputs).
struct ArrangementCase {
    const char* what;
    std::vector<SpeakerArrangement> inputs;
    std::vector<SpeakerArrangement> outputs;
    tresult oneBus;
    tresult threeOutputs;
};

TEST(Component, NegotiatesTwoChannelArrangementsOnly)
{
    const SpeakerArrangement stereo = SpeakerArr::kStereo;
    const SpeakerArrangement mono = SpeakerArr::kMono;
    // Left plus centre is two speakers but not kStereo, showing that any two-channel arrangement
    // is accepted.
    const SpeakerArrangement otherPair = kSpeakerL | kSpeakerC;
    const ArrangementCase cases[] = {
        {"stereo in and out", {stereo}, {stereo}, kResultOk, kResultOk},
        {"any pair of speakers", {otherPair}, {otherPair}, kResultOk, kResultOk},
        {"mono output", {stereo}, {mono}, kResultFalse, kResultFalse},
        {"empty output", {stereo}, {0}, kResultFalse, kResultFalse},
        {"two inputs", {stereo, stereo}, {stereo}, kResultFalse, kResultFalse},
        {"no input, stereo output", {}, {stereo}, kResultOk, kResultOk},
        {"no input, mono output", {}, {mono}, kResultFalse, kResultFalse},
        {"three stereo outputs", {stereo}, {stereo, stereo, stereo}, kResultFalse, kResultOk},
        {"three outputs, one surround", {stereo}, {stereo, stereo, SpeakerArr::k51}, kResultFalse, kResultFalse},
        {"four outputs", {stereo}, {stereo, stereo, stereo, stereo}, kResultFalse, kResultFalse},
    };
    Module oneBus(paths::testEffect);
    // Both instances get every case, so one table covers one output and three outputs.
    Module threeOutputs(paths::multiBus);
    auto a = oneBus.createInstance();
    auto b = threeOutputs.createInstance();
    for (const ArrangementCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied because setBusArrangements takes non-const arrays.
        auto ins = c.inputs;
        auto outs = c.outputs;
        const auto numIns = static_cast<int32>(ins.size());
        const auto numOuts = static_cast<int32>(outs.size());
        // The same arrays go to both instances; counts come from the vectors, so the no-input
        // cases pass zero with an empty vector's data pointer.
        EXPECT_EQ(a->processor->setBusArrangements(ins.data(), numIns, outs.data(), numOuts), c.oneBus);
        EXPECT_EQ(b->processor->setBusArrangements(ins.data(), numIns, outs.data(), numOuts), c.threeOutputs);
    }
    SpeakerArrangement stereoPair[] = {stereo, stereo};
    // Negative counts, and a null array with a non-zero count, are invalid arguments rather than
    // plain refusals.
    EXPECT_EQ(a->processor->setBusArrangements(stereoPair, -1, stereoPair, 1), kInvalidArgument);
    EXPECT_EQ(a->processor->setBusArrangements(stereoPair, 1, stereoPair, -1), kInvalidArgument);
    EXPECT_EQ(a->processor->setBusArrangements(nullptr, 1, stereoPair, 1), kInvalidArgument);
    // Nothing is stored: the bus stays stereo.
    SpeakerArrangement arr = 0;
    EXPECT_EQ(a->processor->getBusArrangement(kOutput, 0, arr), kResultOk);
    EXPECT_EQ(arr, SpeakerArr::kStereo);
}

TEST(Component, ProcessesThirtyTwoAndSixtyFourBitSamples)
{
    Module module(paths::testEffect);
    auto plugin = module.createInstance();
    EXPECT_EQ(plugin->processor->canProcessSampleSize(kSample32), kResultOk);
    EXPECT_EQ(plugin->processor->canProcessSampleSize(kSample64), kResultOk);
    // Only the two standard sample sizes are accepted.
    EXPECT_EQ(plugin->processor->canProcessSampleSize(2), kResultFalse);
    EXPECT_EQ(plugin->processor->canProcessSampleSize(-1), kResultFalse);
}

TEST(Component, SetupPassesTheTruncatedSampleRate)
{
    // Built from Spy::getFactory so that spyOf can reach the effect's sampleRate and resets.
    Module module(Spy::getFactory);
    auto plugin = module.createInstance();
    Spy::Plugin& spy = spyOf(*plugin);
    // The rate is truncated, not rounded: 44100.9 becomes 44100.
    EXPECT_EQ(plugin->setupProcessing(44100.9), kResultOk);
    EXPECT_EQ(spy.sampleRate, 44100);
    EXPECT_EQ(spy.resets, 0) << "setupProcessing does not reset";
    EXPECT_EQ(plugin->setupProcessing(96000.0, kSample64), kResultOk);
    EXPECT_EQ(spy.sampleRate, 96000);
    // Both ends are inclusive: 768000 Hz and 1 Hz are accepted.
    EXPECT_EQ(plugin->setupProcessing(768000.0), kResultOk);
    EXPECT_EQ(plugin->setupProcessing(1.0), kResultOk);
    EXPECT_EQ(spy.sampleRate, 1);

    // A known rate before the refusals lets each one check that spy.sampleRate stayed at 48000.
    plugin->setupProcessing(48000.0);
    struct Refused {
        const char* what;
        double rate;
        int32 sampleSize;
    };
    // The refused inputs cover bad sample sizes, NaN, infinity, rates below 1 Hz or above 768 kHz,
    // and a rate beyond int32 even with 64-bit samples.
    const Refused refused[] = {
        {"sample size 2", 44100.0, 2},
        {"negative sample size", 44100.0, -1},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), kSample32},
        {"infinite", std::numeric_limits<double>::infinity(), kSample32},
        {"below 1 Hz", 0.5, kSample32},
        {"zero", 0.0, kSample32},
        {"negative", -44100.0, kSample32},
        {"above 768 kHz", 768001.0, kSample32},
        {"beyond int32", 1e12, kSample64},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(plugin->setupProcessing(r.rate, r.sampleSize), kResultFalse);
        EXPECT_EQ(spy.sampleRate, 48000);
    }
}

TEST(Component, ActivationResetsTheEffect)
{
    Module module(Spy::getFactory);
    auto plugin = module.createInstance();
    Spy::Plugin& spy = spyOf(*plugin);
    // Deactivation never resets; each setActive(true) resets, even when already active, so two
    // calls give 2.
    EXPECT_EQ(plugin->setActive(false), kResultOk);
    EXPECT_EQ(spy.resets, 0);
    EXPECT_EQ(plugin->setActive(true), kResultOk);
    EXPECT_EQ(plugin->setActive(true), kResultOk);
    EXPECT_EQ(spy.resets, 2);
    EXPECT_EQ(plugin->setActive(false), kResultOk);
    EXPECT_EQ(spy.resets, 2);
}

} // namespace
