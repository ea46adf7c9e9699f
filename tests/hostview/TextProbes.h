#pragma once
// Every text a plug-in shows reads back to what it showed, as a host that lets
// a user edit the shown text relies on: each parameter is shown at the ends of
// its range, at its default and at values between, and each text is typed
// back through the same standard. Words (list entries, "<off>") are typed
// back also as a user may type them: in other case, with spaces around, with
// or without the unit, without angle brackets.
//
// Shared by the host-view tests and the Windows plug-in check, which runs it
// on the Windows libraries under Wine.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivtest {
class ClapHost;
}
namespace vst3host {
class Instance;
}

namespace hostview {

// One shown text typed back.
struct TextProbe {
    std::string parameter;       // its name
    double value;                // the host value shown (CLAP: stored; VST3: normalised)
    std::string shown;           // the text the plug-in showed for it
    std::string typed;           // the text typed back: `shown` or a retyped word
    std::optional<double> back;  // the host value read, nothing when refused
    std::string fault;           // what is wrong, empty when it reads back
};

struct TextProbes {
    std::vector<TextProbe> clap;
    std::vector<TextProbe> vst3;
};

// A probe reads back when the text is accepted and the plug-in shows the value
// read as the same text (a number to the precision it is shown with). At the
// ends of the range the value read must be the end itself, and every retyped
// form of a text (a word retyped, a number with or without its unit) must
// read as the text itself does. `clap` and `vst3` are instances of the same
// library; the units come from the VST3 parameter information, as CLAP carries
// them only inside its texts.
TextProbes textProbes(const kivtest::ClapHost& clap, const vst3host::Instance& vst3);

} // namespace hostview
