// Prepares the audio of the Ardour test. Headless Ardour cannot import audio, so
// the session records a take from its dummy back end first, and
//   takes TAKE_LEFT TAKE_RIGHT DRY_OUT REGION_START
// overwrites the two mono take files with the test signal (same length and rate)
// and writes DRY_OUT, the stereo input as the session plays it from its start;
//   pad IN OUT FRAMES
// writes IN preceded by FRAMES of silence (what the plug-in heard before the
// session's start reached it).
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

int writeTakes(const char* leftPath, const char* rightPath, const char* dryPath, long start)
{
    std::string error;
    hosts::Audio take;
    if (!hosts::readAudio(leftPath, take, error))
        return fail(error);
    const int64_t frames = take.frames();
    const int rate = take.sampleRate;
    if (frames < rate / 2)
        return fail(std::string(leftPath) + ": the take is too short");

    hosts::Audio dry;
    dry.sampleRate = rate;
    const char* paths[2] = {leftPath, rightPath};
    for (int c = 0; c < 2; ++c)
    {
        hosts::Audio mono;
        mono.sampleRate = rate;
        mono.channels.push_back(hosts::testSignal(c, frames, rate));
        if (!hosts::writeAudio(paths[c], mono, error))
            return fail(error);
        std::vector<float> timeline(static_cast<size_t>(start), 0.0f);
        timeline.insert(timeline.end(), mono.channels[0].begin(), mono.channels[0].end());
        dry.channels.push_back(std::move(timeline));
    }
    if (!hosts::writeAudio(dryPath, dry, error))
        return fail(error);
    std::printf("%lld frames at %d Hz per take, region start %ld\n", static_cast<long long>(frames), rate, start);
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

} // namespace

int main(int argc, char** argv)
{
    long frames = 0;
    if (argc == 6 && std::strcmp(argv[1], "takes") == 0 && parseFrames(argv[5], frames))
        return writeTakes(argv[2], argv[3], argv[4], frames);
    if (argc == 5 && std::strcmp(argv[1], "pad") == 0 && parseFrames(argv[4], frames))
        return pad(argv[2], argv[3], frames);
    std::fprintf(stderr,
                 "usage: %s takes TAKE_LEFT TAKE_RIGHT DRY_OUT REGION_START\n"
                 "       %s pad IN OUT FRAMES\n",
                 argv[0], argv[0]);
    return 2;
}
