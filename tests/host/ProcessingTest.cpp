#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "HostSupport.h"

using host_support::Audio;
using host_support::PluginTest;

namespace
{

constexpr int32_t kLatency = 1024;

// Heights run from 0.125 to 0.75. They differ, so swapped channels show, and float holds them
// exactly, so the tests can compare without a tolerance.
float amplitude(size_t channel)
{
    return 0.125f * static_cast<float>(channel + 1);
}

// Streams an impulse per channel (different heights) through host blocks of
// `block` frames and answers the whole output stream; total is a whole number of
// blocks.
std::vector<std::vector<float>> impulseResponse(hostlib::PluginHost& host, int32_t block, bool inPlace,
                                                int32_t total, float outputFill = 0.0f)
{
    std::vector<std::vector<float>> result(6, std::vector<float>(static_cast<size_t>(total), 0.0f));
    Audio audio(block, inPlace, outputFill);
    for (int32_t start = 0; start < total; start += block)
    {
        for (size_t c = 0; c < 6; ++c)
        {
            // Cleared for each block: in place, the previous output has overwritten the input and
            // would be fed back in.
            std::fill(audio.in[c].begin(), audio.in[c].end(), 0.0f);
            if (start == 0)
                audio.in[c][0] = amplitude(c);
            if (!inPlace)
                std::fill(audio.out[c].begin(), audio.out[c].end(), outputFill);
        }
        host.process(audio.inPtr, audio.outPtr, block);
        for (size_t c = 0; c < 6; ++c)
            std::copy(audio.outPtr[c], audio.outPtr[c] + block, result[c].begin() + start);
    }
    return result;
}

// Wet 0 passes the input through unchanged: only the latency is left.
void dryOnly(hostlib::PluginHost& host)
{
    host.setParameter(3, 0.0f);
}

TEST_F(PluginTest, BlocksBeforeResumeLeaveOutputsUntouched)
{
    Audio audio(512, false, 0.75f);
    audio.in[0][0] = 1.0f;
    // The fixture has started the plug-in but not resumed it, so even the impulse in channel 0
    // must leave no trace.
    host.process(audio.inPtr, audio.outPtr, 512);
    for (const auto& channel : audio.out)
        for (float v : channel)
            ASSERT_EQ(v, 0.75f);
}

struct LatencyCase
{
    int32_t block;
    bool inPlace;
};

class Latency : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P(Latency, ImpulseComesOutExactly1024SamplesLater)
{
    const LatencyCase c = GetParam();
    hostlib::PluginHost host;
    ASSERT_TRUE(host.start(host_support::modulePath())) << host.error();
    host.setSampleRate(44100.0f);
    host.setBlockSize(c.block);
    dryOnly(host);
    host.resume();
    // Enough blocks to cover twice the latency, rounded up, and at least two. Blocks of 100 give
    // 2147 / 100 = 21, or 2100 samples; blocks of 4096 give 1, raised to 2.
    int32_t blocks = std::max((2 * kLatency + c.block - 1) / c.block, 2);
    int32_t total = blocks * c.block;
    auto out = impulseResponse(host, c.block, c.inPlace, total);
    for (size_t ch = 0; ch < 6; ++ch)
        for (int32_t i = 0; i < total; ++i)
            ASSERT_EQ(out[ch][static_cast<size_t>(i)], i == kLatency ? amplitude(ch) : 0.0f)
                << "channel " << ch << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P(HostBlocks, Latency,
                         ::testing::Values(LatencyCase{1, false}, LatencyCase{100, false},
                                           LatencyCase{512, false}, LatencyCase{1024, false},
                                           LatencyCase{4096, false}, LatencyCase{100, true},
                                           LatencyCase{1024, true}, LatencyCase{4096, true}));

TEST_F(PluginTest, LongerBlockThanAnnouncedIsProcessedInPieces)
{
    host.setBlockSize(512);
    dryOnly(host);
    host.resume();
    auto out = impulseResponse(host, 2048, false, 2048);
    for (size_t ch = 0; ch < 6; ++ch)
    {
        EXPECT_EQ(out[ch][kLatency], amplitude(ch));
        EXPECT_EQ(std::count(out[ch].begin(), out[ch].end(), 0.0f), 2047);
    }
    EXPECT_EQ(host.effect()->initialDelay, kLatency);
}

// Noise of channel c at stream position t, the same however the stream is cut.
float noiseAt(size_t c, uint32_t t)
{
    uint32_t h = (t + 1u) * 2654435761u ^ static_cast<uint32_t>(c + 1) * 40503u;
    h ^= h >> 13;
    h *= 2246822519u;
    return static_cast<float>(h >> 8) / 16777216.0f - 0.5f;
}

// The stream of every channel through a module with `announced` as its block
// size, cut into the given blocks.
std::vector<std::vector<float>> noiseThrough(int32_t announced, const std::vector<int32_t>& blocks,
                                             bool inPlace)
{
    hostlib::PluginHost host;
    EXPECT_TRUE(host.start(host_support::modulePath())) << host.error();
    host.setSampleRate(48000.0f);
    host.setBlockSize(announced);
    host.resume();
    std::vector<std::vector<float>> result(6);
    uint32_t position = 0;
    for (int32_t frames : blocks)
    {
        Audio audio(frames, inPlace, 0.0f);
        for (size_t c = 0; c < 6; ++c)
            for (int32_t i = 0; i < frames; ++i)
                audio.in[c][static_cast<size_t>(i)] = noiseAt(c, position + static_cast<uint32_t>(i));
        host.process(audio.inPtr, audio.outPtr, frames);
        for (size_t c = 0; c < 6; ++c)
            result[c].insert(result[c].end(), audio.outPtr[c], audio.outPtr[c] + frames);
        position += static_cast<uint32_t>(frames);
    }
    return result;
}

// One block longer than announced mid-stream, flanged and with feedback: the
// output is that of the same stream in announced-size blocks, sample for sample
// (no silence, no lost input, no step), in separate and in shared buffers.
TEST(LongBlocks, MidStreamEqualsTheSameStreamInAnnouncedBlocks)
{
    struct Case
    {
        int32_t announced;
        std::vector<int32_t> blocks;
    };
    const Case cases[] = {
        {512, {512, 512, 512, 2048, 512, 4096, 512}},
        {256, {256, 20000, 256, 256}},
        {1024, {1024, 1025, 1023, 8192, 1024}},
    };
    for (const Case& c : cases)
        for (bool inPlace : {false, true})
        {
            int32_t total = 0;
            for (int32_t frames : c.blocks)
                total += frames;
            std::vector<int32_t> announcedBlocks(static_cast<size_t>(total / c.announced), c.announced);
            if (total % c.announced)
                announcedBlocks.push_back(total % c.announced);
            auto withLong = noiseThrough(c.announced, c.blocks, inPlace);
            auto reference = noiseThrough(c.announced, announcedBlocks, inPlace);
            for (size_t ch = 0; ch < 6; ++ch)
            {
                ASSERT_EQ(withLong[ch].size(), reference[ch].size());
                EXPECT_TRUE(withLong[ch] == reference[ch])
                    << "announced " << c.announced << (inPlace ? ", in place" : "") << ", channel " << ch;
            }
            EXPECT_GT(*std::max_element(withLong[0].begin() + 2 * kLatency, withLong[0].end()), 0.05f);
        }
}

struct LayoutCase
{
    int32_t speakers; // -1: no arrangement sent
    // Number of leading channels that are processed. Eight speakers still give six, the plug-in's
    // channel count.
    size_t processed;
};

class Layout : public ::testing::TestWithParam<LayoutCase>
{
};

// Channels the algorithm was built for get the delayed impulse; the others keep
// what the host put into them.
TEST_P(Layout, ChannelCountFollowsTheSpeakerArrangement)
{
    const LayoutCase c = GetParam();
    hostlib::PluginHost host;
    ASSERT_TRUE(host.start(host_support::modulePath())) << host.error();
    if (c.speakers >= 0)
    {
        std::vector<hostlib::Speaker> speakers = hostlib::surround51Speakers();
        // Shortens the six-speaker list or pads it with neutral entries to reach the wanted count.
        speakers.resize(static_cast<size_t>(c.speakers), hostlib::Speaker{0.0f});
        EXPECT_EQ(host.setSpeakerArrangement(speakers), 1);
    }
    dryOnly(host);
    host.resume();
    // Well above the highest impulse of 0.75, so it cannot be mistaken for processed output.
    const float untouched = 7.0f;
    auto out = impulseResponse(host, 1024, false, 2048, untouched);
    for (size_t ch = 0; ch < 6; ++ch)
    {
        if (ch < c.processed)
        {
            EXPECT_EQ(out[ch][kLatency], amplitude(ch)) << "channel " << ch;
            // Shows that the channel was written from the first sample, with silence replacing the
            // fill value.
            EXPECT_EQ(out[ch][0], 0.0f) << "channel " << ch;
        }
        else
        {
            EXPECT_EQ(std::count(out[ch].begin(), out[ch].end(), untouched), 2048) << "channel " << ch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Speakers, Layout,
                         ::testing::Values(LayoutCase{-1, 6}, LayoutCase{2, 2}, LayoutCase{8, 6},
                                           LayoutCase{1, 1}));

TEST_F(PluginTest, BypassAndPrecisionAreDeclinedAndProcessingGoesOn)
{
    dryOnly(host);
    host.resume();
    EXPECT_EQ(host.dispatch(effSetBypass, 0, 1), 0);
    EXPECT_EQ(host.dispatch(effSetProcessPrecision, 0, 1), 0);
    auto out = impulseResponse(host, 256, false, 2048);
    // The declined requests leave the output as it was: the impulse still arrives delayed.
    EXPECT_EQ(out[0][kLatency], amplitude(0));
    EXPECT_EQ(host.dispatch(effSetBypass, 0, 0), 0);
    EXPECT_EQ(host.dispatch(effSetProcessPrecision, 0, 0), 0);
}

// Rebuilds from a host thread (rate, block size, layout, power) while the audio
// thread keeps processing, with an occasional long block that rebuilds on the
// audio thread itself. No block may enter a destroyed algorithm and no rebuild may
// hang; the sanitizer build checks the memory side.
TEST_F(PluginTest, RebuildsFromAnotherThreadWhileProcessing)
{
    host.setBlockSize(256);
    host.resume();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // Needs no atomic: only the audio thread touches it until join, and the main thread reads it
    // afterwards.
    bool finite = true;
    std::thread audio(
        [&]
        {
            Audio small(256, false);
            // 2048 frames exceed the announced 256, which is what forces the rebuild on this
            // thread.
            Audio large(2048, true);
            small.in[0][0] = 1.0f;
            while (!stop.load())
            {
                int n = blocks.fetch_add(1);
                if (n % 16 == 15)
                    host.process(large.inPtr, large.outPtr, 2048);
                else
                    host.process(small.inPtr, small.outPtr, 256);
                for (float v : small.out[0])
                    finite = finite && std::isfinite(v);
            }
        });
    // The periods differ, so the changes meet in many combinations: the rate alternates each
    // round, the layout changes every tenth and power goes off every seventh. resume runs each
    // round, so processing is never left off for long.
    for (int i = 0; i < 120; ++i)
    {
        host.setSampleRate(i % 2 ? 48000.0f : 44100.0f);
        if (i % 10 == 0)
            host.setSpeakerArrangement(i % 20 ? hostlib::stereoSpeakers() : hostlib::surround51Speakers());
        if (i % 7 == 0)
            host.suspend();
        host.resume();
        host.setParameter(i % 6, static_cast<float>(i % 11) / 10.0f);
    }
    // The loop above may end before the audio thread has done much, so stopping waits for at least
    // 200 started blocks.
    while (blocks.load() < 200)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_TRUE(finite);
    EXPECT_EQ(host.effect()->initialDelay, kLatency);
}

} // namespace
