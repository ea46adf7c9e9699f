/*
 * Host sequences that drive a loaded VST3 plug-in through the calls a host makes and collect each
 * deviation as a text finding instead of stopping at it. Each public sequence wraps its body in
 * run, which turns a thrown exception into one more finding, and builds HostedPlugin instances on
 * a HostApplication context and usually a RecordingHandler. Shared helpers compare results with
 * the accepted tresult values, set up and tear down processing in host order, and play
 * deterministic noise while checking that outputs stay finite. Reference counts of host objects
 * are checked after terminate to see that the plug-in gave them back; sequences() lists the
 * sequences by name.
 */
#include "tests/hosts/vst3/Sequences.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <pluginterfaces/vst/vstspeaker.h>
#include <pslextensions/ipslgainreduction.h>

#include "tests/hosts/vst3/ComponentHandler.h"
#include "tests/hosts/vst3/HostApplication.h"
#include "tests/hosts/vst3/HostedPlugin.h"
#include "tests/hosts/vst3/Instance.h"
#include "tests/hosts/vst3/Results.h"
#include "tests/hosts/vst3/Streams.h"

namespace vst3host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Sample rate of the ordinary set-up, and the length in frames of every block the helpers build.
constexpr double rate = 48000.0;
constexpr int32 frames = 256;

void expect(Findings& f, bool ok, const std::string& what)
{
    if (!ok)
        f.push_back(what);
}

// Passes when got equals any wanted value; otherwise a single finding names both, e.g.
// "setProcessing(true) answers kResultFalse, expected kResultOk or kNotImplemented".
void expectResult(Findings& f, const std::string& call, tresult got, std::initializer_list<tresult> wanted)
{
    for (tresult w : wanted)
        if (got == w)
            return;
    std::string names;
    for (tresult w : wanted)
        names += (names.empty() ? "" : " or ") + resultName(w);
    f.push_back(call + " answers " + resultName(got) + ", expected " + names);
}

// setProcessing is optional for a plug-in: a host carries on when it is not implemented.
void expectProcessing(Findings& f, HostedPlugin& p, bool state)
{
    expectResult(f, state ? "setProcessing(true)" : "setProcessing(false)", p.processor->setProcessing(state),
                 {kResultOk, kNotImplemented});
}

// ProcessSetup fields in order are mode, sample size, maximum block size and rate; the maximum is
// always frames, so blocks of frames or fewer fit.
tresult setup(HostedPlugin& p, double sampleRate, int32 sampleSize = kSample32)
{
    ProcessSetup s{kRealtime, sampleSize, frames, sampleRate};
    return p.processor->setupProcessing(s);
}

void arrangeStereo(Findings& f, HostedPlugin& p)
{
    // One stereo arrangement per bus, matching the two channels per bus that play writes and
    // checks.
    std::vector<SpeakerArrangement> ins(p.inputBuses(), SpeakerArr::kStereo);
    std::vector<SpeakerArrangement> outs(p.outputBuses(), SpeakerArr::kStereo);
    expectResult(f, "setBusArrangements (stereo everywhere)",
                 p.processor->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                                 static_cast<int32>(outs.size())),
                 {kResultOk});
}

// The main-thread set-up of a host before its first block.
void start(Findings& f, HostedPlugin& p, IComponentHandler* handler)
{
    // Arrangements and setupProcessing come before setActive(true), and setProcessing(true) comes
    // last; every sequence that plays after start relies on this order.
    expectResult(f, "setComponentHandler", p.controller->setComponentHandler(handler), {kResultOk});
    arrangeStereo(f, p);
    expectResult(f, "setupProcessing at 48 kHz", setup(p, rate), {kResultOk});
    expectResult(f, "setActive(true)", p.component->setActive(true), {kResultOk});
    expectProcessing(f, p, true);
}

void stop(Findings& f, HostedPlugin& p)
{
    // The reverse of start: processing stops before deactivation.
    expectProcessing(f, p, false);
    expectResult(f, "setActive(false)", p.component->setActive(false), {kResultOk});
}

