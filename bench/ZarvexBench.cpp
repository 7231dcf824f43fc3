// Throughput of the flanger as users meet it: the built module, loaded and driven
// the way a host does (its GUI description and bitmaps present), at 48 kHz on
// factory program 0, with and without a speaker arrangement; and, in the same run
// and on the same input, the peer flangers a user could pick instead. Prints
// channel-samples per second, the real-time factor, Zarvex's ratios to the peers
// and the memory one instance takes.
#include "algo/CLfo.h"
#include "algo/Simd.h"
#include "algo/ZarvexAlgo.h"
#include "hostlib/PluginHost.h"

#if ZARVEX_BENCH_PEERS
#include "PeerFlangers.h"
#endif

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kRate = 48000;
constexpr int kModuleChannels = 6;

// A few seconds of deterministic noise, one row per channel.
struct Signal
{
    Signal(int channels, int length)
        : rows(channels, std::vector<float>(length))
        , pointers(channels)
    {
        std::uint32_t h = 12345u;
        for (int c = 0; c < channels; ++c)
        {
            for (float& v : rows[c])
            {
                h = h * 1664525u + 1013904223u;
                v = static_cast<float>(static_cast<int>(h >> 8) - (1 << 23)) / static_cast<float>(1 << 24);
            }
            pointers[c] = rows[c].data();
        }
    }
    void fill(float value)
    {
        for (auto& row : rows)
            std::fill(row.begin(), row.end(), value);
    }
    std::vector<std::vector<float>> rows;
    std::vector<float*> pointers;
};

// Speaker layouts a host sends: none (all six channels on one oscillator curve),
// mono, stereo, 5.1 (five distinct curves).
enum Layout
{
    kNoLayout = 0,
    kMono = 1,
    kStereo = 2,
    kSurround = 6
};

int activeChannels(int layout)
{
    return layout == kNoLayout ? kModuleChannels : layout;
}

const char* layoutName(int layout)
{
    switch (layout)
    {
    case kMono:
        return "mono";
    case kStereo:
        return "stereo";
    case kSurround:
        return "5.1";
    default:
        return "no arrangement";
    }
}

// The module started as a host starts it: sample rate, block size, the layout,
// then resume; program 0 is the one the module starts with.
std::unique_ptr<hostlib::PluginHost> startModule(int layout, int block)
{
    auto host = std::make_unique<hostlib::PluginHost>();
    if (!host->start(ZARVEX_MODULE_PATH))
        return nullptr;
    host->open();
    host->setSampleRate(static_cast<float>(kRate));
    host->setBlockSize(block);
    if (layout == kMono)
        host->setSpeakerArrangement({{1.5707964f, 0.0f, 1.0f, kSpeakerM}});
    else if (layout == kStereo)
        host->setSpeakerArrangement(hostlib::stereoSpeakers());
    else if (layout == kSurround)
        host->setSpeakerArrangement(hostlib::surround51Speakers());
    host->resume();
    return host;
}

void report(benchmark::State& state, int channels, int block)
{
    const double samples = static_cast<double>(state.iterations()) * block;
    state.counters["chSamples/s"] = benchmark::Counter(samples * channels, benchmark::Counter::kIsRate);
    state.counters["realtime"] = benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
}

// The module through processReplacing. Args: layout, host block, shape (0 sine, 1 triangle).
void BM_Module(benchmark::State& state)
{
    const int layout = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    auto host = startModule(layout, block);
    if (!host)
    {
        state.SkipWithError("the module does not load");
        return;
    }
    host->setParameter(0, static_cast<float>(state.range(2)));
    Signal in(kModuleChannels, block), out(kModuleChannels, block);
    for (auto _ : state)
    {
        host->process(in.pointers.data(), out.pointers.data(), block);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(layoutName(layout)) + (state.range(2) ? ", triangle" : ", sine"));
    report(state, activeChannels(layout), block);
}

