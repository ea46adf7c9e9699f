#include "tests/fuzz/FuzzInput.h"
#include "tests/support/Bundles.h"

namespace kivfuzz {

std::vector<std::string> deliverables() { return kivtest::builtDeliverables(); }

} // namespace kivfuzz