// Noise in [-0.5, 0.5), the same on every platform.
class Noise {
public:
    double next()
    {
        // A 32-bit linear congruential step that wraps modulo 2^32; from seed 1 the first state is
        // 1015568748.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits over 2^24 lie in [0, 1): the first state shifted is 3967065, about
        // 0.2365, which becomes about -0.2635 after subtracting a half. Each play makes a new
        // Noise, so every call feeds the same samples.
        return static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    }

private:
    std::uint32_t seed = 1;
};

// Feeds `blocks` blocks of noise to every input bus and checks that each is
// answered and every output sample is finite. False after the first fault.
template <class Sample>
bool play(Findings& f, HostedPlugin& p, const std::string& when, int blocks = 4)
{
    // One block serves every iteration; only its input samples are rewritten between calls to
    // process.
    auto block = p.block<Sample>(frames);
    Noise noise;
    for (int b = 0; b < blocks; ++b) {
        // Channels 0 and 1 of each input bus, the stereo layout asked for in arrangeStereo.
        for (int bus = 0; bus < p.inputBuses(); ++bus)
            for (int c = 0; c < 2; ++c)
                for (int32 i = 0; i < frames; ++i)
                    block.in(bus, c)[i] = static_cast<Sample>(noise.next());
        const tresult r = p.processor->process(block.prepare());
        if (r != kResultOk) {
            // Returning at the first failing block keeps one call from adding a finding per block.
            f.push_back(when + ": process answers " + resultName(r));
            return false;
        }
        for (int bus = 0; bus < p.outputBuses(); ++bus)
            for (int c = 0; c < 2; ++c)
                for (int32 i = 0; i < frames; ++i)
                    if (!std::isfinite(block.out(bus, c)[i])) {
                        f.push_back(when + ": output bus " + std::to_string(bus) + " channel " + std::to_string(c) +
                                    " is not finite at frame " + std::to_string(i) + " of block " +
                                    std::to_string(b));
                        return false;
                    }
    }
    return true;
}

bool play(Findings& f, HostedPlugin& p, int32 sampleSize, const std::string& when)
{
    // Any sample size other than kSample64 plays 32-bit floats.
    return sampleSize == kSample64 ? play<double>(f, p, when) : play<float>(f, p, when);
}

std::string describe(double value)
{
    char text[32];
    // %.9g keeps nine significant digits, so 44100.9 shows as "44100.9" and 1e12 as "1e+12".
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string quoted(const std::string& text)
{
    std::string q(1, '"');
    q += text;
    q += '"';
    return q;
}

// Runs a sequence body, turning what it throws into a finding.
template <class Body>
Findings run(Body body)
{
    Findings f;
    try {
        // Findings pushed before a throw stay in f, and the exception's text is added after them.
        body(f);
    } catch (const std::exception& e) {
        f.push_back(e.what());
    }
    return f;
}

std::vector<ParameterInfo> parameters(IEditController* controller)
{
    std::vector<ParameterInfo> list;
    const int32 count = controller->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        // A parameter whose info cannot be read is left out, so positions in the list need not
        // match the controller's indices.
        if (controller->getParameterInfo(i, info) == kResultOk)
            list.push_back(info);
    }
    return list;
}

// An interface of `object` with a reference, or null.
template <class I>
I* ask(FUnknown* object)
{
    void* p = nullptr;
    if (object == nullptr || object->queryInterface(I::iid, &p) != kResultOk)
        return nullptr;
    return static_cast<I*>(p);
}

// A text the same as `b`, also when one shows a zero with a minus sign and
// the other without ("-0.0" and "0.0" name the same value).
bool sameText(const std::string& a, const std::string& b)
{
    // Strips a leading minus only when everything after it is zeros and dots: "-0.00" becomes
    // "0.00", while "-0.5" and "-" stay as they are.
    auto unsignedZero = [](const std::string& s) {
        if (s.size() < 2 || s[0] != '-' || s.find_first_not_of("0.", 1) != std::string::npos)
            return s;
        return s.substr(1);
    };
    // Exact equality is tried first; the stripped comparison only lets a signed zero match an
    // unsigned one.
    return a == b || unsignedZero(a) == unsignedZero(b);
}

} // namespace

