// CLAP entry of the test plug-in library kivMultiBus (one input, three outputs).
#include "kiv/clap/Entry.h"
#include "tests/testeffect/TestEffect.h"

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<TestEffect::MultiBusPlugin, TestEffect::multiBusInfo>();
