// Helpers of the render tests: small WAV files, in-process runs of the command line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rendertest
{

struct Audio
{
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples; // interleaved
    size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
    float at(size_t frame, int channel) const
    {
        return samples[frame * static_cast<size_t>(channels) + channel];
    }
};

// A deterministic signal in -0.9..0.9 that differs on every channel and frame.
Audio testSignal(int channels, int sampleRate, size_t frames);

// Writes 32-bit float WAV; fails the test when it cannot.
void writeWav(const std::string& path, const Audio& audio);
// Reads any file libsndfile knows; channels 0 when it cannot.
Audio readWav(const std::string& path);

struct RunResult
{
    int code = -1;
    std::string out;
    std::string err;
};

// Runs zarvex-render's command line in this process.
RunResult runRender(const std::vector<std::string>& args);

bool fileExists(const std::string& path);
// A fresh folder for one test (under the test's working directory); its path.
std::string scratchFolder(const std::string& name);

// A file's bytes; empty when it cannot be read.
std::string readBytes(const std::string& path);

// A test with a fresh scratch folder named after it, holding its input and output.
class RenderFilesTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    // Runs the command line with args, then the input and output paths when withFiles.
    RunResult renderFiles(std::vector<std::string> args, bool withFiles) const;

    std::string dir, input, output;
};

// Number of lines in a text (a last line without newline counts).
int lineCount(const std::string& text);

} // namespace rendertest