Findings loadLikeSdkHosts(const Module& module)
{
    return run([&](Findings& f) {
        HostApplication host;
        RecordingHandler handler;
        HostedPlugin p(module, &host);
        // The expectation is a single object that is both component and controller.
        expect(f, !p.separateController(), "the component does not answer IEditController, though it is the controller");
        // No controller class: getControllerClassId names none and the
        // factory holds the effect's class alone.
        expectResult(f, "getControllerClassId", p.controllerClassResult, {kNotImplemented});
        const int32 classes = module.factory()->countClasses();
        expect(f, classes == 1, "the factory lists " + std::to_string(classes) + " classes, expected the effect's alone");
        const PClassInfo info = module.classInfo();
        expect(f, std::string(info.category) == kVstAudioEffectClass,
               "the factory's class is of category " + quoted(info.category) + ", expected " +
                   quoted(kVstAudioEffectClass));
        // The result HostedPlugin recorded while loading; a single-object plug-in is expected to
        // answer kNotImplemented.
        expectResult(f, "setComponentState", p.componentStateResult, {kNotImplemented});
        // The context is handed over by initialize; exactly one reference is expected while
        // loaded, and none after terminate below.
        expect(f, host.references() == 1,
               "holds " + std::to_string(host.references()) + " references to the host context, expected 1");
        start(f, p, &handler);
        play<float>(f, p, "after loading");
        stop(f, p);
        expectResult(f, "terminate through IPluginBase", p.unload(), {kResultOk});
        expect(f, host.references() == 0,
               "keeps " + std::to_string(host.references()) + " references to the host context after terminate");
        // start gave the handler to the plug-in through setComponentHandler; terminate must give
        // that reference back too.
        expect(f, handler.references() == 0,
               "keeps " + std::to_string(handler.references()) + " references to the component handler after terminate");
    });
}

Findings initializeAgain(const Module& module)
{
    return run([&](Findings& f) {
        // first initialises the instance; second is offered to initialize calls that must be
        // refused, and its count then shows whether one kept it.
        HostApplication first, second;
        RecordingHandler handler;
        {
            HostedPlugin p(module, &first);
            // IPluginBase as every interface of the object hands it out, and
            // the two interfaces that derive from it.
            struct Way {
                const char* name;
                FUnknown* object;
            };
            // Interfaces the object does not offer are left out.
            FUnknown* controller2 = ask<IEditController2>(p.component);
            FUnknown* mapping = ask<IMidiMapping>(p.component);
            FUnknown* requirements = ask<IProcessContextRequirements>(p.component);
            FUnknown* gainReduction = ask<Presonus::IGainReductionInfo>(p.component);
            const Way ways[] = {{"IComponent", p.component},
                                {"IAudioProcessor", p.processor},
                                {"IEditController", p.controller},
                                {"IEditController2", controller2},
                                {"IMidiMapping", mapping},
                                {"IProcessContextRequirements", requirements},
                                {"IGainReductionInfo", gainReduction}};
            for (const Way& way : ways) {
                if (way.object == nullptr)
                    continue;
                IPluginBase* base = ask<IPluginBase>(way.object);
                // Every interface of one object must hand out the same IPluginBase pointer that
                // HostedPlugin holds.
                expect(f, base == p.base,
                       std::string("IPluginBase asked through ") + way.name + " is not the component's");
                if (base != nullptr) {
                    expectResult(f, std::string("a second initialize through IPluginBase from ") + way.name,
                                 base->initialize(&second), {kResultFalse});
                    // Gives back the reference that ask added for this IPluginBase.
                    base->release();
                }
            }
            for (FUnknown* held : {controller2, mapping, requirements, gainReduction})
                if (held != nullptr)
                    held->release();
            expectResult(f, "a second initialize through IComponent", p.component->initialize(&second), {kResultFalse});
            expectResult(f, "a second initialize through IEditController", p.controller->initialize(&second),
                         {kResultFalse});
            // Refused calls must not have added a reference to second.
            expect(f, second.references() == 0, "a refused initialize kept the context it was given");

            expectResult(f, "terminate through IPluginBase", p.base->terminate(), {kResultOk});
            expect(f, first.references() == 0, "terminate keeps the host context");
            // After terminate the same object accepts a new context; second should then hold one
            // reference, dropped again by the second terminate.
            expectResult(f, "initialize after terminate", p.base->initialize(&second), {kResultOk});
            expect(f, second.references() == 1, "initialize after terminate does not keep the new context");
            start(f, p, &handler);
            play<float>(f, p, "initialised again");
            stop(f, p);
            expectResult(f, "the second terminate", p.unload(), {kResultOk});
            expect(f, second.references() == 0, "the second terminate keeps the host context");
        }
        // Fresh instances after one was terminated and released; two alive at once.
        HostedPlugin a(module, &first);
        HostedPlugin b(module, &second);
        RecordingHandler other;
        start(f, a, &handler);
        start(f, b, &other);
        play<float>(f, a, "a fresh instance");
        play<double>(f, b, "a second fresh instance");
        stop(f, a);
        stop(f, b);
        expectResult(f, "terminating a fresh instance", a.unload(), {kResultOk});
        // b must still play after a has been unloaded.
        play<double>(f, b, "the other instance, after the first was unloaded");
        expectResult(f, "terminating the other fresh instance", b.unload(), {kResultOk});
        expect(f, first.references() == 0 && second.references() == 0, "fresh instances keep their host contexts");
    });
}

