// Prepares the audio of the Ardour test. Headless Ardour cannot import audio, so
// the session records a take from its dummy back end first, and
//   takes TAKE_LEFT TAKE_RIGHT DRY_OUT REGION_START FRAMES RATE
// replaces the two mono take files with FRAMES of the test signal at RATE (the
// take's length and rate as the session reports them: the capture files are
// never read, so how far Ardour got with them does not matter) and writes
// DRY_OUT, the stereo input as the session plays it from its start;
//   pad IN OUT FRAMES
// writes IN preceded by FRAMES of silence (what the plug-in heard before the
// session's start reached it);
//   complete FILE CHANNELS FRAMES
// answers 0 when FILE reads as audio of exactly CHANNELS channels and FRAMES
// frames (a host that died while writing it leaves less, or no valid file).
#include "HostAudio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

bool parseFrames(const char* text, long& frames)
{
    char* end = nullptr;
    frames = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && frames >= 0;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

int writeTakes(const char* leftPath, const char* rightPath, const char* dryPath, long start, long frames,
               long rate)
{
    if (rate < 8000 || frames < rate / 2)
        return fail("a take of " + std::to_string(frames) + " frames at " + std::to_string(rate) +
                    " Hz is too short for the test");
    std::string error;
    hosts::Audio dry;
    dry.sampleRate = static_cast<int>(rate);
    const char* paths[2] = {leftPath, rightPath};
    for (int c = 0; c < 2; ++c)
    {
        hosts::Audio mono;
        mono.sampleRate = static_cast<int>(rate);
        mono.channels.push_back(hosts::testSignal(c, frames, static_cast<int>(rate)));
        if (!hosts::writeAudio(paths[c], mono, error))
            return fail(error);
        std::vector<float> timeline(static_cast<size_t>(start), 0.0f);
        timeline.insert(timeline.end(), mono.channels[0].begin(), mono.channels[0].end());
        dry.channels.push_back(std::move(timeline));
    }
    if (!hosts::writeAudio(dryPath, dry, error))
        return fail(error);
    std::printf("%ld frames at %ld Hz per take, region start %ld\n", frames, rate, start);
    return 0;
}

int pad(const char* inPath, const char* outPath, long frames)
{
    std::string error;
    hosts::Audio audio;
    if (!hosts::readAudio(inPath, audio, error))
        return fail(error);
    for (std::vector<float>& channel : audio.channels)
        channel.insert(channel.begin(), static_cast<size_t>(frames), 0.0f);
    if (!hosts::writeAudio(outPath, audio, error))
        return fail(error);
    return 0;
}

int complete(const char* path, long channels, long frames)
{
    std::string error;
    hosts::Audio audio;
    if (!hosts::readAudio(path, audio, error))
        return fail(error);
    if (static_cast<long>(audio.channels.size()) != channels || audio.frames() != frames)
        return fail(std::string(path) + ": " + std::to_string(audio.channels.size()) + " channels of " +
                    std::to_string(audio.frames()) + " frames, expected " + std::to_string(channels) +
                    " of " + std::to_string(frames));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    long frames = 0, start = 0, rate = 0;
    if (argc == 8 && std::strcmp(argv[1], "takes") == 0 && parseFrames(argv[5], start) &&
        parseFrames(argv[6], frames) && parseFrames(argv[7], rate))
        return writeTakes(argv[2], argv[3], argv[4], start, frames, rate);
    if (argc == 5 && std::strcmp(argv[1], "pad") == 0 && parseFrames(argv[4], frames))
        return pad(argv[2], argv[3], frames);
    long channels = 0;
    if (argc == 5 && std::strcmp(argv[1], "complete") == 0 && parseFrames(argv[3], channels) &&
        parseFrames(argv[4], frames))
        return complete(argv[2], channels, frames);
    std::fprintf(stderr,
                 "usage: %s takes TAKE_LEFT TAKE_RIGHT DRY_OUT REGION_START FRAMES RATE\n"
                 "       %s pad IN OUT FRAMES\n"
                 "       %s complete FILE CHANNELS FRAMES\n",
                 argv[0], argv[0], argv[0]);
    return 2;
}
