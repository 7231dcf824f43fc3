// Audio files and the test signal shared by the Ardour round trip and its checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hosts
{

// A whole file in memory: one vector of samples per channel.
struct Audio
{
    int sampleRate = 0;
    int format = 0; // libsndfile's format word of the file read (container | sample type)
    std::vector<std::vector<float>> channels;

    int64_t frames() const { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].size()); }
};

// Reads any file libsndfile knows; answers false (and leaves audio empty) when it
// cannot be opened or read completely.
bool readAudio(const std::string& path, Audio& audio, std::string& error);

// Writes a 32-bit float WAV; answers false when the file cannot be written.
bool writeAudio(const std::string& path, const Audio& audio, std::string& error);

// The signal fed through the host: per channel a few partials and a little
// deterministic noise, about -10 dBFS, so that a comb filter shows in every band.
// Channel c (0 or 1) differs from the other in its partials and its noise seed.
std::vector<float> testSignal(int channel, int64_t frames, int sampleRate);

} // namespace hosts
