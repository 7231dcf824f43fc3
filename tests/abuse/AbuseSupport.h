// Shared pieces of the host-abuse battery: a fixed, printable random seed, a
// watchdog per test, host buffers fenced by guard bytes, and a model of the
// program bank that predicts what the plug-in must hand back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hostlib/PluginHost.h"

namespace abuse
{

inline const char* modulePath()
{
    return ZARVEX_MODULE_PATH;
}

// Sanitized builds divide the iteration counts by this.
constexpr int kScale = ZARVEX_ABUSE_SCALE;

inline int scaled(int count)
{
    return std::max(1, count / kScale);
}

// The seed of every random sequence: fixed, or ZARVEX_ABUSE_SEED to replay another.
inline uint32_t baseSeed()
{
    const char* text = std::getenv("ZARVEX_ABUSE_SEED");
    return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 0)) : 20261222u;
}

// A generator for one test; its seed goes into every failure message.
struct Random
{
    explicit Random(uint32_t salt)
        : seed(baseSeed() ^ (salt * 2654435761u))
        , engine(seed)
    {
    }
    int32_t uniform(int32_t low, int32_t high) // both ends included
    {
        return std::uniform_int_distribution<int32_t>(low, high)(engine);
    }
    float uniformFloat(float low, float high)
    {
        return std::uniform_real_distribution<float>(low, high)(engine);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(engine); }
    // Integers a careless host sends: small, negative, huge, edge values.
    intptr_t wildValue()
    {
        static const intptr_t kEdges[] = {0,         1,         -1,         2,          5,    9,
                                          10,        11,        88,         880,        1024, 65536,
                                          INT32_MAX, INT32_MIN, INTPTR_MAX, INTPTR_MIN, -880, 100000000};
        if (chance(0.6))
            return kEdges[uniform(0, static_cast<int32_t>(std::size(kEdges)) - 1)];
        return static_cast<intptr_t>(engine()) - static_cast<intptr_t>(INT32_MAX);
    }
    float wildFloat()
    {
        static const float kEdges[] = {0.0f,   1.0f, -1.0f,    0.5f,      44100.0f, 1e30f,    -1e30f,
                                       1e-30f, NAN,  INFINITY, -INFINITY, 2.0f,     768000.0f};
        if (chance(0.5))
            return kEdges[uniform(0, static_cast<int32_t>(std::size(kEdges)) - 1)];
        return uniformFloat(-10.0f, 10.0f);
    }
    uint32_t seed;
    std::mt19937 engine;
};

// Aborts the process when a test runs longer than its budget: a hang is a failure,
// not a stuck CI job.
class Watchdog
{
  public:
    Watchdog(std::chrono::seconds budget, uint32_t seed)
        : m_thread(
              [this, budget, seed]
              {
                  std::unique_lock<std::mutex> lock(m_mutex);
                  if (!m_done.wait_for(lock, budget, [this] { return m_finished; }))
                  {
                      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
                      std::fprintf(stderr, "watchdog: %s.%s still running after %lld s (seed %u)\n",
                                   info ? info->test_suite_name() : "?", info ? info->name() : "?",
                                   static_cast<long long>(budget.count()), seed);
                      std::fflush(stderr);
                      std::abort();
                  }
              })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

constexpr std::chrono::seconds kBudget{240};

// A host buffer of `size` bytes with guard bytes on both sides. The plug-in gets
// data(); intact() says whether anything outside it was written.
class GuardedBuffer
{
  public:
    static constexpr size_t kGuard = 64;
    static constexpr unsigned char kGuardByte = 0xA7;
    static constexpr unsigned char kFillByte = 0x5C;

    explicit GuardedBuffer(size_t size, unsigned char fill = kFillByte)
        : m_size(size)
        , m_bytes(size + 2 * kGuard, kGuardByte)
    {
        for (size_t i = 0; i < size; ++i)
            m_bytes[kGuard + i] = fill;
    }
    unsigned char* data() { return m_bytes.data() + kGuard; }
    const unsigned char* data() const { return m_bytes.data() + kGuard; }
    char* text() { return reinterpret_cast<char*>(data()); }
    size_t size() const { return m_size; }
    bool intact() const
    {
        for (size_t i = 0; i < kGuard; ++i)
            if (m_bytes[i] != kGuardByte || m_bytes[kGuard + m_size + i] != kGuardByte)
                return false;
        return true;
    }
    bool untouched(unsigned char fill = kFillByte) const
    {
        return std::all_of(data(), data() + m_size, [fill](unsigned char b) { return b == fill; });
    }
    // A NUL within the buffer: the text the plug-in wrote ends inside it.
    bool terminated() const { return std::find(data(), data() + m_size, 0) != data() + m_size; }

  private:
    size_t m_size;
    std::vector<unsigned char> m_bytes;
};

// Audio for every channel the plug-in declares, each channel fenced by guards of
// samples that must stay as they were.
class GuardedAudio
{
  public:
    static constexpr size_t kGuard = 32;
    static constexpr float kGuardValue = -12345.0f;