// A decaying tail: noise, then silence, with feedback 100 % and a 20 ms delay, so
// that the loop's samples end up below the normal range. Args: 0 times the noise,
// 1 the tail; six channels without arrangement, blocks of 512.
void BM_ModuleTail(benchmark::State& state)
{
    constexpr int block = 512;
    const bool tail = state.range(0) != 0;
    auto host = startModule(kNoLayout, block);
    if (!host)
    {
        state.SkipWithError("the module does not load");
        return;
    }
    host->string2parameter(4, "100");
    host->string2parameter(5, "20");
    Signal noise(kModuleChannels, block), out(kModuleChannels, block);
    Signal silence(kModuleChannels, block);
    silence.fill(0.0f);
    for (int t = 0; t < kRate; t += block)
        host->process(noise.pointers.data(), out.pointers.data(), block);
    if (tail)
    {
        // Two minutes of silence: the loop decays by far more than the 2^-126 of a normal float.
        for (int t = 0; t < 120 * kRate; t += block)
            host->process(silence.pointers.data(), out.pointers.data(), block);
    }
    float** in = tail ? silence.pointers.data() : noise.pointers.data();
    for (auto _ : state)
    {
        host->process(in, out.pointers.data(), block);
        benchmark::ClobberMemory();
    }
    float peak = 0.0f;
    for (const auto& row : out.rows)
        for (float v : row)
            peak = std::max(peak, std::fabs(v));
    state.counters["peak"] = peak;
    state.SetLabel(tail ? "decaying tail" : "noise");
    report(state, kModuleChannels, block);
}

// The delay-line core alone on 1024-sample blocks, for profiling the paths. Args:
// layout, path (0 the fastest the processor has, 1 AVX2, 2 sample by sample).
void BM_Core(benchmark::State& state)
{
    const int layout = static_cast<int>(state.range(0));
    const int path = static_cast<int>(state.range(1));
    if ((path == 0 && !simd::useAvx512()) || (path == 1 && !simd::useAvx2()))
    {
        state.SkipWithError("the processor lacks this path");
        return;
    }
    simd::setAvx512Allowed(path == 0);
    simd::setAvx2Allowed(path <= 1);
    const int channels = activeChannels(layout);
    constexpr int n = ZarvexAlgo::kBlockLength;
    ZarvexAlgo algo(channels, kRate, channels, n);
    if (layout == kSurround)
        algo.setChannelPositions(kSurroundPositions);
    algo.setShape(0.0f);
    algo.setLfoRate(0.15f);
    algo.setLfoDepth(70.0f);
    algo.setDelayTime(3.1f);
    algo.setFeedback(79.5f);
    algo.setWet(68.0f);
    Signal in(channels, n), out(channels, n);
    for (auto _ : state)
    {
        algo.core().process(in.pointers.data(), out.pointers.data(), n);
        benchmark::ClobberMemory();
    }
    simd::setAvx512Allowed(true);
    simd::setAvx2Allowed(true);
    static const char* const kPaths[3] = {", AVX-512", ", AVX2", ", sample by sample"};
    state.SetLabel(std::string(layoutName(layout)) + kPaths[path]);
    report(state, channels, n);
}

// One or two channels against six without arrangement, host blocks of 512 timed in
// turns so that the machine's changing load falls on both alike. The ratio is per
// channel-sample (1 when the few channels cost each as much as the six). Args:
// layout of the few channels (mono or stereo), shape (0 sine, 1 triangle).
void BM_FewVersusSix(benchmark::State& state)
{
    constexpr int block = 512;
    const int layout = static_cast<int>(state.range(0));
    auto few = startModule(layout, block);
    auto six = startModule(kNoLayout, block);
    if (!few || !six)
    {
        state.SkipWithError("the module does not load");
        return;
    }
    few->setParameter(0, static_cast<float>(state.range(1)));
    six->setParameter(0, static_cast<float>(state.range(1)));
    Signal in(kModuleChannels, block), out(kModuleChannels, block);
    using Clock = std::chrono::steady_clock;
    Clock::duration fewTime{}, sixTime{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        few->process(in.pointers.data(), out.pointers.data(), block);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        six->process(in.pointers.data(), out.pointers.data(), block);
        benchmark::ClobberMemory();
        fewTime += t1 - t0;
        sixTime += Clock::now() - t1;
    }
    const double perSample = std::chrono::duration<double>(sixTime).count() / kModuleChannels;
    state.counters["ratio"] =
        perSample / (std::chrono::duration<double>(fewTime).count() / activeChannels(layout));
    state.SetLabel(std::string(layoutName(layout)) +
                   (state.range(1) ? " / 6 ch, triangle" : " / 6 ch, sine"));
}

