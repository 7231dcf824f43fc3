// A host short of memory: rebuilds whose allocations fail, and random calls with
// absurd rates and block sizes under an address-space limit.
#include "AbuseSupport.h"
#include "FailingAllocator.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using abuse::GuardedAudio;
using abuse::Random;

constexpr int32_t kLatency = 1024;
constexpr int32_t kWet = 3;

// One block of noise with every output sample set to `fill` first; true when all
// outputs of every channel come back as `expected`.
bool blockGives(hostlib::PluginHost& host, GuardedAudio& audio, int32_t frames, float fill, float expected)
{
    for (size_t c = 0; c < audio.channels(); ++c)
        for (int32_t i = 0; i < frames; ++i)
        {
            audio.in(c)[i] = 0.5f * std::sin(0.01f * static_cast<float>(i + static_cast<int32_t>(c)));
            audio.out(c)[i] = fill;
        }
    host.process(audio.inputs(), audio.outputs(), frames);
    if (!audio.intact())
        return false;
    for (size_t c = 0; c < audio.channels(); ++c)
        for (int32_t i = 0; i < frames; ++i)
            if (audio.out(c)[i] != expected)
                return false;
    return true;
}

// Starts the module at a rate, blocks of 512 announced, wet at 0, resumed.
bool startDry(hostlib::PluginHost& host, float rate)
{
    if (!host.start(abuse::modulePath()))
        return false;
    host.setSampleRate(rate);
    host.setBlockSize(512);
    host.setParameter(kWet, 0.0f);
    host.resume();
    return true;
}

// With wet at 0 a fresh algorithm passes an impulse through after its latency.
::testing::AssertionResult passesImpulse(hostlib::PluginHost& host)
{
    GuardedAudio audio(6, 512);
    std::vector<float> out;
    for (int block = 0; block < 3; ++block)
    {
        for (size_t c = 0; c < 6; ++c)
            std::fill(audio.in(c), audio.in(c) + 512, 0.0f);
        if (block == 0)
            audio.in(2)[0] = 1.0f;
        host.process(audio.inputs(), audio.outputs(), 512);
        out.insert(out.end(), audio.out(2), audio.out(2) + 512);
    }
    if (out[kLatency] != 1.0f || out[kLatency - 1] != 0.0f || out[kLatency + 1] != 0.0f)
        return ::testing::AssertionFailure() << "impulse came out as " << out[kLatency - 1] << ", "
                                             << out[kLatency] << ", " << out[kLatency + 1];
    return ::testing::AssertionSuccess();
}

// A rebuild whose allocations fail leaves the plug-in without algorithm: every
// block, also one longer than announced, is silence in the host's outputs; a
// resume that fails again keeps it so; the next setting that can be built brings
// the effect back.
TEST(Memory, FailedRebuildSilencesUntilASettingBuilds)
{
    struct Case
    {
        float rate;
        size_t failFrom; // bytes
        const char* what;
    };
    const Case cases[] = {
        {192000.0f, 16, "the algorithm object itself"},
        {48000.0f, 64 << 10, "the bypass ring rows"},
        {192000.0f, 1 << 20, "the bypass ring rows"},
        {1000000.0f, 4 << 20, "the bypass ring rows at the highest rate"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.what) + ", rate " + std::to_string(c.rate));
        hostlib::PluginHost host;
        ASSERT_TRUE(startDry(host, 44100.0f)) << host.error();
        ASSERT_TRUE(passesImpulse(host));

        const size_t failedBefore = abuse::failedAllocations();
        {
            abuse::FailingAllocations failing(c.failFrom);
            host.setSampleRate(c.rate);
        }
        ASSERT_GT(abuse::failedAllocations(), failedBefore) << "no allocation of the rebuild failed";
        GuardedAudio audio(6, 4000);
        for (int32_t frames : {512, 2944, 1, 4000})
            EXPECT_TRUE(blockGives(host, audio, frames, 0.5f, 0.0f)) << frames << " frames";
        {
            abuse::FailingAllocations failing(c.failFrom);
            host.resume();
        }
        EXPECT_TRUE(blockGives(host, audio, 512, 0.5f, 0.0f));

        host.setSampleRate(c.rate == 48000.0f ? 96000.0f : 48000.0f);
        EXPECT_TRUE(passesImpulse(host));
    }
}