    GuardedAudio(int32_t channels, int32_t frames)
        : m_frames(static_cast<size_t>(frames))
        , m_in(static_cast<size_t>(channels))
        , m_out(static_cast<size_t>(channels))
        , m_inPtr(static_cast<size_t>(channels))
        , m_outPtr(static_cast<size_t>(channels))
    {
        for (size_t c = 0; c < m_in.size(); ++c)
        {
            m_in[c].assign(m_frames + 2 * kGuard, kGuardValue);
            m_out[c].assign(m_frames + 2 * kGuard, kGuardValue);
            std::fill(m_in[c].begin() + kGuard, m_in[c].end() - kGuard, 0.0f);
            std::fill(m_out[c].begin() + kGuard, m_out[c].end() - kGuard, 0.0f);
            m_inPtr[c] = m_in[c].data() + kGuard;
            m_outPtr[c] = m_out[c].data() + kGuard;
        }
    }
    float** inputs() { return m_inPtr.data(); }
    float** outputs() { return m_outPtr.data(); }
    float* in(size_t c) { return m_inPtr[c]; }
    float* out(size_t c) { return m_outPtr[c]; }
    size_t channels() const { return m_in.size(); }
    size_t frames() const { return m_frames; }
    bool intact() const
    {
        for (size_t c = 0; c < m_in.size(); ++c)
            for (size_t i = 0; i < kGuard; ++i)
                if (m_in[c][i] != kGuardValue || m_in[c][kGuard + m_frames + i] != kGuardValue ||
                    m_out[c][i] != kGuardValue || m_out[c][kGuard + m_frames + i] != kGuardValue)
                    return false;
        return true;
    }
    bool outputFinite() const
    {
        for (size_t c = 0; c < m_out.size(); ++c)
            for (size_t i = 0; i < m_frames; ++i)
                if (!std::isfinite(m_outPtr[c][i]))
                    return false;
        return true;
    }