// The oscillator's AVX2 sine run alone on 1024 values at 48 kHz, its start moving
// through one period as the oscillator's does. Args: the rate in hundredths of a
// hertz; where the counter starts: 0 at 0 (the first six minutes after a reset,
// where every float(k) is exact), 1 at 2^25 (about 12 minutes on), 2 at 2^28 (an
// hour and a half on, as for most of the counter's 2^30 samples).
void BM_SineRun(benchmark::State& state)
{
    if (!simd::useAvx2())
    {
        state.SkipWithError("the processor lacks this path");
        return;
    }
    constexpr int n = 1024;
    const float hz = static_cast<float>(state.range(0)) * 0.01f;
    const float omega = 6.2831855f / static_cast<float>(kRate) * hz;
    const int period = static_cast<int>(static_cast<float>(kRate) / hz);
    const int start = state.range(1) == 0 ? 0 : (state.range(1) == 1 ? (1 << 25) : (1 << 28));
    std::vector<float> out(n);
    int k0 = start;
    for (auto _ : state)
    {
        CLfo::sineRunAvx2(out.data(), n, k0, omega, 3.0f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k0 = k0 + n >= start + period ? start : k0 + n;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
    char label[48];
    std::snprintf(label, sizeof label, "%.2f Hz, counter from %s", static_cast<double>(hz),
                  start == 0 ? "0" : (start == (1 << 25) ? "2^25" : "2^28"));
    state.SetLabel(label);
}

#if ZARVEX_BENCH_PEERS
// A peer on the same noise: as many stereo instances as six channels need.
// Args: peer index, host block.
void BM_Peer(benchmark::State& state)
{
    const peers::PeerInfo& peer = peers::kPeers[state.range(0)];
    const int block = static_cast<int>(state.range(1));
    peers::CPeerRack rack(peer, kRate, kModuleChannels, block);
    if (!rack.ok())
    {
        state.SkipWithError(rack.error().c_str());
        return;
    }
    Signal in(kModuleChannels, block), out(kModuleChannels, block);
    for (auto _ : state)
    {
        rack.process(in.pointers.data(), out.pointers.data(), block);
        benchmark::ClobberMemory();
    }
    state.SetLabel(peer.name);
    report(state, kModuleChannels, block);
}

// Zarvex and a peer block by block in turns on the same noise, each block timed on
// its own, so that the machine's changing load falls on both alike. Args: layout
// (no arrangement or 5.1), peer index; host blocks of 512, six channels.
void BM_VersusPeer(benchmark::State& state)
{
    constexpr int block = 512;
    const int layout = static_cast<int>(state.range(0));
    const peers::PeerInfo& peer = peers::kPeers[state.range(1)];
    auto host = startModule(layout, block);
    peers::CPeerRack rack(peer, kRate, kModuleChannels, block);
    if (!host || !rack.ok())
    {
        state.SkipWithError(host ? rack.error().c_str() : "the module does not load");
        return;
    }
    Signal in(kModuleChannels, block), out(kModuleChannels, block);
    using Clock = std::chrono::steady_clock;
    Clock::duration zarvex{}, other{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        host->process(in.pointers.data(), out.pointers.data(), block);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        rack.process(in.pointers.data(), out.pointers.data(), block);
        benchmark::ClobberMemory();
        zarvex += t1 - t0;
        other += Clock::now() - t1;
    }
    // How many times the peer's time Zarvex takes less: its ratio per channel-sample.
    state.counters["ratio"] =
        std::chrono::duration<double>(other).count() / std::chrono::duration<double>(zarvex).count();
    state.SetLabel(std::string(layoutName(layout)) + " / " + peer.name);
}
#endif

// Bytes the heap holds for one more instance of the module, started at 48 kHz
// with six channels (the module is loaded and one instance started beforehand,
// so that only the instance's own memory counts).
double instanceBytes()
{
    auto first = startModule(kNoLayout, 512);
    if (!first)
        return -1.0;
    const struct mallinfo2 before = mallinfo2();
    auto second = startModule(kNoLayout, 512);
    const struct mallinfo2 after = mallinfo2();
    const double inUse = static_cast<double>(after.uordblks) + static_cast<double>(after.hblkhd) -
                         static_cast<double>(before.uordblks) - static_cast<double>(before.hblkhd);
    return second ? inUse : -1.0;
}

// Collects the median channel-samples per second of every case while printing as usual.
class CRatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            for (const char* counter : {"chSamples/s", "ratio"})
            {
                auto it = run.counters.find(counter);
                if ((single || median) && it != run.counters.end() && !run.error_occurred)
                    m_rates[run.run_name.str()] = it->second.value;
            }
        }
    }
    // 0 when the case did not run.
    double rate(const std::string& name) const
    {
        auto it = m_rates.find(name);
        return it == m_rates.end() ? 0.0 : it->second;
    }

  private:
    std::map<std::string, double> m_rates;
};

