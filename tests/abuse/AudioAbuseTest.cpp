#include "AbuseSupport.h"

namespace
{

using abuse::GuardedAudio;
using abuse::Random;

constexpr int32_t kLatency = 1024;

// A started, resumed plug-in at a rate and block size.
struct Running
{
    Running(float rate, int32_t block)
    {
        EXPECT_TRUE(host.start(abuse::modulePath())) << host.error();
        host.setSampleRate(rate);
        host.setBlockSize(block);
        host.resume();
    }
    hostlib::PluginHost host;
};

void fillNoise(GuardedAudio& audio, Random& random, int32_t frames)
{
    for (size_t c = 0; c < audio.channels(); ++c)
        for (int32_t i = 0; i < frames; ++i)
            audio.in(c)[i] = random.uniformFloat(-1.0f, 1.0f);
}

// ---- sample rates and block sizes ----

// Every rate a host might send, the unusable ones included, with audio after it:
// the plug-in keeps working at the last usable rate.
TEST(Rates, AnyRateKeepsProcessingSafe)
{
    Random random(200);
    SCOPED_TRACE("seed " + std::to_string(random.seed));
    abuse::Watchdog watchdog(abuse::kBudget, random.seed);
    const float kRates[] = {0.0f,      1.0f,      2.0f,     7.0f,      100.0f,   1000.0f,   8000.0f,
                            11025.0f,  44100.0f,  48000.0f, 88200.0f,  96000.0f, 176400.0f, 192000.0f,
                            384000.0f, 768000.0f, 0.5f,     -44100.0f, NAN,      INFINITY};
    Running running(44100.0f, 512);
    GuardedAudio audio(6, 512);
    for (float rate : kRates)
    {
        running.host.setSampleRate(rate);
        running.host.resume();
        for (int block = 0; block < 3; ++block)
        {
            fillNoise(audio, random, 512);
            running.host.process(audio.inputs(), audio.outputs(), 512);
            ASSERT_TRUE(audio.intact()) << "rate " << rate;
            ASSERT_TRUE(audio.outputFinite()) << "rate " << rate;
        }
        // After an unusable rate the algorithm is still there: latency reported.
        EXPECT_EQ(running.host.effect()->initialDelay, kLatency) << "rate " << rate;
    }
}

// A sample rate of 0, below 0, not a number or beyond what an int32 holds is
// ignored: it builds no algorithm
// and blocks before the first resume are skipped. The rate in force stays the
// interface's default of 44100 Hz, so a resume then builds at that rate.
TEST(Rates, UnusableRateIsIgnored)
{
    for (float rate : {0.0f, -1.0f, -48000.0f, NAN, INFINITY, -INFINITY, 2147483648.0f, 1e12f})
    {
        hostlib::PluginHost host;
        ASSERT_TRUE(host.start(abuse::modulePath())) << host.error();
        host.setSampleRate(rate);
        // The latency is a constant of the plug-in, there before any algorithm.
        EXPECT_EQ(host.effect()->initialDelay, kLatency) << "rate " << rate;
        // Blocks before a resume are skipped: the host's output stays as it was.
        GuardedAudio audio(6, 256);
        std::fill(audio.out(0), audio.out(0) + 256, 0.25f);
        audio.in(0)[0] = 1.0f;
        host.process(audio.inputs(), audio.outputs(), 256);
        EXPECT_EQ(audio.out(0)[0], 0.25f) << "rate " << rate;
        EXPECT_EQ(audio.out(0)[255], 0.25f) << "rate " << rate;
        // The resume builds at the default rate and the impulse comes out 1024 later.
        host.setParameter(3, 0.0f); // dry only
        host.resume();
        EXPECT_EQ(host.effect()->initialDelay, kLatency);
        std::vector<float> out;
        for (int block = 0; block < 8; ++block)
        {
            std::fill(audio.in(0), audio.in(0) + 256, 0.0f);
            if (block == 0)
                audio.in(0)[0] = 1.0f;
            host.process(audio.inputs(), audio.outputs(), 256);
            out.insert(out.end(), audio.out(0), audio.out(0) + 256);
        }
        EXPECT_EQ(out[kLatency], 1.0f) << "rate " << rate;
        EXPECT_EQ(out[kLatency - 1], 0.0f) << "rate " << rate;
    }
}

// Host blocks of every size from 0 to 65536, announced or not: a block size below
// 1 is ignored, a block longer than announced rebuilds first, a block of 0 frames
// touches nothing.
TEST(Blocks, AnyBlockSizeIsProcessedWithinItsBuffers)
{
    Random random(300);
    SCOPED_TRACE("seed " + std::to_string(random.seed));
    abuse::Watchdog watchdog(abuse::kBudget, random.seed);
    Running running(48000.0f, 1024);
    const int32_t kSizes[] = {1, 2, 3, 63, 64, 1000, 1023, 1024, 1025, 2048, 4095, 8192, 16384, 65536};
    for (int32_t size : kSizes)
    {
        for (int32_t announced : {size, 0, -5, 1})
        {
            running.host.setBlockSize(announced);
            if (random.chance(0.5))
                running.host.resume();
            GuardedAudio audio(6, size);
            fillNoise(audio, random, size);
            // Some hosts process in place: the same arrays in and out.
            const bool inPlace = random.chance(0.5);
            running.host.process(audio.inputs(), inPlace ? audio.inputs() : audio.outputs(), size);
            ASSERT_TRUE(audio.intact()) << "block " << size << " announced " << announced;
            for (size_t c = 0; c < 6; ++c)
                for (int32_t i = 0; i < size; ++i)
                    ASSERT_TRUE(std::isfinite(inPlace ? audio.in(c)[i] : audio.out(c)[i]))
                        << "block " << size << " announced " << announced << " channel " << c;
        }
    }
    // Zero and negative frame counts: nothing written, even the guards stay.
    GuardedAudio audio(6, 16);
    for (size_t c = 0; c < 6; ++c)
        std::fill(audio.out(c), audio.out(c) + 16, 0.5f);
    for (int32_t frames : {0, -1, -65536, INT32_MIN})
        running.host.process(audio.inputs(), audio.outputs(), frames);
    EXPECT_TRUE(audio.intact());
    for (size_t c = 0; c < 6; ++c)
        EXPECT_TRUE(std::all_of(audio.out(c), audio.out(c) + 16, [](float v) { return v == 0.5f; }));
}

// A block size of 0 announced before the first resume is ignored: the algorithm
// is built for the interface's default of 1024 frames and a 1024-frame block
// runs without a rebuild in between (the latency stays and audio comes through).
TEST(Blocks, ZeroBlockSizeIsIgnored)
{
    hostlib::PluginHost host;
    ASSERT_TRUE(host.start(abuse::modulePath())) << host.error();
    host.setSampleRate(44100.0f);
    host.setBlockSize(0);
    host.setParameter(3, 0.0f); // dry only
    host.resume();
    ASSERT_EQ(host.effect()->initialDelay, kLatency);
    GuardedAudio audio(6, 1024);
    audio.in(2)[7] = 0.5f;
    host.process(audio.inputs(), audio.outputs(), 1024);
    std::fill(audio.in(2), audio.in(2) + 1024, 0.0f);
    host.process(audio.inputs(), audio.outputs(), 1024);
    EXPECT_TRUE(audio.intact());
    EXPECT_EQ(audio.out(2)[7], 0.5f);
}

// ---- non-finite input ----

// Bursts of NaN and infinities in the input: once a burst has passed through the
// delay lines (latency, longest delay, feedback decay), the output is finite again
// and stays finite, on every channel and for every program.
TEST(NonFinite, OutputRecoversAfterABurst)
{
    Random random(400);
    SCOPED_TRACE("seed " + std::to_string(random.seed));
    abuse::Watchdog watchdog(abuse::kBudget, random.seed);
    const float kBurst[] = {NAN, INFINITY, -INFINITY, 3e38f, -3e38f};
    const int32_t block = 512;
    const int32_t rate = 48000;
    for (int32_t program = 0; program<abuse::kPrograms; program += abuse::kScale> 1 ? 3 : 1)
    {
        Running running(static_cast<float>(rate), block);
        running.host.setProgram(program);
        GuardedAudio audio(6, block);
        // Settle, then one burst block, then enough clean blocks for it to pass:
        // latency + 50 ms of delay line + a generous decay of the feedback.
        const int32_t settle = 4, recover = rate / block * 2;
        for (int32_t b = 0; b < settle + 1 + recover + 40; ++b)
        {
            fillNoise(audio, random, block);
            if (b == settle)
                for (size_t c = 0; c < 6; ++c)
                    for (int32_t i = 0; i < block; i += random.uniform(1, 40))
                        audio.in(c)[i] = kBurst[random.uniform(0, 4)];
            running.host.process(audio.inputs(), audio.outputs(), block);
            ASSERT_TRUE(audio.intact());
            if (b > settle + recover)
            {
                ASSERT_TRUE(audio.outputFinite()) << "program " << program << " block " << b;
            }
        }
    }
}

// ---- parameter values outside the interface's range ----

struct WildParameter
{
    int32_t index;
    float value;
};

class OutOfRange : public ::testing::TestWithParam<WildParameter>
{
};

// A host that sends a normalised value outside 0..1, or not a number, gets a
// value inside the parameter's range, and its audio stays finite: feedback above
// 100 % would make the loop grow without end.
TEST_P(OutOfRange, ValueStaysInRangeAndAudioFinite)
{
    const WildParameter p = GetParam();
    Running running(44100.0f, 512);
    running.host.setProgram(1); // slow flanger: high feedback and full depth
    const float before = running.host.getParameter(p.index);
    running.host.setParameter(p.index, p.value);
    const float after = running.host.getParameter(p.index);
    if (std::isnan(p.value))
        EXPECT_EQ(after, before);
    else
        EXPECT_NEAR(after, p.value < 0.0f ? 0.0f : 1.0f, 1e-6f);
    Random random(500 + static_cast<uint32_t>(p.index));
    GuardedAudio audio(6, 512);
    for (int block = 0; block < 400; ++block)
    {
        fillNoise(audio, random, 512);
        running.host.process(audio.inputs(), audio.outputs(), 512);
        ASSERT_TRUE(audio.outputFinite()) << "block " << block;
        ASSERT_TRUE(audio.intact());
    }
}

INSTANTIATE_TEST_SUITE_P(Abuse, OutOfRange,
                         ::testing::Values(WildParameter{4, 5.0f}, WildParameter{4, 1e30f},
                                           WildParameter{4, INFINITY}, WildParameter{4, NAN},
                                           WildParameter{5, 1e30f}, WildParameter{5, -1e30f},
                                           WildParameter{5, NAN}, WildParameter{1, 1e9f},
                                           WildParameter{1, -INFINITY}, WildParameter{1, NAN},
                                           WildParameter{2, 1e9f}, WildParameter{2, NAN},
                                           WildParameter{3, 50.0f}, WildParameter{3, -50.0f},
                                           WildParameter{0, -3.0f}, WildParameter{0, NAN}));

} // namespace
