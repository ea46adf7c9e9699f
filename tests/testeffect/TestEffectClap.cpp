// CLAP entry of the test plug-in library kivTestEffect.
#include "kiv/clap/Entry.h"
#include "tests/testeffect/TestEffect.h"

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<TestEffect::Plugin, TestEffect::info>();
