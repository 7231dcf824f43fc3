// zarvex-demo-sound OUT.wav: synthesises the demo input for `make demo`, sixteen
// seconds of a slowly changing sawtooth chord over a simple drum loop, stereo,
// 44100 Hz, 32-bit float: long enough for two full sweeps of the classic flanger
// (0.15 Hz). Deterministic: the same bytes on every run.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "standardLib/MathConstants.h"

namespace
{

constexpr int kRate = 44100;
constexpr double kSeconds = 16.0;
using standardLib::kPi;
constexpr double kBeat = 60.0 / 110.0; // 110 beats per minute

// Band-limited sawtooth from its first harmonics, so nothing aliases.
double saw(double phase, double frequency)
{
    double sum = 0.0;
    for (int k = 1; k * frequency < kRate / 2.5 && k <= 24; ++k)
        sum += std::sin(2.0 * kPi * k * phase) / k;
    return sum * (2.0 / kPi);
}

// Deterministic white noise in -1..1.
struct Noise
{
    uint32_t state = 0x2545F491u;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: zarvex-demo-sound OUT.wav\n");
        return 2;
    }
    const int frames = static_cast<int>(kSeconds * kRate);
    std::vector<float> out(static_cast<size_t>(frames) * 2);

    // Two chords of three notes (A minor, F major), changing every two bars.
    const double chords[2][3] = {{220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}};
    std::vector<double> phases(3, 0.0);
    double lowpass[2] = {0.0, 0.0};
    Noise noise;
    double hatState = 0.0;

    for (int n = 0; n < frames; ++n)
    {
        const double t = static_cast<double>(n) / kRate;
        const int chord = static_cast<int>(t / (8.0 * kBeat)) % 2;
        double left = 0.0, right = 0.0;

        // Pad: three detuned sawtooth voices, softened by a one-pole low-pass.
        double pad[2] = {0.0, 0.0};
        for (int v = 0; v < 3; ++v)
        {
            const double f = chords[chord][v];
            phases[v] += f / kRate;
            phases[v] -= std::floor(phases[v]);
            const double s = saw(phases[v], f);
            pad[0] += s * (1.0 - 0.3 * v);
            pad[1] += s * (0.4 + 0.3 * v);
        }
        const double swell = 0.6 + 0.4 * std::sin(2.0 * kPi * t / kSeconds);
        for (int c = 0; c < 2; ++c)
        {
            lowpass[c] += 0.18 * (pad[c] - lowpass[c]);
            (c == 0 ? left : right) += 0.16 * swell * lowpass[c];
        }

        // Drums, from the position inside the beat.
        const double beatPos = std::fmod(t, kBeat);
        const int beat = static_cast<int>(t / kBeat) % 4;
        // Kick on every beat: a falling sine with a quick decay.
        {
            // Frequency 50 + 90 e^(-30 k) Hz, integrated into the phase.
            const double k = beatPos;
            const double kick = std::sin(2.0 * kPi * (50.0 * k + 90.0 / 30.0 * (1.0 - std::exp(-k * 30.0)))) *
                                std::exp(-k * 9.0);
            left += 0.5 * kick;
            right += 0.5 * kick;
        }
        const double white = noise.next();
        // Snare on beats 2 and 4: noise with a body tone.
        if (beat == 1 || beat == 3)
        {
            const double env = std::exp(-beatPos * 22.0);
            const double snare = env * (0.6 * white + 0.4 * std::sin(2.0 * kPi * 190.0 * beatPos));
            left += 0.28 * snare;
            right += 0.28 * snare;
        }
        // Closed hi-hat on every half beat: high-passed noise, very short.
        {
            const double half = std::fmod(t, kBeat / 2.0);
            hatState += 0.35 * (white - hatState);
            const double hat = (white - hatState) * std::exp(-half * 70.0);
            left += 0.10 * hat;
            right += 0.13 * hat;
        }

        // Fade in and out to avoid clicks at the ends.
        const double edge = std::min({1.0, t / 0.01, (kSeconds - t) / 0.3});
        out[static_cast<size_t>(n) * 2] = static_cast<float>(left * edge);
        out[static_cast<size_t>(n) * 2 + 1] = static_cast<float>(right * edge);
    }

    // Peak at 0.8 leaves room for the flanger's resonance.
    float peak = 0.0f;
    for (float s : out)
        peak = std::max(peak, std::fabs(s));
    if (peak > 0.0f)
        for (float& s : out)
            s *= 0.8f / peak;

    SF_INFO info{};
    info.channels = 2;
    info.samplerate = kRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file)
    {
        std::fprintf(stderr, "zarvex-demo-sound: cannot write '%s': %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    // No PEAK chunk: it carries a time stamp, and the file should not change between runs.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_count_t written = sf_writef_float(file, out.data(), frames);
    if (sf_close(file) != 0 || written != frames)
    {
        std::fprintf(stderr, "zarvex-demo-sound: cannot write '%s'\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