// The audio thread allocates nothing, whatever the length of a block: with every
// allocation failing, blocks far longer than announced still go through the
// effect (an impulse comes out after the latency) and none of them asked for
// memory. (A rebuild for a longer block used to allocate here, and short of
// memory left the host's buffers as they were until the next resume.)
TEST(Memory, ProcessingAllocatesNothingWhateverTheBlockLength)
{
    hostlib::PluginHost host;
    ASSERT_TRUE(startDry(host, 48000.0f)) << host.error();
    GuardedAudio audio(6, 20000);
    const int32_t kBlocks[] = {512, 20000, 4096, 8193, 1, 512};
    std::vector<float> out;
    out.reserve(40000); // the test's own vector must not grow while allocations fail
    const size_t failedBefore = abuse::failedAllocations();
    {
        abuse::FailingAllocations failing(1);
        for (int32_t frames : kBlocks)
        {
            for (size_t c = 0; c < 6; ++c)
                for (int32_t i = 0; i < frames; ++i)
                {
                    audio.in(c)[i] = out.empty() && i == 0 ? 1.0f : 0.0f;
                    audio.out(c)[i] = NAN;
                }
            host.process(audio.inputs(), audio.outputs(), frames);
            out.insert(out.end(), audio.out(4), audio.out(4) + frames);
        }
    }
    EXPECT_EQ(abuse::failedAllocations(), failedBefore);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }));
    ASSERT_GT(out.size(), static_cast<size_t>(kLatency));
    EXPECT_EQ(out[kLatency], 1.0f);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), static_cast<std::ptrdiff_t>(out.size()) - 1);
}

// The NaN that stuck: a block longer than announced used to rebuild the algorithm
// on the audio thread, for the block size the host had last announced, which a
// control thread may just have raised to something no memory holds. That build
// failed, no algorithm was left, and every later block left the host's buffers
// as they were (here NaN) until a resume. Now a long block goes through the
// algorithm there is: with a control thread announcing huge and small blocks in
// turn and every allocation of 256 MB or more failing, every block comes back
// finite and the effect is still there afterwards.
TEST(Memory, LongBlocksWhileAnotherThreadAnnouncesHugeOnes)
{
    hostlib::PluginHost host;
    ASSERT_TRUE(startDry(host, 44100.0f)) << host.error();
    abuse::FailingAllocations failing(256 << 20);
    std::atomic<bool> stop{false};
    std::thread control(
        [&host, &stop]
        {
            for (int i = 0; !stop.load(); ++i)
                host.setBlockSize(i % 2 ? 1 << 30 : 512);
        });
    Random random(950);
    GuardedAudio audio(6, 4096);
    static const int32_t kFrames[] = {512, 2048, 4096};
    int nonFinite = 0;
    for (int block = 0; block < abuse::scaled(3000) && nonFinite == 0; ++block)
    {
        const int32_t frames = kFrames[random.uniform(0, 2)];
        for (size_t c = 0; c < 6; ++c)
            for (int32_t i = 0; i < frames; ++i)
            {
                audio.in(c)[i] = random.uniformFloat(-1.0f, 1.0f);
                audio.out(c)[i] = NAN;
            }
        host.process(audio.inputs(), audio.outputs(), frames);
        nonFinite += audio.outputFinite() ? 0 : 1;
    }
    stop.store(true);
    control.join();
    EXPECT_EQ(nonFinite, 0);
    // Silence through the latency first, then the impulse.
    for (size_t c = 0; c < 6; ++c)
        std::fill(audio.in(c), audio.in(c) + 2048, 0.0f);
    host.process(audio.inputs(), audio.outputs(), 2048);
    EXPECT_TRUE(passesImpulse(host));
}

// The storms run in a fresh process of this program (fork alone would copy the
// locks other threads hold): it is this test again, told by the environment
// which storms to run, under an address-space limit of `bytes` (none when 0).
// Answers its exit status, or 128 + the signal that ended it.
constexpr const char* kChildVariable = "ZARVEX_STORM_CHILD";
constexpr int kChildRan = 100;

