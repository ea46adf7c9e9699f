#include <gtest/gtest.h>

#include "kiv/EffectTraits.h"
#include "tests/testeffect/TestEffect.h"

// The adapter tests rely on these effects meeting the contract.
static_assert(kiv::Effect<TestEffect::Plugin>);
static_assert(kiv::Effect<TestEffect::MeteredPlugin> && kiv::OffersGainReduction<TestEffect::MeteredPlugin>);
static_assert(!kiv::OffersGainReduction<TestEffect::Plugin>);
static_assert(kiv::Effect<TestEffect::MultiBusPlugin> && kiv::outputBusCount<TestEffect::MultiBusPlugin> == 3);
static_assert(kiv::inputBusNames<TestEffect::Plugin>()[0][5] == 'I');
