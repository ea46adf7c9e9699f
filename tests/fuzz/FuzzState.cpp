// Every deliverable's state load through both adapters, as the built libraries
// are loaded by a host. The stream hands out bytes in fuzz-chosen pieces and
// fails after a fuzz-chosen count (tests/fuzz/FuzzInput.h). Whatever comes:
// nothing crashes or leaks, a refused load leaves the saved state byte for
// byte as it was, and an accepted one saves a state that loads back to the
// same bytes. One instance per deliverable and standard lives for the run.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzInput.h"
#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Target {
    std::unique_ptr<kivtest::ClapHost> clap;
    std::unique_ptr<vst3host::Module> module;
    std::unique_ptr<vst3host::Instance> vst3;
};

std::vector<Target>& targets()
{
    static std::vector<Target> all;
    return all;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

Bytes saveClap(kivtest::ClapHost& host)
{
    const auto bytes = host.saveState();
    check(bytes.has_value());
    return *bytes;
}

Bytes saveVst3(vst3host::Instance& instance)
{
    const auto bytes = instance.saveState();
    check(bytes.has_value());
    return *bytes;
}

void loadClap(kivtest::ClapHost& host, const kivfuzz::Header& h, const Bytes& state)
{
    const Bytes before = saveClap(host);
    kivtest::StreamMode mode;
    if (h.perCall != 0)
        mode.perCall = h.perCall;
    if (h.failAfter != 0xffff)
        mode.limit = h.failAfter;
    mode.failure = (h.flags & 2) != 0 ? 0 : -1;
    if (!host.loadState(state, mode)) {
        check(saveClap(host) == before);
        return;
    }
    check(host.processBlock(16).status == CLAP_PROCESS_CONTINUE);
    const Bytes saved = saveClap(host);
    check(host.loadState(saved));
    check(saveClap(host) == saved);
}

void loadVst3(vst3host::Instance& instance, const kivfuzz::Header& h, const Bytes& state)
{
    const Bytes before = saveVst3(instance);
    vst3host::MemoryStream stream(state);
    if (h.perCall != 0)
        stream.chunk = h.perCall;
    if (h.failAfter != 0xffff)
        stream.failAfter = h.failAfter;
    stream.zeroSuccess = (h.flags & 2) != 0;
    const bool loaded = instance.component->setState(&stream) == Steinberg::kResultOk;
    check(stream.references() == 0); // every reference the plug-in took is given back
    if (!loaded) {
        check(saveVst3(instance) == before);
        return;
    }
    auto block = instance.block<float>(16);
    check(instance.process(block) == Steinberg::kResultOk);
    const Bytes saved = saveVst3(instance);
    check(instance.loadState(saved) == Steinberg::kResultOk);
    check(saveVst3(instance) == saved);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Libraries are loaded before fuzzing starts, so their coverage counts.
    for (const std::string& name : kivtest::builtDeliverables()) {
        Target t;
        t.clap = std::make_unique<kivtest::ClapHost>();
        check(t.clap->load(kivtest::clapPath(name)) && t.clap->create() && t.clap->activate(48000.0));
        t.module = std::make_unique<vst3host::Module>(kivtest::vst3Path(name));
        t.vst3 = t.module->createInstance();
        t.vst3->prepare();
        targets().push_back(std::move(t));
    }
    check(!targets().empty());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kivfuzz::headerSize)
        return 0;
    kivfuzz::Header h;
    h.plugin = data[0];
    h.flags = data[1];
    h.perCall = data[2];
    h.failAfter = static_cast<std::uint16_t>(data[3] | (data[4] << 8));
    const Bytes state(data + kivfuzz::headerSize, data + size);
    Target& t = targets()[h.plugin % targets().size()];
    if ((h.flags & 1) == 0)
        loadClap(*t.clap, h, state);
    else
        loadVst3(*t.vst3, h, state);
    return 0;
}
