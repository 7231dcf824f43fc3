/*
 * Converts between sound files on disk and one float vector per channel, and synthesises a
 * repeatable test signal. libsndfile works on interleaved frames, so both file functions go
 * through a temporary buffer with sample c of frame i at i * channels + c; in stereo, frame 3 of
 * channel 1 sits at index 7. Failures come back as false plus a message that begins with the path.
 */
#include "HostAudio.h"

#include <sndfile.h>

#include <cmath>

namespace hosts
{

bool readAudio(const std::string& path, Audio& audio, std::string& error)
{
    // Cleared first and filled only after the length check, so a failed read leaves no old samples
    // behind.
    audio = Audio{};
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
    {
        // No handle exists after a failed open, so the reason is asked for with a null one.
        error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    std::vector<float> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    if (got != info.frames)
    {
        error = path + ": short read";
        return false;
    }
    audio.sampleRate = info.samplerate;
    audio.format = info.format;
    audio.channels.assign(static_cast<size_t>(info.channels),
                          std::vector<float>(static_cast<size_t>(info.frames)));
    for (sf_count_t i = 0; i < info.frames; ++i)
        for (int c = 0; c < info.channels; ++c)
            audio.channels[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                interleaved[static_cast<size_t>(i * info.channels + c)];
    return true;
}

bool writeAudio(const std::string& path, const Audio& audio, std::string& error)
{
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = static_cast<int>(audio.channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
    {
        error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    // Channel 0 sets the length; the other channels must hold at least as many samples.
    const int64_t frames = audio.frames();
    std::vector<float> interleaved(static_cast<size_t>(frames) * audio.channels.size());
    for (int64_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < audio.channels.size(); ++c)
            interleaved[static_cast<size_t>(i) * audio.channels.size() + c] =
                audio.channels[c][static_cast<size_t>(i)];
    const sf_count_t put = sf_writef_float(file, interleaved.data(), frames);
    // Closing can still fail while finishing the file, so its result counts as well.
    const int closed = sf_close(file);
    if (put != frames || closed != 0)
    {
        error = path + ": write failed";
        return false;
    }
    return true;
}

std::vector<float> testSignal(int channel, int64_t frames, int sampleRate)
{
    static const double kPartials[2][3] = {{220.0, 1330.0, 4110.0}, {275.0, 1710.0, 5230.0}};
    const double* partials = kPartials[channel & 1];
    const double twoPi = 6.283185307179586;
    uint32_t seed = channel == 0 ? 0x1234567u : 0x7654321u;
    std::vector<float> out(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        double v = 0.0;
        for (int k = 0; k < 3; ++k)
            v += 0.09 * std::sin(twoPi * partials[k] * t);
        // Linear congruential noise: the same on every machine.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of the seed map to -1 up to just under 1. Sines and noise together stay
        // within 3 * 0.09 + 0.04 = 0.31.
        v += 0.04 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
        out[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return out;
}

} // namespace hosts
