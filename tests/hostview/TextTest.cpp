// Every text a deliverable shows reads back to what it showed, through CLAP
// and through VST3 (tests/hostview/TextProbes.h says how it is probed).

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/hostview/Players.h"
#include "tests/hostview/TextProbes.h"
#include "tests/support/Bundles.h"

namespace hostview {
namespace {

// Each test loads the deliverable named by the parameter through CLAP and VST3 and probes every
// shown text once in SetUp, so the two tests judge the same probes, one list each.
class Texts : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        // A failed load, create or initialise throws, which fails the test before its body runs
        // and before any probing.
        if (!clap.load(kivtest::clapPath(GetParam())) || !clap.create())
            throw std::runtime_error("cannot create " + GetParam() + " through CLAP");
        vst3 = module.createInstance();
        if (vst3->initialize() != Steinberg::kResultOk)
            throw std::runtime_error("cannot initialise " + GetParam() + " through VST3");
        // Both instances go in together because the CLAP probes take their units from the VST3
        // parameter information.
        probes = textProbes(clap, *vst3);
    }

    static void expectReadBack(const std::vector<TextProbe>& probes)
    {
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(probes.empty());
        for (const TextProbe& p : probes)
            EXPECT_EQ(p.fault, "") << p.parameter << " at " << p.value << ": '" << p.typed << "' (shown '" << p.shown
                                   << "')";
    }

    kivtest::ClapHost clap;
    // GetParam() already works during construction, so the VST3 module is opened here, and SetUp
    // makes the instance from it.
    vst3host::Module module{kivtest::vst3Path(GetParam())};
    std::unique_ptr<vst3host::Instance> vst3;
    TextProbes probes;
};

TEST_P(Texts, EveryShownTextReadsBackThroughClap) { expectReadBack(probes.clap); }

TEST_P(Texts, EveryShownTextReadsBackThroughVst3) { expectReadBack(probes.vst3); }

INSTANTIATE_TEST_SUITE_P(Deliverables, Texts, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace hostview