Findings stateTransitions(const Module& module)
{
    return run([&](Findings& f) {
        HostApplication host;
        RecordingHandler handler;
        {
            HostedPlugin p(module, &host);
            expectResult(f, "setComponentHandler", p.controller->setComponentHandler(&handler), {kResultOk});
            arrangeStereo(f, p);
            // Three full set-up, play and stop cycles on one instance; the second runs at 44100
            // Hz, so the rate changes between cycles.
            for (int cycle = 0; cycle < 3; ++cycle) {
                const std::string when = "cycle " + std::to_string(cycle + 1);
                expectResult(f, when + ": setupProcessing", setup(p, cycle == 1 ? 44100.0 : rate), {kResultOk});
                expectResult(f, when + ": setActive(true)", p.component->setActive(true), {kResultOk});
                expectProcessing(f, p, true);
                play<float>(f, p, when);
                stop(f, p);
            }
            expectResult(f, "terminate", p.unload(), {kResultOk});
        }

        // Out of order: whatever each call answers, nothing breaks and an
        // ordered start afterwards plays.
        HostedPlugin p(module, &host);
        arrangeStereo(f, p);
        expectResult(f, "setupProcessing", setup(p, rate), {kResultOk});
        // Results of these unchecked calls may be anything; only the calls passed to expectResult
        // and the ordered start at the end must succeed.
        p.processor->setProcessing(true); // before activation
        p.processor->setProcessing(false);
        p.component->setActive(false); // never active
        p.component->setActive(true);
        p.component->setActive(true); // twice on
        p.processor->setProcessing(true);
        p.processor->setProcessing(true);
        p.component->setActive(false); // while processing
        p.processor->setProcessing(false);
        p.component->setActive(false); // twice off
        expectResult(f, "initialize while initialised", p.base->initialize(&host), {kResultFalse});
        p.component->setActive(true);
        // terminate is expected to succeed even while the instance is still active.
        expectResult(f, "terminate while active", p.base->terminate(), {kResultOk});
        p.base->terminate(); // twice
        expectResult(f, "initialize after terminating while active", p.base->initialize(&host), {kResultOk});
        p.component->setActive(false);
        start(f, p, &handler);
        play<float>(f, p, "an ordered start after calls out of order");
        stop(f, p);
        expectResult(f, "terminate", p.unload(), {kResultOk});
        expect(f, host.references() == 0, "the host context is not given back");
    });
}