int runInChild(size_t bytes, uint32_t salt)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return -2;
    self[length] = 0;
    std::string filter = "--gtest_filter=Memory.RandomCallsUnderAnAddressSpaceLimit";
    std::string mode = std::string(kChildVariable) + "=" + std::to_string(salt);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back(mode);
    std::vector<char*> argv = {self, filter.data(), nullptr};
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        rlimit limit{bytes, bytes};
        if (bytes && setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(90);
        execve(self, argv.data(), envp.data());
        _exit(91);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Storms of random host calls (rates up to 2^31, block sizes up to 2^31 - 1,
// blocks far longer than announced, power and layout changes, parameters and
// programs), every block checked: guards intact, output finite. After each storm
// a quiet block must give finite output (a non-finite one surviving the next
// block would be a value stuck in the effect). 0 when all held, else a code with
// its reason on the standard error.
int randomStorms(uint32_t salt)
{
    Random random(salt);
    hostlib::PluginHost host;
    if (!host.start(abuse::modulePath()))
        return 10;
    host.setSampleRate(44100.0f);
    host.setBlockSize(512);
    host.resume();
    static const float kRates[] = {2147483648.0f, 1.5e9f,   1e9f,     1000001.0f, 1000000.0f, 768000.0f,
                                   192000.0f,     44100.0f, 48000.0f, 0.0f,       -1.0f,      NAN,
                                   1.0f,          7.0f,     INFINITY, 8000.0f,    1e38f,      999999.9f};
    static const int32_t kBlockSizes[] = {1 << 30, INT32_MAX, 0, -5, 1, 64, 512, 8192, 8193, 100000, 1 << 24};
    static const int32_t kFrames[] = {1, 64, 512, 1024, 2944, 8192, 8193, 20000};
    GuardedAudio audio(6, 20000);
    auto block = [&](int32_t frames, bool quiet)
    {
        for (size_t c = 0; c < 6; ++c)
            for (int32_t i = 0; i < frames; ++i)
            {
                audio.in(c)[i] = quiet ? 0.0f : random.uniformFloat(-1.0f, 1.0f);
                // The plug-in writes the channels of its layout (two at least here);
                // it leaves the others as they are.
                audio.out(c)[i] = c < 2 ? NAN : 0.0f;
            }
        if (!quiet && random.chance(0.1))
            audio.in(0)[random.uniform(0, frames - 1)] = random.chance(0.5) ? NAN : INFINITY;
        host.process(audio.inputs(), audio.outputs(), frames);
        for (size_t c = 0; c < 6; ++c)
            for (int32_t i = 0; i < frames; ++i)
                if (!std::isfinite(audio.out(c)[i]))
                    return false;
        return true;
    };
    for (int storm = 0; storm < abuse::scaled(30); ++storm)
    {
        for (int call = 0; call < 40; ++call)
        {
            switch (random.uniform(0, 8))
            {
            case 0:
                host.setSampleRate(kRates[random.uniform(0, static_cast<int32_t>(std::size(kRates)) - 1)]);
                break;
            case 1:
                host.setBlockSize(
                    kBlockSizes[random.uniform(0, static_cast<int32_t>(std::size(kBlockSizes)) - 1)]);
                break;
            case 2:
                if (random.chance(0.5))
                    host.suspend();
                host.resume();
                break;
            case 3:
                host.setSpeakerArrangement(random.chance(0.5) ? hostlib::stereoSpeakers()
                                                              : hostlib::surround51Speakers());
                break;
            case 4:
                host.setParameter(random.uniform(0, 5), random.wildFloat());
                break;
            case 5:
                host.setProgram(random.uniform(0, 9));
                break;
            default:
            {
                const int32_t frames =
                    kFrames[random.uniform(0, static_cast<int32_t>(std::size(kFrames)) - 1)];
                if (!block(frames, false))
                {
                    std::fprintf(stderr, "storm %d call %d: non-finite output in a block of %d\n", storm,
                                 call, static_cast<int>(frames));
                    return 20;
                }
                if (!audio.intact())
                {
                    std::fprintf(stderr, "storm %d call %d: wrote outside the buffers\n", storm, call);
                    return 21;
                }
                break;
            }
            }
        }
        if (!block(512, true) && !block(512, true))
        {
            std::fprintf(stderr, "storm %d: a non-finite output survives a quiet block\n", storm);
            return 22;
        }
    }
    return 0;
}

// The random storms with the address space of a host short of memory (8 GiB), in
// a child process. Sanitizer runtimes reserve far more address space than that
// for themselves, so there the storms run without the limit: they still check
// every size computation.
TEST(Memory, RandomCallsUnderAnAddressSpaceLimit)
{
    if (const char* salt = std::getenv(kChildVariable))
    {
        // 100 and up: the storms ran (a child that ran no test would exit with 0).
        const int status = randomStorms(static_cast<uint32_t>(std::strtoul(salt, nullptr, 10)));
        std::fflush(nullptr);
        _exit(kChildRan + status);
    }
    abuse::Watchdog watchdog(abuse::kBudget, abuse::baseSeed());
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const size_t limit = 0;
#else
    const size_t limit = size_t{8} << 30;
#endif
    for (uint32_t run = 0; run < 3; ++run)
    {
        const int status = runInChild(limit, 900 + run);
        EXPECT_EQ(status, kChildRan) << "run " << run << " (seed salt " << 900 + run << ")";
    }
}

} // namespace
