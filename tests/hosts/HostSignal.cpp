// Puts the test signal into a closed Ardour session: overwrites the two mono take
// files of a stereo recording with the signal (same length and rate) and writes
// the stereo input the session plays, as heard from the session's start, for the
// reference render. Headless Ardour cannot import audio, so the session records
// a take from its dummy back end first and this tool replaces its contents.
//
// Usage: zarvex-host-signal TAKE_LEFT TAKE_RIGHT DRY_OUT REGION_START_FRAMES
#include "HostAudio.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s TAKE_LEFT TAKE_RIGHT DRY_OUT REGION_START_FRAMES\n", argv[0]);
        return 2;
    }
    const long start = std::strtol(argv[4], nullptr, 10);
    if (start < 0)
    {
        std::fprintf(stderr, "region start must not be negative\n");
        return 2;
    }
    std::string error;
    hosts::Audio take;
    if (!hosts::readAudio(argv[1], take, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int64_t frames = take.frames();
    const int rate = take.sampleRate;
    if (frames < rate / 2)
    {
        std::fprintf(stderr, "%s: the take is too short (%lld frames)\n", argv[1], static_cast<long long>(frames));
        return 1;
    }

    hosts::Audio dry;
    dry.sampleRate = rate;
    for (int c = 0; c < 2; ++c)
    {
        hosts::Audio mono;
        mono.sampleRate = rate;
        mono.channels.push_back(hosts::testSignal(c, frames, rate));
        if (!hosts::writeAudio(argv[1 + c], mono, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::vector<float> timeline(static_cast<size_t>(start), 0.0f);
        timeline.insert(timeline.end(), mono.channels[0].begin(), mono.channels[0].end());
        dry.channels.push_back(std::move(timeline));
    }
    if (!hosts::writeAudio(argv[3], dry, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%lld frames at %d Hz per take, region start %ld\n", static_cast<long long>(frames), rate, start);
    return 0;
}
