/*
 * Splits the build's comma-separated KIV_FUZZ_PLUGINS list and keeps, in list order, only the
 * names that begin with "tw".
 */
#include <sstream>

#include "tests/fuzz/FuzzInput.h"

namespace kivfuzz {

std::vector<std::string> deliverables()
{
    std::vector<std::string> names;
    std::stringstream in(KIV_FUZZ_PLUGINS);
    for (std::string name; std::getline(in, name, ',');)
        if (name.rfind("tw", 0) == 0)
            names.push_back(name);
    return names;
}

} // namespace kivfuzz
