// The connection point and its text messages, reached through a direct
// reference (queryInterface never hands it out).
#include <gtest/gtest.h>

#include <string>

#include "kiv/vst3/Plugin.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/vst3/SpyEffect.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Records the text of each receiveText call and counts the calls, so a test can check both the
// converted string and whether a refused message reached the effect.
class TextPlugin : public kiv::vst3::Plugin<Spy::Plugin> {
public:
    TextPlugin() : Plugin(Spy::info.id) {}
    tresult receiveText(const char* text) override
    {
        received = text;
        ++calls;
        return kResultOk;
    }
    std::string received;
    int calls = 0;
};

// Host-side connection point that accepts every call and remembers which point last disconnected
// from it, so a test can tell that terminate disconnected the plug-in.
class Peer : public vst3host::HostObject<IConnectionPoint> {
public:
    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(IConnectionPoint* other) override
    {
        disconnectedFrom = other;
        return kResultOk;
    }
    tresult PLUGIN_API notify(IMessage*) override { return kResultOk; }
    IConnectionPoint* disconnectedFrom = nullptr;
};

TEST(Connection, PassesTextMessagesOnAsUtf8)
{
    auto* plugin = new TextPlugin;
    // A 255-character text must come through whole, with nothing cut off.
    const std::u16string text255(255, u'x');
    vst3host::Message full("TextMessage", "Text", text255);
    EXPECT_EQ(plugin->notify(&full), kResultOk);
    EXPECT_EQ(plugin->received, std::string(255, 'x'));

    vst3host::Message unicode("TextMessage", "Text", u"\u00e9\u20ac\U0001f600!");
    EXPECT_EQ(plugin->notify(&unicode), kResultOk);
    EXPECT_EQ(plugin->received, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80!");

    // A host that fills the whole buffer without a terminator: 255 characters arrive.
    vst3host::Message unterminated("TextMessage", "Text", u"abc");
    unterminated.attributes.unterminated = true;
    EXPECT_EQ(plugin->notify(&unterminated), kResultOk);
    EXPECT_EQ(plugin->received.size(), 255u);

    // Snapshot of the delivery count: none of the three refused messages below may reach
    // receiveText.
    const int calls = plugin->calls;
    vst3host::Message otherId("OtherMessage", "Text", u"abc");
    vst3host::Message noText("TextMessage", "Name", u"abc");
    EXPECT_EQ(plugin->notify(&otherId), kResultFalse);
    EXPECT_EQ(plugin->notify(&noText), kResultFalse);
    // A null message is an argument error, which is reported apart from a message that is not a
    // text message.
    EXPECT_EQ(plugin->notify(nullptr), kInvalidArgument);
    EXPECT_EQ(plugin->calls, calls);
    // The plug-in starts with the single reference from new, so this release must destroy it.
    EXPECT_EQ(plugin->release(), 0u);
}

TEST(Connection, HoldsOnePeerUntilDisconnectOrTerminate)
{
    auto* plugin = new TextPlugin;
    Peer peer, other;
    EXPECT_EQ(plugin->connect(nullptr), kInvalidArgument);
    // Connecting takes one reference on the peer, and disconnecting gives it back.
    EXPECT_EQ(plugin->connect(&peer), kResultOk);
    EXPECT_EQ(peer.references(), 1);
    // Only one peer is held: a second connect is refused, and disconnecting a point that is not
    // held fails without touching the held one.
    EXPECT_EQ(plugin->connect(&other), kResultFalse);
    EXPECT_EQ(plugin->disconnect(&other), kResultFalse);
    EXPECT_EQ(plugin->disconnect(&peer), kResultOk);
    EXPECT_EQ(peer.references(), 0);
    EXPECT_EQ(plugin->disconnect(&peer), kResultFalse);

    EXPECT_EQ(plugin->connect(&peer), kResultOk);
    // terminate disconnects the held peer itself, passes the plug-in as the other point and drops
    // its reference.
    EXPECT_EQ(plugin->terminate(), kResultOk);
    EXPECT_EQ(peer.disconnectedFrom, static_cast<IConnectionPoint*>(plugin));
    EXPECT_EQ(peer.references(), 0);
    EXPECT_EQ(plugin->release(), 0u);
}

} // namespace
