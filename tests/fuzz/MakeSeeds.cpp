// Writes the seed corpus of the state fuzzer: for every deliverable and both
// standards, its state at defaults and with every parameter moved, whole and
// in small pieces, as files in the first folder given; and the same states
// for the chunk reader's fuzzer, in the second. Both folders are made anew, so
// what an earlier run added to a corpus goes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzInput.h"
#include "tests/hosts/clap/ClapHost.h"
#include "tests/support/Bundles.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <state corpus folder> <chunk corpus folder>\n", argv[0]);
        return 2;
    }
    for (const char* folder : {argv[1], argv[2]}) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    const std::vector<std::string> plugins = kivtest::builtDeliverables();
    int written = 0;
    for (std::size_t index = 0; index < plugins.size(); ++index) {
        kivtest::ClapHost host;
        if (!host.load(kivtest::clapPath(plugins[index])) || !host.create()) {
            std::fprintf(stderr, "cannot load %s\n", plugins[index].c_str());
            return 1;
        }
        std::vector<std::vector<std::uint8_t>> states{*host.saveState()};
        // Every parameter three quarters up its stored range.
        kivtest::EventList events;
        for (std::uint32_t i = 0; i < host.paramCount(); ++i) {
            const clap_param_info info = *host.paramInfo(i);
            events.paramValue(info.id, info.min_value + 0.75 * (info.max_value - info.min_value));
        }
        host.flush(events);
        states.push_back(*host.saveState());

        for (std::size_t s = 0; s < states.size(); ++s) {
            std::vector<std::uint8_t> chunkSeed{0, 0, 1};
            chunkSeed.insert(chunkSeed.end(), states[s].begin(), states[s].end());
            std::ofstream(std::string(argv[2]) + "/" + plugins[index] + "-" + std::to_string(s), std::ios::binary)
                .write(reinterpret_cast<const char*>(chunkSeed.data()), static_cast<std::streamsize>(chunkSeed.size()));
            for (const std::uint8_t flags : {0, 1})
                for (const std::uint8_t perCall : {0, 3}) {
                    kivfuzz::Header h;
                    h.plugin = static_cast<std::uint8_t>(index);
                    h.flags = flags;
                    h.perCall = perCall;
                    const auto bytes = kivfuzz::encode(h, states[s]);
                    const std::string path = std::string(argv[1]) + "/" + plugins[index] + "-" + std::to_string(s) +
                        "-" + std::to_string(flags) + "-" + std::to_string(perCall);
                    std::ofstream(path, std::ios::binary)
                        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                    ++written;
                }
        }
    }
    std::printf("%d seeds for %zu deliverables\n", written, plugins.size());
    return written > 0 ? 0 : 1;
}