Findings oddSampleRates(const Module& module)
{
    return run([&](Findings& f) {
        struct Rate {
            double rate;
            int32 sampleSize;
        };
        // Rates expected to be accepted, alternating 32- and 64-bit samples, from 1 Hz up to 768
        // kHz and including the fractional 44100.9.
        const Rate accepted[] = {{1.0, kSample32},     {7.5, kSample64},      {11025.0, kSample32},
                                 {22050.0, kSample64}, {44100.9, kSample32},  {88200.0, kSample64},
                                 {176400.0, kSample32}, {352800.0, kSample64}, {768000.0, kSample32}};
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Expected refusals: zero, a rate below 1, a negative rate, NaN and infinities, rates
        // above 768000, and sample sizes that are neither kSample32 nor kSample64.
        const Rate refused[] = {{0.0, kSample32},      {0.5, kSample32},      {-48000.0, kSample32},
                                {nan, kSample32},      {inf, kSample64},      {-inf, kSample32},
                                {768000.5, kSample32}, {1e12, kSample64},     {48000.0, 2},
                                {48000.0, -1}};

        HostApplication host;
        RecordingHandler handler;
        HostedPlugin p(module, &host);
        expectResult(f, "setComponentHandler", p.controller->setComponentHandler(&handler), {kResultOk});
        arrangeStereo(f, p);
        // Sample size of the last accepted set-up; after a refused setupProcessing the plug-in is
        // expected to keep that set-up, so the following play uses this size.
        int32 lastSize = kSample32;
        for (const Rate& r : accepted) {
            const std::string when = describe(r.rate) + " Hz, " + (r.sampleSize == kSample64 ? "64" : "32") + " bits";
            const tresult result = setup(p, r.rate, r.sampleSize);
            expectResult(f, "setupProcessing at " + when, result, {kResultOk});
            // A refused set-up skips activation and playing for that rate; its finding is already
            // recorded.
            if (result != kResultOk)
                continue;
            lastSize = r.sampleSize;
            expectResult(f, "setActive(true) at " + when, p.component->setActive(true), {kResultOk});
            // Unlike in start, setProcessing's result is not checked here.
            p.processor->setProcessing(true);
            play(f, p, r.sampleSize, "at " + when);
            stop(f, p);
        }
        for (const Rate& r : refused) {
            const std::string what =
                "setupProcessing at " + describe(r.rate) + " Hz with sample size " + std::to_string(r.sampleSize);
            // Each refusal is followed by a full activate, play and stop cycle, which checks that
            // the plug-in still works with its earlier set-up.
            expectResult(f, what, setup(p, r.rate, r.sampleSize), {kResultFalse});
            p.component->setActive(true);
            p.processor->setProcessing(true);
            play(f, p, lastSize, "after the refused " + what);
            stop(f, p);
        }
        expectResult(f, "terminate", p.unload(), {kResultOk});
    });
}

Findings busActivation(const Module& module)
{
    return run([&](Findings& f) {
        HostApplication host;
        RecordingHandler handler;
        HostedPlugin p(module, &host);
        const BusDirection directions[] = {kInput, kOutput};
        // Every audio and event bus is switched off and then on in both directions, so all of them
        // are on again before start.
        for (MediaType type : {MediaTypes::kAudio, MediaTypes::kEvent})
            for (TBool state : {false, true})
                for (BusDirection dir : directions)
                    for (int32 i = 0; i < p.component->getBusCount(type, dir); ++i)
                        expectResult(f,
                                     std::string("activateBus(") + (type == kAudio ? "audio" : "event") + ", " +
                                         (dir == kInput ? "input " : "output ") + std::to_string(i) + ", " +
                                         (state ? "on" : "off") + ")",
                                     p.component->activateBus(type, dir, i, state), {kResultOk});
        // Index outputBuses() is one past the last audio output; any answer other than kResultOk
        // passes.
        expect(f, p.component->activateBus(kAudio, kOutput, p.outputBuses(), true) != kResultOk,
               "activateBus accepts an output bus past the last");
        start(f, p, &handler);
        play<float>(f, p, "buses switched off and on again");
        stop(f, p);

        // A host gives a switched-off bus no buffers.
        struct Off {
            BusDirection dir;
            int32 index;
        };
        // The first input bus and the last output bus are switched off in turn; each gets a block
        // without its buffers, then a normal play once it is switched on again.
        const Off offs[] = {{kInput, 0}, {kOutput, p.outputBuses() - 1}};
        for (const Off& off : offs) {
            const std::string which = (off.dir == kInput ? "input bus " : "output bus ") + std::to_string(off.index);
            expectResult(f, "switching off " + which, p.component->activateBus(kAudio, off.dir, off.index, false),
                         {kResultOk});
            p.component->setActive(true);
            p.processor->setProcessing(true);
            auto block = p.block<float>(frames);
            ProcessData& data = block.prepare();
            AudioBusBuffers& bus = off.dir == kInput ? data.inputs[off.index] : data.outputs[off.index];
            // Zero channels and no buffer pointer is how this block presents a switched-off bus;
            // process must still answer kResultOk.
            bus.numChannels = 0;
            bus.channelBuffers32 = nullptr;
            expectResult(f, "process with " + which + " switched off and without buffers", p.processor->process(data),
                         {kResultOk});
            stop(f, p);
            expectResult(f, "switching on " + which, p.component->activateBus(kAudio, off.dir, off.index, true),
                         {kResultOk});
            p.component->setActive(true);
            p.processor->setProcessing(true);
            play<float>(f, p, which + " switched on again");
            stop(f, p);
        }
        expectResult(f, "terminate", p.unload(), {kResultOk});
    });
}