void printRatio(const CRatioReporter& r, const char* what, const std::string& a, const std::string& b,
                const char* goal)
{
    const double ra = r.rate(a);
    const double rb = r.rate(b);
    if (ra <= 0.0 || rb <= 0.0)
    {
        std::printf("  %-52s      n/a (%s or %s did not run)\n", what, a.c_str(), b.c_str());
        return;
    }
    std::printf("  %-52s %6.2f x   (goal %s)\n", what, ra / rb, goal);
}

} // namespace

BENCHMARK(BM_Module)->ArgsProduct({{kNoLayout, kSurround, kStereo, kMono}, {64, 512}, {0, 1}});
BENCHMARK(BM_ModuleTail)->Arg(0)->Arg(1);
BENCHMARK(BM_Core)->ArgsProduct({{kNoLayout, kSurround}, {0, 1, 2}});
BENCHMARK(BM_FewVersusSix)->ArgsProduct({{kMono, kStereo}, {0, 1}});
BENCHMARK(BM_SineRun)->ArgsProduct({{15, 50, 100}, {0, 1, 2}});
#if ZARVEX_BENCH_PEERS
BENCHMARK(BM_Peer)->ArgsProduct({{0, 1}, {64, 512}});
BENCHMARK(BM_VersusPeer)->ArgsProduct({{kNoLayout, kSurround}, {0, 1}});
#endif

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::string none = "BM_Module/0/512/0";
    const std::string surround = "BM_Module/6/512/0";
    std::printf("\nZarvex, 48 kHz, host blocks of 512, program 0, per channel-sample:\n");
#if ZARVEX_BENCH_PEERS
    for (int p = 0; p < 2; ++p)
    {
        const std::string peer = "BM_Peer/" + std::to_string(p) + "/512";
        const std::string name = peers::kPeers[p].name;
        const char* goal = p == 0 ? ">= 1.2" : "-";
        printRatio(reporter, ("6 ch, no arrangement / " + name).c_str(), none, peer, goal);
        printRatio(reporter, ("6 ch, 5.1 / " + name).c_str(), surround, peer, goal);
        // The same from blocks timed in turns.
        for (int layout : {kNoLayout, kSurround})
        {
            const std::string pair = "BM_VersusPeer/" + std::to_string(layout) + "/" + std::to_string(p);
            const double ratio = reporter.rate(pair);
            if (ratio > 0.0)
                std::printf("  %-52s %6.2f x   (goal %s)\n",
                            ("  in turns, 6 ch, " + std::string(layoutName(layout)) + " / " + name).c_str(),
                            ratio, goal);
        }
    }
#else
    std::printf("  (no peer comparison: this build found no lilv)\n");
#endif
    printRatio(reporter, "triangle / sine, no arrangement", "BM_Module/0/512/1", none, ">= 1");
    printRatio(reporter, "triangle / sine, 5.1", "BM_Module/6/512/1", surround, ">= 1");
    printRatio(reporter, "stereo (2 ch) / 6 ch no arrangement", "BM_Module/2/512/0", none, ">= 0.8");
    printRatio(reporter, "stereo (2 ch) / 6 ch 5.1", "BM_Module/2/512/0", surround, ">= 0.8");
    printRatio(reporter, "mono (1 ch) / 6 ch no arrangement", "BM_Module/1/512/0", none, ">= 0.8");
    printRatio(reporter, "mono (1 ch) / 6 ch 5.1", "BM_Module/1/512/0", surround, ">= 0.8");
    printRatio(reporter, "stereo triangle / 6 ch 5.1 triangle", "BM_Module/2/512/1", "BM_Module/6/512/1",
               ">= 0.8");
    printRatio(reporter, "mono triangle / 6 ch 5.1 triangle", "BM_Module/1/512/1", "BM_Module/6/512/1",
               ">= 0.8");
    // The same from blocks timed in turns.
    for (int layout : {kMono, kStereo})
        for (int shape : {0, 1})
        {
            const double ratio =
                reporter.rate("BM_FewVersusSix/" + std::to_string(layout) + "/" + std::to_string(shape));
            if (ratio > 0.0)
                std::printf("  %-52s %6.2f x   (goal >= 0.8)\n",
                            ("  in turns, " + std::string(layoutName(layout)) + " / 6 ch no arrangement" +
                             (shape ? ", triangle" : ""))
                                .c_str(),
                            ratio);
        }
    printRatio(reporter, "time of the decaying tail / time of noise", "BM_ModuleTail/0", "BM_ModuleTail/1",
               "<= 1.1");
    const double bytes = instanceBytes();
    if (bytes >= 0.0)
        std::printf("  %-52s %6.2f MB  (goal <= 4)\n", "memory per instance, 48 kHz, 6 ch",
                    bytes / 1048576.0);
    return 0;
}
