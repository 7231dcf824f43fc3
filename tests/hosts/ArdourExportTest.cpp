// Checks on what Ardour made of the Linux module: run-ardour.sh (the CTest
// fixture ArdourRender) scanned it, rendered a stereo signal through it in a
// headless session and exported the result; our own zarvex-render processed the
// same input with the same program. The folder comes from ZARVEX_ARDOUR_WORK.
#include "HostAudio.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string workDir()
{
    // An unset variable becomes an empty string, because building a std::string from a null
    // pointer is undefined; SetUp then reports it.
    const char* dir = std::getenv("ZARVEX_ARDOUR_WORK");
    return dir ? dir : "";
}

bool exists(const std::string& path)
{
    std::ifstream in(path);
    return in.good();
}

std::string readText(const std::string& path)
{
    // A file that cannot be opened reads as empty text, so searching a missing log for a phrase
    // simply fails.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The report is one "key value..." per line; a key may repeat.
std::multimap<std::string, std::string> readReport(const std::string& path)
{
    std::multimap<std::string, std::string> report;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        // Splits at the first space only, so a value may hold spaces itself: "export 0 96000"
        // gives the key export and the value "0 96000".
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            report.emplace(line, "");
        else
            report.emplace(line.substr(0, space), line.substr(space + 1));
    }
    return report;
}