Findings processWithoutBuses(const Module& module)
{
    return run([&](Findings& f) {
        HostApplication host;
        RecordingHandler handler;
        HostedPlugin p(module, &host);
        start(f, p, &handler);
        const std::vector<ParameterInfo> params = parameters(p.controller);
        // One block of frames samples and one of zero, both with no audio buses at all, carrying
        // only parameter changes.
        for (int32 samples : {frames, int32(0)}) {
            const std::string when = "a block of " + std::to_string(samples) + " samples without buses";
            ParameterChanges changes;
            ParamID id = 0;
            double target = 0.0;
            if (!params.empty()) {
                id = params.front().id;
                // The target is always at least 0.25 away from the current value (0.3 gives 0.75,
                // 0.6 gives 0.25), so an applied change is visible.
                target = p.controller->getParamNormalized(id) < 0.5 ? 0.75 : 0.25;
                changes.add(id, target);
            }
            // Zero-initialised, so there are no buses, events or context; only mode, sample size,
            // length and parameter changes are set.
            ProcessData data{};
            data.processMode = kRealtime;
            data.symbolicSampleSize = kSample32;
            data.numSamples = samples;
            data.inputParameterChanges = &changes;
            expectResult(f, when, p.processor->process(data), {kResultOk});
            if (!params.empty()) {
                // The change must reach the controller's normalised value within 1e-5 by the end
                // of this process call.
                const double now = p.controller->getParamNormalized(id);
                expect(f, std::fabs(now - target) < 1e-5,
                       when + " does not apply its change of parameter " + std::to_string(id) + " to " +
                           describe(target) + " (reads " + describe(now) + ")");
            }
            // Any reference to the changes still held after process returns is a finding.
            expect(f, changes.references() == 0, when + " keeps a reference to its parameter changes");
        }
        // A zero-length block that does have the usual buses.
        auto empty = p.block<float>(0);
        expectResult(f, "a block of 0 samples with buses", p.processor->process(empty.prepare()), {kResultOk});
        play<float>(f, p, "after blocks without buses");
        stop(f, p);
        expectResult(f, "terminate", p.unload(), {kResultOk});
    });
}

Findings parameterTexts(const Module& module)
{
    return run([&](Findings& f) {
        HostApplication host;
        HostedPlugin p(module, &host);
        std::vector<double> sweep;
        // 257 evenly spaced values from 0 to 1 in steps of 1/256, then values near the middle and
        // the ends, plus -0.5 and 1.5 outside the normalised range.
        for (int k = 0; k <= 256; ++k)
            sweep.push_back(k / 256.0);
        for (double v : {0.001, 0.1, 1.0 / 3.0, 0.4999, 0.5001, 2.0 / 3.0, 0.999, -0.5, 1.5})
            sweep.push_back(v);
        // At most four distinct faulty texts are reported per parameter; the rest are only
        // counted.
        constexpr std::size_t shownPerParameter = 4;
        for (const ParameterInfo& info : parameters(p.controller)) {
            const std::string name = quoted(narrow(info.title)) + " (id " + std::to_string(info.id) + ")";
            // Each text at fault is named once, at the first value showing it.
            std::set<std::string> atFault;
            auto fault = [&](const std::string& text, const std::string& what) {
                // insert's second member is true only for a new text, so each text is reported
                // once however many values produce it.
                if (atFault.insert(text).second && atFault.size() <= shownPerParameter)
                    f.push_back(name + ": " + what);
            };
            for (double v : sweep) {
                String128 text{};
                const tresult r = p.controller->getParamStringByValue(info.id, v, text);
                // An error result and an empty text both count as no text.
                if (r != kResultOk || text[0] == 0) {
                    fault("", "normalised " + describe(v) + " has no text (" + resultName(r) + ")");
                    continue;
                }
                const std::string shown = narrow(text);
                ParamValue back = -12345.0;
                // The shown text is parsed back to a normalised value, which is then turned into
                // text once more.
                const tresult parsed = p.controller->getParamValueByString(info.id, text, back);
                if (parsed != kResultOk) {
                    fault(shown, "the text " + quoted(shown) + " of normalised " + describe(v) + " is not read back (" +
                          resultName(parsed) + ")");
                    continue;
                }
                String128 again{};
                p.controller->getParamStringByValue(info.id, back, again);
                // Texts are compared rather than values, since several values may share one text;
                // sameText lets "-0.0" match "0.0".
                if (!sameText(shown, narrow(again)))
                    fault(shown, "the text " + quoted(shown) + " of normalised " + describe(v) + " reads back as " +
                                     describe(back) + ", shown as " + quoted(narrow(again)));
            }
            // E.g. six distinct faulty texts give four findings and then "2 more texts at fault".
            if (atFault.size() > shownPerParameter)
                f.push_back(name + ": " + std::to_string(atFault.size() - shownPerParameter) + " more texts at fault");
        }
    });
}

