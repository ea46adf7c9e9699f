// Built when the VST3 test host is not (the tests are off): no VST3 cases.

#include "bench/plugins/BenchCase.h"

namespace bench {

bool vst3Available() { return false; }

void runVst3Double(benchmark::State& state, const Case&) { state.SkipWithError("no VST3 host in this build"); }

void runVst3Automation(benchmark::State& state, const AutomationCase&)
{
    state.SkipWithError("no VST3 host in this build");
}

} // namespace bench
