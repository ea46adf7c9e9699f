#pragma once
// Sequences of host calls that hosts and the format's validator drive a
// plug-in through, each on fresh instances loaded as HostedPlugin loads them.
// Each returns what it found wrong, one line each (empty: the plug-in passed).
// They check what every host relies on and, where the framework's design
// fixes an answer (the component is its own controller, a second initialize
// is refused, the sample rates it refuses), that answer.
//
//   for (const auto& sequence : vst3host::sequences())
//       for (const std::string& finding : sequence.run(module)) ...

#include <string>
#include <vector>

#include "tests/hosts/vst3/Module.h"

namespace vst3host {

using Findings = std::vector<std::string>;

struct Sequence {
    const char* name;
    Findings (*run)(const Module& module);
};

// Every sequence below, in this order.
const std::vector<Sequence>& sequences();

// Load through IPluginBase, find the controller as the component itself
// (getControllerClassId and setComponentState answer kNotImplemented, the
// factory holds no controller class), play a few blocks, terminate through
// IPluginBase; every host reference comes back.
Findings loadLikeSdkHosts(const Module& module);
// A second initialize is refused through every interface; after terminate the
// same instance initialises again, a fresh instance does too, and two live
// instances are independent.
Findings initializeAgain(const Module& module);
// setActive and setProcessing in order, several times; then out of order
// (processing before activation, twice on, twice off, terminate while active),
// after which an ordered start still plays finite audio.
Findings stateTransitions(const Module& module);
// setupProcessing at odd rates (1 Hz to 768 kHz, 32 and 64 bits) plays finite
// audio at each; rates and sample sizes outside that are refused and the
// previous set-up keeps playing.
Findings oddSampleRates(const Module& module);
// Every bus switched off and on; a block in which a switched-off bus comes
// without buffers is survived.
Findings busActivation(const Module& module);
// A block without buses (with and without samples) is answered and still
// applies its parameter changes; so is a block of 0 samples with buses.
Findings processWithoutBuses(const Module& module);
// For every parameter and a sweep of normalised values: the text of the value
// reads back as a value shown with the same text.
Findings parameterTexts(const Module& module);
// The state saved and loaded through streams that move one byte per call:
// the same bytes as a whole write, and every value restored.
Findings stateByteByByte(const Module& module);

} // namespace vst3host