Findings stateByteByByte(const Module& module)
{
    return run([&](Findings& f) {
        HostApplication host;
        HostedPlugin source(module, &host);
        const std::vector<ParameterInfo> params = parameters(source.controller);
        for (std::size_t i = 0; i < params.size(); ++i) {
            // Values inside the range, different for each parameter.
            const double v = std::fmod(0.13 + 0.37 * static_cast<double>(i), 1.0);
            expectResult(f, "setParamNormalized", source.controller->setParamNormalized(params[i].id, v), {kResultOk});
        }
        MemoryStream whole;
        expectResult(f, "getState", source.component->getState(&whole), {kResultOk});
        MemoryStream trickle;
        // With chunk set to 1 the stream accepts a single byte per write, so the saved bytes must
        // not depend on how much one write takes.
        trickle.chunk = 1;
        expectResult(f, "getState into a stream taking one byte per call", source.component->getState(&trickle),
                     {kResultOk});
        expect(f, trickle.bytes == whole.bytes, "a state written one byte per call differs from one written whole");

        // A second instance on the same context loads the state, so nothing can carry over from
        // source except through the bytes.
        HostedPlugin target(module, &host);
        MemoryStream in(whole.bytes);
        in.chunk = 1;
        expectResult(f, "setState from a stream handing out one byte per call", target.component->setState(&in),
                     {kResultOk});
        // The state holds shown values (a switch's is 0 or 1): compare those.
        for (const ParameterInfo& info : params) {
            // The tolerance grows with large values: a saved 20000 allows a difference of 0.02,
            // while 0.5 allows 1e-6.
            const double want = source.controller->normalizedParamToPlain(
                info.id, source.controller->getParamNormalized(info.id));
            const double got =
                target.controller->normalizedParamToPlain(info.id, target.controller->getParamNormalized(info.id));
            expect(f, std::fabs(got - want) <= 1e-6 * std::fmax(1.0, std::fabs(want)),
                   quoted(narrow(info.title)) + " loads as " + describe(got) + ", saved as " + describe(want));
        }
        MemoryStream again;
        // A load followed by a save must reproduce the original bytes exactly.
        target.component->getState(&again);
        expect(f, again.bytes == whole.bytes, "the loaded state is saved back as other bytes");
        RecordingHandler handler;
        start(f, target, &handler);
        play<float>(f, target, "after loading the state");
        stop(f, target);
        expectResult(f, "terminate", target.unload(), {kResultOk});
    });
}

const std::vector<Sequence>& sequences()
{
    // Built once, on the first call, and returned by reference; callers receive the sequences in
    // this order.
    static const std::vector<Sequence> all = {
        {"LoadLikeSdkHosts", &loadLikeSdkHosts},       {"InitializeAgain", &initializeAgain},
        {"StateTransitions", &stateTransitions},       {"OddSampleRates", &oddSampleRates},
        {"BusActivation", &busActivation},             {"ProcessWithoutBuses", &processWithoutBuses},
        {"ParameterTexts", &parameterTexts},           {"StateByteByByte", &stateByteByByte},
    };
    return all;
}

} // namespace vst3host
