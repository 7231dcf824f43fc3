/*
 * Gives the render tests their files and their way to run the command line. SetUp creates an empty
 * folder for each test and derives the input and output paths from it; a test then writes a
 * generated signal, runs the command line in-process and reads the result back. Output and error
 * text go to string streams, so tests can inspect them without a child process. SetUp has to run
 * before renderFiles, which uses the paths it sets.
 */
#include "RenderTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "render/CommandLine.h"

namespace rendertest
{

Audio testSignal(int channels, int sampleRate, size_t frames)
{
    Audio audio{channels, sampleRate, std::vector<float>(frames * static_cast<size_t>(channels))};
    // The channel count is part of the seed, so signals with different channel counts are
    // different sequences.
    uint32_t state = 12345u + static_cast<uint32_t>(channels);
    for (float& s : audio.samples)
    {
        state = state * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^24 gives 0 up to
        // just below 1, so 8388608 becomes 0.5 and ends as sample 0.
        s = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 1.8f;
    }
    return audio;
}

void writeWav(const std::string& path, const Audio& audio)
{
    SF_INFO info{};
    info.channels = audio.channels;
    info.samplerate = audio.sampleRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // On failure this leaves the function before the null handle is used.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_float(file, audio.samples.data(), static_cast<sf_count_t>(audio.frames())),
              static_cast<sf_count_t>(audio.frames()));
    sf_close(file);
}

Audio readWav(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return Audio{};
    Audio audio{info.channels, info.samplerate,
                std::vector<float>(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels))};
    sf_readf_float(file, audio.samples.data(), info.frames);
    sf_close(file);
    return audio;
}

RunResult runRender(const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"zarvex-render"};
    // argv borrows the characters of args, which outlive the call below.
    for (const auto& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    RunResult result;
    result.code = render::runCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

bool fileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

std::string scratchFolder(const std::string& name)
{
    std::filesystem::path dir = std::filesystem::current_path() / "scratch" / name;
    // Remains of an earlier run must go first, or checks that no output exists would find old
    // files.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void RenderFilesTest::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Names of parameterized tests contain slashes, as in "Cases/RenderBadInputTest", which would
    // otherwise create nested folders.
    for (char& c : name)
        if (c == '/')
            c = '_';
    dir = scratchFolder(name);
    input = dir + "/in.wav";
    output = dir + "/out.wav";
}

RunResult RenderFilesTest::renderFiles(std::vector<std::string> args, bool withFiles) const
{
    if (withFiles)
    {
        args.push_back(input);
        args.push_back(output);
    }
    return runRender(args);
}

int lineCount(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    // "a\nb" counts as 2 lines, "a\n" as 1 and an empty text as 0.
    if (!text.empty() && text.back() != '\n')
        ++lines;
    return lines;
}

} // namespace rendertest
