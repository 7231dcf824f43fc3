// Throughput of the flanger: channel-samples per second and, for six channels,
// the real-time factor at 48 kHz.
#include "algo/ZarvexAlgo.h"

#if ZARVEX_BENCH_PLUGIN
#include "plugin/ZarvexPlugIn.h"
#endif

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kRate = 48000;

struct Signal
{
    // A few seconds of deterministic noise, one row per channel.
    explicit Signal(int channels, int length)
        : rows(channels, std::vector<float>(length))
    {
        std::uint32_t h = 12345u;
        for (auto& row : rows)
            for (float& v : row)
            {
                h = h * 1664525u + 1013904223u;
                v = static_cast<float>(static_cast<int>(h >> 8) - (1 << 23)) / static_cast<float>(1 << 24);
            }
    }
    std::vector<std::vector<float>> rows;
};

constexpr int kSurroundCodes[6] = {1, 2, 4, 8, 16, 32};

// Program-0-like settings; with six channels the 5.1 phases (five different curves).
void applyFactoryLike(ZarvexAlgo& a, float shape, float feedback, int channels)
{
    if (channels == 6)
        a.setChannelPositions(kSurroundCodes);
    a.setShape(shape);
    a.setLfoRate(0.15f);
    a.setLfoDepth(70.0f);
    a.setDelayTime(3.1f);
    a.setFeedback(feedback);
    a.setWet(68.0f);
}

void report(benchmark::State& state, int channels)
{
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(state.range(1));
    state.counters["chSamples/s"] = benchmark::Counter(samples * channels, benchmark::Counter::kIsRate);
    state.counters["realtime"] = benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
}

// The delay-line core on 1024-sample blocks. Args: channels, samples per call (1024), shape.
void BM_Core(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    ZarvexAlgo algo(channels, kRate, channels, n);
    applyFactoryLike(algo, static_cast<float>(state.range(2)), 79.5f, channels);
    Signal in(channels, n), out(channels, n);
    std::vector<float*> inPtr(channels), outPtr(channels);
    for (int c = 0; c < channels; ++c)
    {
        inPtr[c] = in.rows[c].data();
        outPtr[c] = out.rows[c].data();
    }
    for (auto _ : state)
    {
        algo.core().process(inPtr.data(), outPtr.data(), n);
        benchmark::ClobberMemory();
    }
    report(state, channels);
}

// The algorithm through CAlgoBasis::process. Args: channels, host block, shape.
void BM_Algo(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    ZarvexAlgo algo(channels, kRate, channels, n);
    CAlgoBasis& base = algo;
    base.prepare();
    applyFactoryLike(algo, static_cast<float>(state.range(2)), 79.5f, channels);
    Signal buf(channels, n);
    std::vector<float*> ptr(channels);
    for (int c = 0; c < channels; ++c)
        ptr[c] = buf.rows[c].data();
    for (auto _ : state)
    {
        base.process(ptr.data(), ptr.data(), n, false);
        benchmark::ClobberMemory();
    }
    report(state, channels);
}

// One second of noise, then the decaying tail of full feedback: the loop decays
// into subnormal numbers. Args: channels, host block, phase (0 noise, 1 tail).
void BM_Tail(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    ZarvexAlgo algo(channels, kRate, channels, n);
    CAlgoBasis& base = algo;
    base.prepare();
    applyFactoryLike(algo, 0.0f, 100.0f, channels);
    Signal noise(channels, n);
    std::vector<std::vector<float>> buf(channels, std::vector<float>(n));
    std::vector<float*> ptr(channels);
    for (int c = 0; c < channels; ++c)
        ptr[c] = buf[c].data();
    auto fill = [&](bool silent)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buf[c][i] = silent ? 0.0f : noise.rows[c][i];
    };
    const bool tail = state.range(2) != 0;
    for (int t = 0; t < kRate; t += n)
    {
        fill(false);
        base.process(ptr.data(), ptr.data(), n, false);
    }
    if (tail)
    {
        // Let the loop decay well into the subnormal range first.
        for (int t = 0; t < 20 * kRate; t += n)
        {
            fill(true);
            base.process(ptr.data(), ptr.data(), n, false);
        }
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        fill(tail);
        state.ResumeTiming();
        base.process(ptr.data(), ptr.data(), n, false);
        benchmark::ClobberMemory();
    }
    report(state, channels);
}
#if ZARVEX_BENCH_PLUGIN
intptr_t VST_CALLBACK benchHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The whole plug-in as a host drives it, through processReplacing. Args: channels,
// host block, shape (0 sine, 1 triangle); the other parameters keep program 0.
void BM_PlugIn(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    ZarvexPlugIn plugin(benchHost);
    plugin.completeCreation();
    plugin.setSampleRate(static_cast<float>(kRate));
    plugin.setBlockSize(n);
    if (channels != ZarvexPlugIn::kNumChannels)
    {
        // A layout of that many channels: the algorithm is built for it.
        VstSpeakerArrangement arrangement{};
        arrangement.type = channels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
        arrangement.numChannels = channels;
        plugin.setSpeakerArrangement(&arrangement, &arrangement);
    }
    plugin.resume();
    plugin.setParameter(0, static_cast<float>(state.range(2)));
    Signal in(ZarvexPlugIn::kNumChannels, n), out(ZarvexPlugIn::kNumChannels, n);
    std::vector<float*> inPtr(ZarvexPlugIn::kNumChannels), outPtr(ZarvexPlugIn::kNumChannels);
    for (int c = 0; c < ZarvexPlugIn::kNumChannels; ++c)
    {
        inPtr[c] = in.rows[c].data();
        outPtr[c] = out.rows[c].data();
    }
    for (auto _ : state)
    {
        plugin.processReplacing(inPtr.data(), outPtr.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetLabel(plugin.getActiveChannels() == channels ? "" : "channel count not taken");
    report(state, channels);
    plugin.suspend();
}
#endif
} // namespace

#if ZARVEX_BENCH_PLUGIN
BENCHMARK(BM_PlugIn)->ArgsProduct({{1, 2, 6}, {64, 512}, {0, 1}});
#endif
BENCHMARK(BM_Core)->ArgsProduct({{1, 2, 6}, {1024}, {0, 2}});
BENCHMARK(BM_Algo)->ArgsProduct({{1, 2, 6}, {64, 512}, {0, 2}});
BENCHMARK(BM_Tail)->ArgsProduct({{6}, {512}, {0, 1}});

BENCHMARK_MAIN();
