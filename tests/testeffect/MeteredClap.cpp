// CLAP entry of the test plug-in library kivMetered (offers gain reduction).
#include "kiv/clap/Entry.h"
#include "tests/testeffect/TestEffect.h"

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<TestEffect::MeteredPlugin, TestEffect::meteredInfo>();
