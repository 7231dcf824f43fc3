// Peer flangers a user could pick instead of Zarvex, hosted through lilv so that
// they run on the same input in the same process: MDA ThruZero and Calf Flanger,
// both stereo, at their default settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace peers
{

struct PeerInfo
{
    const char* name;
    const char* uri;
};

extern const PeerInfo kPeers[2];

// One stereo instance of an LV2 plug-in with its control ports at their defaults.
class CPeerInstance;

// Enough stereo instances of one peer to cover a channel count (three for 5.1).
class CPeerRack
{
  public:
    // False from ok() when lilv does not know the plug-in (its package is missing).
    CPeerRack(const PeerInfo& peer, double sampleRate, int channels, int maxBlock);
    ~CPeerRack();
    CPeerRack(const CPeerRack&) = delete;
    CPeerRack& operator=(const CPeerRack&) = delete;

    bool ok() const { return m_bOk; }
    const std::string& error() const { return m_error; }
    // n <= maxBlock samples of every channel, out of place.
    void process(float* const* in, float* const* out, int n);

  private:
    bool m_bOk = false;
    std::string m_error;
    std::vector<std::unique_ptr<CPeerInstance>> m_instances;
};

} // namespace peers
