#pragma once
// How to add a deliverable to the shared suites
//
// Two suites hold every deliverable to the same checks:
//   - deliverable_tests: the built library through the CLAP test host and the
//     VST3 test host with 32- and 64-bit samples (identity, ports and buses,
//     every output frame written, parameter table and texts, state bytes equal
//     to the effect class's chunk and cross-format loading, latency, and
//     output equal to the effect class driven directly, at defaults, at the
//     heavy setting and at the row's further settings);
//   - effect_contract_tests: the effect class itself (block splits, empty
//     blocks, in-place buffers, construction over junk memory, no allocation
//     while processing at several rates, parameter ids unique and as the row
//     lists them).
//
// A new effect adds
//   1. its row: rows/<twName>.h, a copy of another row file specialising
//      rowOf<YourEffect::Plugin>() with
//        name        the deliverable's name (its library is <name>.clap / .vst3)
//        clapId      the CLAP id of its PluginInfo
//        number      the plug-in number of its PluginInfo (the state chunk id)
//        parameters  one line per parameter in the effect's listing order: id,
//                    name, unit, kind (kiv::Continuous, Stepped or List),
//                    automatable, stored min, max and initial value, and for a
//                    list its entry names by index
//        shown       a few (id, stored value, expected text without unit)
//        parsed      a few (id, typed text, expected stored value)
//        settings    optional: further settings, each (id, typed text) pairs,
//                    that block splits and host output are checked at
//   2. its heavy setting, (id, typed text) pairs in
//      tools/heavy/HeavySettings.cpp (the benchmarks measure the same one);
//   3. its effect class in the Effects list below, and the row file's include.
// Nothing else (the suites link every effect library and wait for every
// plug-in of the build): the DSP figures come from the effect class itself,
// driven over the same input.
//
// The effect's own folder then keeps its DSP and acoustic tests (see the
// README's layout section for the whole list).

#include <gtest/gtest.h>

#include "tests/deliverables/Row.h"
#include "tests/deliverables/rows/twBandcleave.h"
#include "tests/deliverables/rows/twChorus.h"
#include "tests/deliverables/rows/twClipper.h"
#include "tests/deliverables/rows/twComp.h"
#include "tests/deliverables/rows/twCrusher.h"
#include "tests/deliverables/rows/twDelay.h"
#include "tests/deliverables/rows/twErosion.h"
#include "tests/deliverables/rows/twPitch.h"
#include "tests/deliverables/rows/twReverb.h"
#include "tests/deliverables/rows/twStaticut.h"
#include "tests/deliverables/rows/twStereokit.h"
#include "tests/deliverables/rows/twTwinsweep.h"

namespace kivtest {

template <class... T>
struct EffectList {
    using Types = ::testing::Types<T...>;
    static std::vector<Entry> entries() { return {entryOf<T>()...}; }
};

// One effect a line, so that adding one is one line.
using Effects = EffectList<
    ModFilter::Plugin,
    Reverb::Plugin,
    Chorus::Plugin,
    Bandcleave::Plugin,
    Comp::Plugin,
    Clipper::Plugin,
    Staticut::Plugin,
    Delay::Plugin,
    Erosion::Plugin,
    Stereokit::Plugin,
    Crusher::Plugin,
    Pitch::Plugin>;

} // namespace kivtest
