// Shared pieces of the integration tests: a started plug-in and audio buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hostlib/PluginHost.h"

namespace host_support
{

inline const char* modulePath()
{
    return ZARVEX_MODULE_PATH;
}

// Six channels of frames samples, separate or shared between input and output.
struct Audio
{
    Audio(int32_t frames, bool inPlace, float outputFill = 0.0f)
        : in(6, std::vector<float>(static_cast<size_t>(frames), 0.0f))
        , out(6, std::vector<float>(static_cast<size_t>(frames), outputFill))
    {
        for (size_t c = 0; c < 6; ++c)
        {
            inPtr[c] = in[c].data();
            outPtr[c] = inPlace ? in[c].data() : out[c].data();
        }
    }
    std::vector<std::vector<float>> in, out;
    float* inPtr[6];
    float* outPtr[6];
};

class PluginTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(host.start(modulePath())) << host.error(); }
    hostlib::PluginHost host;
};

} // namespace host_support