// Values come back in file order, since a multimap keeps equal keys in insertion order. The tests
// that match item i with index i depend on this.
std::vector<std::string> values(const std::multimap<std::string, std::string>& report, const std::string& key)
{
    std::vector<std::string> out;
    auto range = report.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

// Suits keys that occur once, as find may return any of several equal ones. The text given for an
// absent key parses as 0 when read as a number, which the latency and region checks reject.
std::string value(const std::multimap<std::string, std::string>& report, const std::string& key)
{
    auto it = report.find(key);
    return it == report.end() ? std::string("<missing>") : it->second;
}

// Root mean square over the half-open range from..to, summed in double to keep precision over long
// signals. An empty range gives 0. The indices are not checked, so the caller must keep the range
// inside the vector.
double rms(const std::vector<float>& x, int64_t from, int64_t to)
{
    double sum = 0.0;
    for (int64_t i = from; i < to; ++i)
        sum += static_cast<double>(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i)];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

class ArdourRun : public ::testing::Test
{
  protected:
    // The skip marker is tested before the completion marker, so a skipped run is not reported as
    // a failed one. A skip or a fatal assertion here also keeps the test body from running, so
    // bodies can count on the report having been read.
    void SetUp() override
    {
        m_dir = workDir();
        ASSERT_FALSE(m_dir.empty()) << "ZARVEX_ARDOUR_WORK is not set: run through CTest";
        if (exists(m_dir + "/skipped"))
            GTEST_SKIP() << "the Ardour run was skipped: " << readText(m_dir + "/skipped");
        ASSERT_TRUE(exists(m_dir + "/complete")) << "the Ardour run in " << m_dir << " did not complete";
        m_report = readReport(m_dir + "/report.txt");
    }

    std::string m_dir;
    std::multimap<std::string, std::string> m_report;
};

// 'ZVXQ' as the 32-bit number hosts print: first character in the high byte.
const long kUniqueId = ('Z' << 24) | ('V' << 16) | ('X' << 8) | 'Q';

TEST_F(ArdourRun, ScannerAcceptedTheModuleWithItsIdentityAndChannels)
{
    EXPECT_NE(readText(m_dir + "/scan.log").find("Found Plugin"), std::string::npos);
    const std::string cache = readText(m_dir + "/scan-cache.xml");
    for (const std::string& attribute :
         {"id=\"" + std::to_string(kUniqueId) + "\"", std::string("name=\"Zarvex\""),
          std::string("creator=\"Veltrona International\""), std::string("category=\"Effect\""),
          std::string("n_inputs=\"6\""), std::string("n_outputs=\"6\""),
          std::string("can_process_replace=\"1\"")})
        EXPECT_NE(cache.find(attribute), std::string::npos) << attribute << " missing in\n" << cache;
}

TEST_F(ArdourRun, HostSawTenProgramsAndSixParameters)
{
    EXPECT_EQ(value(m_report, "plugin"), "Zarvex");
    EXPECT_EQ(value(m_report, "maker"), "Veltrona International");
    EXPECT_EQ(value(m_report, "unique_id"), std::to_string(kUniqueId));

    EXPECT_EQ(value(m_report, "programs"), "10");
    const std::vector<std::string> programs = values(m_report, "program");
    ASSERT_EQ(programs.size(), 10u);
    // Listed by their names (effGetProgramNameIndexed), not as "Preset n".
    const char* const programNames[] = {
        "classic flanger", "slow flanger", "weeper",      "fast flanger", "up and down",
        "swirl",           "rotor spread", "black stomp", "blur",         "windmill"};
    for (int i = 0; i < 10; ++i)
    {
        const std::string& line = programs[static_cast<size_t>(i)];
        char uri[64];
        std::snprintf(uri, sizeof uri, "VST:%ld:%04d", kUniqueId, i);
        EXPECT_EQ(line.rfind(uri, 0), 0u) << line;
        const std::string name = programNames[i];
        EXPECT_TRUE(line.size() > name.size() &&
                    line.compare(line.size() - name.size(), name.size(), name) == 0)
            << "program " << i << " is listed as '" << line << "', not by its name '" << name << "'";
        EXPECT_EQ(line.find("Preset"), std::string::npos) << line;
    }

    EXPECT_EQ(value(m_report, "parameters"), "6");
    const std::vector<std::string> parameters = values(m_report, "parameter");
    ASSERT_EQ(parameters.size(), 6u);
    std::set<std::string> names;
    for (int i = 0; i < 6; ++i)
    {
        const std::string& line = parameters[static_cast<size_t>(i)];
        const std::string prefix = std::to_string(i) + " ";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        const std::string name = line.substr(prefix.size());
        EXPECT_FALSE(name.empty()) << "parameter " << i << " has no name";
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 6u) << "parameter names repeat";

    // The same names as our own host reads from the module.
    std::istringstream list(readText(m_dir + "/zarvex-list.txt"));
    std::set<std::string> words;
    for (std::string word; list >> word;)
        words.insert(word);
    for (const std::string& name : names)
        EXPECT_EQ(words.count(name), 1u) << name << " is not in zarvex-render --list";
}

// The controls Ardour makes follow effGetParameterProperties: Shape is a toggle
// (not a slider of 300 steps), the others step by their own steps.
TEST_F(ArdourRun, ShapeIsAToggleAndTheOthersStepByTheirSteps)
{
    const std::vector<std::string> descriptors = values(m_report, "descriptor");
    ASSERT_EQ(descriptors.size(), 6u);
    const double steps[6] = {0.0, 1.0 / 1000, 1.0 / 50, 1.0 / 100, 1.0 / 200, 1.0 / 199};
    for (int i = 0; i < 6; ++i)
    {
        std::istringstream line(descriptors[static_cast<size_t>(i)]);
        int index = -1;
        std::string kind;
        double lower = -1.0, upper = -1.0, step = -1.0;
        line >> index >> kind >> lower >> upper >> step;
        EXPECT_EQ(index, i);
        EXPECT_EQ(kind, i == 0 ? "toggle" : "range") << descriptors[static_cast<size_t>(i)];
        EXPECT_EQ(lower, 0.0) << i;
        EXPECT_EQ(upper, 1.0) << i;
        if (i > 0)
        {
            EXPECT_NEAR(step, steps[i], 1e-6) << i;
        }
    }
}

TEST_F(ArdourRun, TrackStayedStereoAndHostReadTheLatency)
{
    // Strict I/O keeps the six-channel plug-in from widening the track.
    EXPECT_EQ(value(m_report, "track_channels"), "2 2");
    EXPECT_EQ(value(m_report, "latency"), "1024");
}

class ArdourExport : public ArdourRun
{
  protected:
    void SetUp() override
    {
        // A skip or fatal assertion in the base SetUp returns from that function alone, so its
        // outcome must be checked before reading audio that may not exist.
        ArdourRun::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(hosts::readAudio(m_dir + "/export/zarvex-ardour.wav", m_export, error)) << error;
        ASSERT_TRUE(hosts::readAudio(m_dir + "/dry.wav", m_dry, error)) << error;
        ASSERT_TRUE(hosts::readAudio(m_dir + "/expected.wav", m_render, error)) << error;
        std::istringstream region(value(m_report, "region"));
        region >> m_nRegionStart >> m_nRegionLength;
        ASSERT_GT(m_nRegionLength, 0) << "no region in the report";
        ASSERT_EQ(m_dry.channels.size(), 2u);
        // The dry file begins at the session's start, so the region ends at its last frame. The
        // tests below use m_dry.frames() as the end of the region for this reason.
        ASSERT_EQ(m_dry.frames(), m_nRegionStart + m_nRegionLength);
    }

    hosts::Audio m_export;
    hosts::Audio m_dry;
    hosts::Audio m_render;
    int64_t m_nRegionStart = 0;
    int64_t m_nRegionLength = 0;
};

TEST_F(ArdourExport, IsStereoFloatAtTheSessionRateOverTheRange)
{
    EXPECT_EQ(m_export.channels.size(), 2u);
    EXPECT_EQ(m_export.sampleRate, 48000);
    EXPECT_EQ(m_export.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
    EXPECT_EQ(m_export.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    // The range asked for before the export ran: Ardour may have died after it.
    std::istringstream range(value(m_report, "export_range"));
    int64_t start = -1, end = -1;
    range >> start >> end;
    EXPECT_EQ(start, 0);
    EXPECT_EQ(m_export.frames(), end - start);
}

TEST_F(ArdourExport, MatchesOurOwnRenderOfTheSameProgramAfterTheLatency)
{
    ASSERT_EQ(m_render.channels.size(), 2u);
    // Our render is the raw stream of a fresh plug-in that first heard the
    // silence Ardour fed it before the session's start (the stream offset the
    // probe found), late by the latency the plug-in reports. Ardour compensates
    // that latency, so export frame n is render frame n + offset + latency.
    const int64_t latency = std::atol(value(m_report, "latency").c_str());
    ASSERT_GT(latency, 0);
    const int64_t offset = std::atol(readText(m_dir + "/stream-offset").c_str());
    ASSERT_GE(offset, 0);
    // With an offset of 2048 and a latency of 1024, export frame 0 is compared with render frame
    // 3072.
    const int64_t shift = offset + latency;
    // Negative when the render is shorter than the shift; the check below stops that before any
    // sample is indexed.
    const int64_t frames = std::min(m_export.frames(), m_render.frames() - shift);
    ASSERT_GE(frames, m_dry.frames()) << "the render is too short to cover the input";
    for (size_t c = 0; c < 2; ++c)
    {
        double worst = 0.0;
        int64_t worstAt = -1;
        for (int64_t i = 0; i < frames; ++i)
        {
            const double d = std::fabs(static_cast<double>(m_export.channels[c][static_cast<size_t>(i)]) -
                                       m_render.channels[c][static_cast<size_t>(i + shift)]);
            // Strictly greater keeps the first frame that has the largest difference. worstAt
            // stays -1 when the two signals are identical.
            if (d > worst)
            {
                worst = d;
                worstAt = i;
            }
        }
        EXPECT_LT(worst, 1e-5) << "channel " << c << ", worst at export frame " << worstAt;
        // A silent pair would match trivially.
        EXPECT_GT(rms(m_export.channels[c], m_nRegionStart, m_dry.frames()), 0.02) << "channel " << c;
    }
}

TEST_F(ArdourExport, IsFlangedNotJustTheDrySignal)
{
    // Take out the best-fitting plain gain: what is left over the region is what
    // the comb filter and its sweep did to the signal.
    for (size_t c = 0; c < 2; ++c)
    {
        const std::vector<float>& dry = m_dry.channels[c];
        const std::vector<float>& wet = m_export.channels[c];
        ASSERT_GE(wet.size(), dry.size());
        double dw = 0.0, dd = 0.0;
        for (int64_t i = m_nRegionStart; i < m_dry.frames(); ++i)
        {
            dw += static_cast<double>(dry[static_cast<size_t>(i)]) * wet[static_cast<size_t>(i)];
            dd += static_cast<double>(dry[static_cast<size_t>(i)]) * dry[static_cast<size_t>(i)];
        }
        // The least-squares gain, sum of dry x wet over sum of dry squared. If wet were just dry
        // at half level, it would be 0.5 and the residual zero. A silent dry signal gives 0
        // instead of a division by zero.
        const double gain = dd > 0.0 ? dw / dd : 0.0;
        std::vector<float> residual(dry.size(), 0.0f);
        for (int64_t i = m_nRegionStart; i < m_dry.frames(); ++i)
            residual[static_cast<size_t>(i)] =
                static_cast<float>(wet[static_cast<size_t>(i)] - gain * dry[static_cast<size_t>(i)]);
        const double wetLevel = rms(wet, m_nRegionStart, m_dry.frames());
        EXPECT_GT(wetLevel, 0.02) << "channel " << c << " is silent";
        // What a plain gain cannot explain must exceed 30% of the wet level, which is about 9% of
        // its energy (0.3 squared).
        EXPECT_GT(rms(residual, m_nRegionStart, m_dry.frames()), 0.3 * wetLevel) << "channel " << c;
    }
}

} // namespace