  private:
    size_t m_frames;
    std::vector<std::vector<float>> m_in, m_out;
    std::vector<float*> m_inPtr, m_outPtr;
};

constexpr int32_t kPrograms = 10;
constexpr int32_t kParams = 6;
constexpr size_t kRecordSize = 88;
constexpr size_t kNameOffset = 24;
constexpr size_t kNameSize = 64;
constexpr size_t kBankSize = kPrograms * kRecordSize;

// The six host parameters as the module's description declares them.
struct Descriptor
{
    float min, max, step, defaultValue;
};
constexpr Descriptor kDescriptors[kParams] = {
    {0.0f, 1.0f, 1.0f, 0.0f},    // LfoShape
    {0.0f, 10.0f, 0.01f, 0.15f}, // LfoRate, Hz
    {0.0f, 100.0f, 2.0f, 70.0f}, // LfoDepth, %
    {0.0f, 100.0f, 1.0f, 68.0f}, // Wet, %
    {0.0f, 100.0f, 0.5f, 79.5f}, // FeedBack, %
    {0.1f, 20.0f, 0.1f, 3.1f},   // Delay, ms
};

// The normalised default, as the plug-in computes it (single precision).
inline float normalizedDefault(int32_t index)
{
    const Descriptor& d = kDescriptors[index];
    float range = d.max - d.min;
    return (d.defaultValue - d.min) * (range == 1.0f ? 1.0f : 1.0f / range);
}

// What a value from a loaded chunk is stored as: held to 0..1, a NaN as the default.
inline float storedValue(int32_t index, float value)
{
    return std::isnan(value) ? normalizedDefault(index) : std::min(1.0f, std::max(0.0f, value));
}

// Number of steps between min and max.
inline int32_t stepsOf(int32_t index)
{
    const Descriptor& d = kDescriptors[index];
    return static_cast<int32_t>(std::lround((d.max - d.min) / d.step));
}

inline float loadBigEndian(const unsigned char* p)
{
    uint32_t word = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                    (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

inline void storeBigEndian(unsigned char* p, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    p[0] = static_cast<unsigned char>(word >> 24);
    p[1] = static_cast<unsigned char>(word >> 16);
    p[2] = static_cast<unsigned char>(word >> 8);
    p[3] = static_cast<unsigned char>(word);
}

// What a host-visible normalised value becomes once the plug-in has quantised it
// to its step: the nearest step, inside 0..1; a value that is not a number keeps
// the previous one.
inline float expectedNormalized(int32_t index, float value, float previous)
{
    if (std::isnan(value))
        return previous;
    double clamped = std::min(1.0, std::max(0.0, static_cast<double>(value)));
    double steps = stepsOf(index);
    return static_cast<float>(std::floor(steps * clamped + 0.5) / steps);
}

// A normalised value whose quantised form is known without doubt: within a third
// of a step of step k.
inline float unambiguousValue(Random& random, int32_t index, int32_t* k)
{
    int32_t steps = stepsOf(index);
    *k = random.uniform(0, steps);
    float jitter = random.uniformFloat(-0.3f, 0.3f) / static_cast<float>(steps);
    float value = static_cast<float>(*k) / static_cast<float>(steps) + jitter;
    return std::min(1.0f, std::max(0.0f, value));
}

// The bank as the calls so far must have left it: raw record bytes, the current
// program and the live normalised values.
struct BankModel
{
    unsigned char bank[kBankSize];
    int32_t current = 0;
    float live[kParams];

    // Starts from what the plug-in holds now.
    void capture(hostlib::PluginHost& host)
    {
        std::vector<unsigned char> chunk = host.getChunk(false);
        EXPECT_EQ(chunk.size(), kBankSize);
        std::memset(bank, 0, sizeof(bank));
        std::memcpy(bank, chunk.data(), std::min(chunk.size(), kBankSize));
        current = host.program();
        for (int32_t i = 0; i < kParams; ++i)
            live[i] = host.getParameter(i);
    }
    unsigned char* record(int32_t program) { return bank + static_cast<size_t>(program) * kRecordSize; }
    void storeCurrent()
    {
        for (int32_t i = 0; i < kParams; ++i)
            storeBigEndian(record(current) + 4 * i, live[i]);
    }
    void loadCurrent()
    {
        for (int32_t i = 0; i < kParams; ++i)
            live[i] = expectedNormalized(i, loadBigEndian(record(current) + 4 * i), live[i]);
    }

    void setParameter(int32_t index, float value)
    {
        if (index >= 0 && index < kParams)
            live[index] = expectedNormalized(index, value, live[index]);
    }
    void setProgram(intptr_t program)
    {
        if (program < 0 || program >= kPrograms)
            return;
        storeCurrent();
        current = static_cast<int32_t>(program);
        loadCurrent();
    }
    void setProgramName(const char* text)
    {
        // The interface layer reads at most 255 characters, the program keeps 63.
        size_t n = strnlen(text, 63);
        unsigned char* name = record(current) + kNameOffset;
        std::memset(name, 0, kNameSize);
        std::memcpy(name, text, n);
    }
    void setChunk(const unsigned char* data, intptr_t size, bool isProgram)
    {
        if (!data || size <= 0)
            return;
        storeCurrent();
        size_t limit = isProgram ? kRecordSize : kBankSize;
        std::memmove(isProgram ? record(current) : bank, data, std::min(static_cast<size_t>(size), limit));
        for (int32_t p = 0; p < kPrograms; ++p)
            for (int32_t i = 0; i < kParams; ++i)
                storeBigEndian(record(p) + 4 * i, storedValue(i, loadBigEndian(record(p) + 4 * i)));
        loadCurrent();
    }
    // string2parameter: a physical value, clamped to the range, not quantised.
    void setPhysical(int32_t index, float physical)
    {
        if (index < 0 || index >= kParams)
            return;
        const Descriptor& d = kDescriptors[index];
        physical = std::min(std::max(physical, d.min), d.max);
        live[index] = (physical - d.min) * (d.max - d.min == 1.0f ? 1.0f : 1.0f / (d.max - d.min));
    }

    // Compares the plug-in's bank chunk, current program and live values with the
    // model: values within a rounding error, names byte for byte.
    ::testing::AssertionResult matches(hostlib::PluginHost& host)
    {
        if (host.program() != current)
            return ::testing::AssertionFailure()
                   << "current program " << host.program() << ", expected " << current;
        for (int32_t i = 0; i < kParams; ++i)
        {
            float value = host.getParameter(i);
            if (!(value >= 0.0f && value <= 1.0f))
                return ::testing::AssertionFailure()
                       << "parameter " << i << " is " << value << ", outside 0..1";
            if (std::fabs(value - live[i]) > 1e-5f)
                return ::testing::AssertionFailure()
                       << "parameter " << i << " is " << value << ", expected " << live[i];
        }
        std::vector<unsigned char> chunk = host.getChunk(false);
        storeCurrent();
        if (chunk.size() != kBankSize)
            return ::testing::AssertionFailure() << "bank chunk of " << chunk.size() << " bytes";
        for (int32_t p = 0; p < kPrograms; ++p)
        {
            const unsigned char* got = chunk.data() + static_cast<size_t>(p) * kRecordSize;
            for (int32_t i = 0; i < kParams; ++i)
            {
                float a = loadBigEndian(got + 4 * i);
                float b = loadBigEndian(record(p) + 4 * i);
                if (!(a >= 0.0f && a <= 1.0f))
                    return ::testing::AssertionFailure()
                           << "program " << p << " value " << i << " is " << a << ", outside 0..1";
                bool same = (std::isnan(a) && std::isnan(b)) || a == b || std::fabs(a - b) <= 1e-5f;
                if (!same)
                    return ::testing::AssertionFailure()
                           << "program " << p << " value " << i << " is " << a << ", expected " << b;
            }
            if (std::memcmp(got + kNameOffset, record(p) + kNameOffset, kNameSize) != 0)
                return ::testing::AssertionFailure() << "program " << p << " name differs";
        }
        return ::testing::AssertionSuccess();
    }
};

} // namespace abuse
