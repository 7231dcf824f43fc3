/*
 * Checks how the plug-in module starts and what its record holds before any audio runs. The first
 * three tests go through hostlib::PluginHost, which loads the module and calls its entry; the last
 * opens the library by hand and calls the entry under its three exported names. Each test makes
 * its own host or library object, so no state passes between them.
 */
#include <gtest/gtest.h>

#include "HostSupport.h"
#include "platform/DynamicLibrary.h"

using host_support::modulePath;

namespace
{

TEST(Entry, RefusesAHostThatIsNotVst2)
{
    hostlib::PluginHost host;
    host.setHostVersion(0);
    // Loading must still succeed: the refusal is expected one step later, from instantiate(), and
    // must leave no effect record behind.
    ASSERT_TRUE(host.load(modulePath())) << host.error();
    EXPECT_FALSE(host.instantiate());
    EXPECT_EQ(host.effect(), nullptr);
}

TEST(Entry, RecordCarriesTheNumbersAndFlags)
{
    hostlib::PluginHost host;
    ASSERT_TRUE(host.start(modulePath())) << host.error();
    EXPECT_EQ(host.entryName(), "VSTPluginMain");
    AEffect* e = host.effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numInputs, 6);
    EXPECT_EQ(e->numOutputs, 6);
    EXPECT_EQ(e->numPrograms, 10);
    EXPECT_EQ(e->numParams, 6);
    EXPECT_EQ(e->uniqueID, fourCharCode('Z', 'V', 'X', 'Q'));
    EXPECT_NE(e->flags & effFlagsHasEditor, 0);
    EXPECT_NE(e->flags & effFlagsCanReplacing, 0);
    EXPECT_NE(e->flags & effFlagsProgramChunks, 0);
    EXPECT_EQ(e->flags & effFlagsCanDoubleReplacing, 0);
    EXPECT_EQ(e->flags & effFlagsIsSynth, 0);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_EQ(e->version, 1);
    EXPECT_NE(e->processReplacing, nullptr);
    // Expected to be set although effFlagsCanDoubleReplacing is off above, so the flag cannot be
    // derived from the pointer.
    EXPECT_NE(e->processDoubleReplacing, nullptr);
}

// Hosts read the latency once, at any of these points; it never changes, so no
// audioMasterIOChanged is ever needed.
TEST(Entry, LatencyIsThereFromTheStart)
{
    hostlib::PluginHost host;
    ASSERT_TRUE(host.start(modulePath())) << host.error();
    AEffect* e = host.effect();
    EXPECT_EQ(e->initialDelay, 1024) << "after the entry point";
    host.open();
    EXPECT_EQ(e->initialDelay, 1024) << "after effOpen";
    host.setSampleRate(96000.0f);
    EXPECT_EQ(e->initialDelay, 1024) << "after effSetSampleRate";
    host.setBlockSize(64);
    host.resume();
    EXPECT_EQ(e->initialDelay, 1024) << "after the first build";
    host.setSampleRate(22050.0f);
    host.resume();
    EXPECT_EQ(e->initialDelay, 1024) << "after a rebuild";
}

// Answers the version query and gives 0 for everything else, so the plug-in has to start and close
// without further help from its host.
intptr_t VST_CALLBACK plainHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// Every entry name leads to the same function; effClose answers 1 and frees the
// plug-in (the sanitizer build sees a leak or a double free otherwise).
TEST(Entry, AllThreeNamesStartThePlugInAndCloseAnswersOne)
{
    platform::DynamicLibrary module;
    ASSERT_TRUE(module.open(modulePath())) << module.lastError();
    void* first = module.symbol("VSTPluginMain");
    ASSERT_NE(first, nullptr);
    for (const char* name : {"VSTPluginMain", "MAIN", "main"})
    {
        void* address = module.symbol(name);
        EXPECT_EQ(address, first) << name;
        auto entry = reinterpret_cast<VstPluginMainProc>(address);
        AEffect* e = entry(&plainHost);
        ASSERT_NE(e, nullptr) << name;
        // effClose frees the record, so e must not be touched after this call; the next round
        // makes a new instance.
        EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f), 1);
    }
}

} // namespace
