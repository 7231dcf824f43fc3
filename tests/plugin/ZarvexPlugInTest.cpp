#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "PluginTestSupport.h"
#include "algo/ChannelCodes.h"
#include "standardLib/MathConstants.h"

using namespace testing_support;

namespace
{

std::string display(ZarvexPlugIn& p, int32_t index)
{
    // Zeroed so that an index for which nothing is written gives an empty string instead of stale
    // stack bytes.
    char text[256] = {};
    p.getParameterDisplay(index, text);
    return text;
}

// Big-endian bytes of a float, assembled by shifts so the expectation does not
// depend on the machine's byte order.
void bigEndian(float value, unsigned char out[4])
{
    uint32_t bits;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules. For 1.0f the
    // bits are 3F800000, so out becomes 3F, 80, 00, 00.
    std::memcpy(&bits, &value, 4);
    out[0] = static_cast<unsigned char>(bits >> 24);
    out[1] = static_cast<unsigned char>(bits >> 16);
    out[2] = static_cast<unsigned char>(bits >> 8);
    out[3] = static_cast<unsigned char>(bits);
}

TEST(ZarvexPlugIn, DeclaresItsIdentity)
{
    auto p = makePlugIn();
    AEffect* e = p->getAeffect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numInputs, 6);
    EXPECT_EQ(e->numOutputs, 6);
    EXPECT_EQ(e->numPrograms, 10);
    EXPECT_EQ(e->numParams, 6);
    EXPECT_EQ(e->uniqueID, fourCharCode('Z', 'V', 'X', 'Q'));
    EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_EQ(e->initialDelay, 1024); // before any algorithm: hosts read it at load
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_EQ(e->version, 1);
    EXPECT_FALSE(p->isAlgorithmReady());
}

// The position in displays is the parameter index, 0 to 5. The seventh entry, Reset, has no column
// because a program stores only six values.
struct FactoryValues
{
    const char* name;
    const char* displays[6];
};

// Display texts worked out from each factory value and its entry's step.
const FactoryValues kFactoryDisplays[10] = {
    {"classic flanger", {"Sin", "0.15", "70.00", "68.00", "79.50", "3.10"}},
    {"slow flanger", {"Sin", "0.09", "100.00", "68.00", "93.00", "1.70"}},
    {"weeper", {"Tri", "0.25", "100.00", "68.00", "6.00", "20.00"}}, // 0.5 rounds to the triangle
    {"fast flanger", {"Tri", "3.33", "68.00", "67.00", "80.50", "1.00"}},
    {"up and down", {"Tri", "0.47", "70.00", "100.00", "100.00", "1.40"}},
    {"swirl", {"Tri", "5.10", "70.00", "51.00", "100.00", "20.00"}},
    {"rotor spread", {"Sin", "0.30", "92.00", "74.00", "0.00", "0.10"}},
    {"black stomp", {"Sin", "0.30", "70.00", "59.00", "98.00", "20.00"}},
    {"blur", {"Tri", "2.89", "100.00", "73.00", "100.00", "2.00"}},
    {"windmill", {"Sin", "0.30", "100.00", "56.00", "87.50", "9.80"}},
};

TEST(ZarvexPlugIn, StartsOnTheFirstFactoryProgram)
{
    auto p = makePlugIn();
    EXPECT_EQ(p->getProgram(), 0);
    char name[256];
    p->getProgramName(name);
    EXPECT_STREQ(name, "classic flanger");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(display(*p, i), kFactoryDisplays[0].displays[i]) << "parameter " << i;
    // Physical values: whole steps of each entry.
    EXPECT_FLOAT_EQ(p->table().getValue(kLfoRate), 15 * 0.01f);
    EXPECT_FLOAT_EQ(p->table().getValue(kDelay), 30 * 0.1f + 0.1f);
    // The host reads back the factory's normalised values.
    EXPECT_NEAR(p->getParameter(kLfoRate), 0.015f, 1e-7f);
    EXPECT_NEAR(p->getParameter(kDelay), 30.0f / 199.0f, 1e-7f);
    // Normalised as (value - min) x 1 / (max - min), in single precision.
    EXPECT_EQ(p->getParameter(kLfoDepth), 70.0f * (1.0f / 100.0f));
    EXPECT_EQ(p->getParameter(kWet), 68.0f * (1.0f / 100.0f));
    EXPECT_EQ(p->getParameter(kFeedBack), 79.5f * (1.0f / 100.0f));
    EXPECT_NEAR(p->getParameter(kFeedBack), 0.795f, 1e-7f);
}

// Switches to every program in turn; each must show its factory name and values.
void expectFactoryPrograms(ZarvexPlugIn& p)
{
    for (int program = 0; program < 10; ++program)
    {
        p.setProgram(program);
        char name[256];
        p.getProgramName(name);
        EXPECT_STREQ(name, kFactoryDisplays[program].name);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(display(p, i), kFactoryDisplays[program].displays[i]) << name << " parameter " << i;
    }
}

TEST(ZarvexPlugIn, EveryFactoryProgramLoadsOnItsSteps)
{
    auto p = makePlugIn();
    expectFactoryPrograms(*p);
}

// ---- parameters ----

TEST(ZarvexPlugIn, SetParameterQuantisesAndTellsTheEditor)
{
    auto p = makePlugIn();
    auto* editor = new RecordingEditor(p.get());
    p->setParameter(kWet, 0.333f); // 100 steps of 1 %
    EXPECT_FLOAT_EQ(p->table().getValue(kWet), 33.0f);
    ASSERT_EQ(editor->updates.size(), 1u);
    EXPECT_EQ(editor->updates[0].first, kWet);
    EXPECT_FLOAT_EQ(editor->updates[0].second, 0.33f); // the quantised value, normalised

    p->setParameter(kReset, 1.0f); // editor-only entry: raw value, passed on unchanged
    EXPECT_EQ(p->table().getValue(kReset), 1.0f);
    EXPECT_EQ(p->getParameter(kReset), 1.0f);
    EXPECT_EQ(editor->updates.back(), std::make_pair(static_cast<int32_t>(kReset), 1.0f));

    p->setParameter(7, 0.5f);
    p->setParameter(-1, 0.5f);
    EXPECT_EQ(editor->updates.size(), 2u);
    EXPECT_EQ(p->getParameter(7), 0.0f);
    EXPECT_EQ(p->getParameter(-1), 0.0f);
}

// A normalised value outside 0..1 from the host is held to the range, so that no
// entry leaves its own (feedback above 100 % would let the loop grow without
// end); one that is not a number changes nothing and tells nobody.
struct OutOfRangeCase
{
    const char* name;
    float value;
    bool changes;
    float stored;     // FeedBack, percent
    float normalised; // what the host reads back and the editor is told
};

const OutOfRangeCase kOutOfRange[] = {
    {"JustAboveOne", 1.0000001f, true, 100.0f, 1.0f}, {"SevenAndAHalf", 7.5f, true, 100.0f, 1.0f},
    {"PlusInfinity", INFINITY, true, 100.0f, 1.0f},   {"JustBelowZero", -1e-7f, true, 0.0f, 0.0f},
    {"MinusThree", -3.0f, true, 0.0f, 0.0f},          {"MinusInfinity", -INFINITY, true, 0.0f, 0.0f},
    {"NotANumber", NAN, false, 79.5f, 0.795f},
};

void PrintTo(const OutOfRangeCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.value << ")";
}

// One FeedBack value when the value changed, nothing otherwise.
void expectOnlyFeedBack(const std::vector<std::pair<int32_t, float>>& got, bool changes, float value,
                        const char* receiver)
{
    if (!changes)
    {
        EXPECT_TRUE(got.empty()) << receiver;
        return;
    }
    ASSERT_EQ(got.size(), 1u) << receiver;
    EXPECT_EQ(got[0].first, kFeedBack) << receiver;
    EXPECT_FLOAT_EQ(got[0].second, value) << receiver;
}

class SetParameterOutOfRange : public ::testing::TestWithParam<OutOfRangeCase>
{
};

TEST_P(SetParameterOutOfRange, IsHeldToTheRange)
{
    const OutOfRangeCase& c = GetParam();
    auto p = makePlugIn(); // classic flanger: FeedBack 79.5 %
    p->resume();
    Buffers b(64);
    p->processReplacing(b.inPtr, b.outPtr, 64);
    p->applied.clear();
    auto* editor = new RecordingEditor(p.get());

    p->setParameter(kFeedBack, c.value);
    EXPECT_FLOAT_EQ(p->table().getValue(kFeedBack), c.stored);
    EXPECT_FLOAT_EQ(p->getParameter(kFeedBack), c.normalised);
    expectOnlyFeedBack(editor->updates, c.changes, c.normalised, "the editor");
    // What reaches the algorithm is the held value, in percent.
    p->processReplacing(b.inPtr, b.outPtr, 64);
    expectOnlyFeedBack(p->applied, c.changes, c.stored, "the algorithm");
}

INSTANTIATE_TEST_SUITE_P(ZarvexPlugIn, SetParameterOutOfRange, ::testing::ValuesIn(kOutOfRange),
                         [](const ::testing::TestParamInfo<OutOfRangeCase>& info)
                         { return info.param.name; });

TEST(ZarvexPlugIn, AutomationReportsOldAndNewForCoarseEntries)
{
    auto p = makePlugIn();
    FakeHost::calls().clear();
    p->setParameterAutomated(kLfoShape, 1.0f); // one step: old value, then new
    auto reports = FakeHost::automation();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].index, kLfoShape);
    EXPECT_EQ(reports[0].opt, 0.0f);
    EXPECT_EQ(reports[1].opt, 1.0f);

    // Clearing again keeps the two reports of the shape change out of the count for this call.
    FakeHost::calls().clear();
    p->setParameterAutomated(kWet, 0.5f); // 100 steps: only the new value
    reports = FakeHost::automation();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].index, kWet);
    EXPECT_EQ(reports[0].opt, 0.5f);

    FakeHost::calls().clear();
    p->setParameterAutomated(kReset, 1.0f); // unknown to the host: set, not reported
    p->setParameterAutomated(9, 1.0f);
    EXPECT_TRUE(FakeHost::automation().empty());
    EXPECT_EQ(p->table().getValue(kReset), 1.0f);
}

TEST(ZarvexPlugIn, ContinuousEntryReportsTwice)
{
    auto p = makePlugIn();
    // Adding an entry under an existing index replaces it. A step of 0 makes it continuous over
    // -100 to 100, so 0.25 becomes -100 + 0.25 * 200 = -50 with no rounding.
    p->table().addParameter(kWet, 0.0f, -100.0f, 100.0f, 0.0f, "", "Wet", "", kStyleAutomatable, true, 4);
    p->setParameter(kWet, 0.25f);
    EXPECT_EQ(p->table().getValue(kWet), -50.0f);
    EXPECT_EQ(p->getParameter(kWet), 0.25f);
    FakeHost::calls().clear();
    p->setParameterAutomated(kWet, 0.75f);
    auto reports = FakeHost::automation();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].opt, 0.25f);
    EXPECT_EQ(reports[1].opt, 0.75f);
}

TEST(ZarvexPlugIn, NamesAndLabels)
{
    auto p = makePlugIn();
    const char* names[7] = {"Shape", "Rate", "Depth", "Wet", "Feedback", "Delay", "Reset"};
    const char* labels[7] = {"", "Hz", "%", "%", "%", "ms", ""};
    for (int i = 0; i < 7; ++i)
    {
        char text[256];
        p->getParameterName(i, text);
        EXPECT_STREQ(text, names[i]);
        p->getParameterLabel(i, text);
        EXPECT_STREQ(text, labels[i]);
    }
    // The buffer is filled beforehand so that an empty result proves the call wrote a terminator
    // and did not merely return early.
    char text[256] = "untouched";
    p->getParameterName(7, text);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "untouched");
    p->getParameterLabel(-2, text);
    EXPECT_STREQ(text, "");
    p->getParameterName(0, nullptr); // a null text is ignored
    p->getParameterLabel(0, nullptr);
    p->getParameterDisplay(0, nullptr);
}

// The label with the e acute is split into two literals because the letter c is a hex digit.
// Joined, the escape would take it in as a third digit.
struct LabelCase
{
    const char* utf8;
    const char* western;
};

// UTF-8 labels as a Western (Windows-1252) host receives them: one byte each.
const LabelCase kWesternLabels[] = {
    {"ms", "ms"},
    {"\xC2\xB5s", "\xB5s"},   // micro sign
    {"\xC2\xB0", "\xB0"},     // degree sign
    {"\xE2\x82\xAC", "\x80"}, // euro sign
    {"d\xC3\xA9"
     "c",
     "d\xE9"
     "c"},             // e acute
    {"\xCE\xA9", "?"}, // omega is not in the code page
};

TEST(ZarvexPlugIn, LabelsReachAWesternHostOneBytePerCharacter)
{
    auto p = makePlugIn();
    p->codePage = 1252;
    for (const LabelCase& c : kWesternLabels)
    {
        // The delay entry is registered again for each case with only its unit changed, so the
        // label read back comes from this row.
        p->table().addParameter(kDelay, 3.1f, 0.1f, 20.0f, 0.1f, c.utf8, "Delay", "Delay", kStyleAutomatable,
                                true, 4);
        char text[256];
        p->getParameterLabel(kDelay, text);
        EXPECT_EQ(std::string(text), c.western) << c.utf8;
    }
}

TEST(ZarvexPlugIn, DisplayTexts)
{
    auto p = makePlugIn();
    // Values go straight into the table here, in physical units. The shape has a single step, so
    // the text changes from Sin to Tri at exactly 0.5.
    p->table().setValue(kLfoShape, 0.49f);
    EXPECT_EQ(display(*p, kLfoShape), "Sin");
    p->table().setValue(kLfoShape, 0.5f);
    EXPECT_EQ(display(*p, kLfoShape), "Tri");
    p->table().setValue(kLfoRate, 0.333f);
    EXPECT_EQ(display(*p, kLfoRate), "0.33");
    p->table().setValue(kReset, 1.0f);
    EXPECT_EQ(display(*p, kReset), "1.00");
    EXPECT_EQ(display(*p, 7), "");
}

// The stored field is the expected physical value, and it is compared only when answer is true.
// For refused text the test uses the value read beforehand.
struct TextCase
{
    int32_t index;
    const char* text;
    bool answer;
    float stored;
};

TEST(ZarvexPlugIn, String2ParameterReadsPhysicalValues)
{
    // Text is read in the unit of the parameter and not as a normalised value. A leading blank and
    // a trailing unit are skipped, and numbers outside the range land on its nearest end: 150 %
    // becomes 100 and -3 ms becomes 0.1.
    const TextCase cases[] = {
        {kWet, "12,5", true, 12.5f},                              // comma as decimal separator
        {kWet, "12.5", true, 12.5f}, {kWet, "150", true, 100.0f}, // clamped to the range
        {kDelay, "-3", true, 0.1f},  {kLfoRate, " 2.25 Hz", true, 2.25f},
        {kWet, "abc", false, 68.0f}, // no number: nothing changes
        {kWet, "nan", false, 68.0f}, {kWet, "", false, 68.0f},
    };
    for (const TextCase& c : cases)
    {
        // A fresh plug-in for each row keeps a value accepted in one case from becoming the
        // starting value of the next.
        auto p = makePlugIn();
        auto* editor = new RecordingEditor(p.get());
        float before = p->table().getValue(c.index);
        // Creation can leave the entry marked as changed. Clearing the mark first means that
        // isChanged below reflects the text alone.
        p->table().getValueAndClear(c.index);
        char text[64];
        std::strcpy(text, c.text);
        EXPECT_EQ(p->string2parameter(c.index, text), c.answer) << c.text;
        float expected = c.answer ? c.stored : before;
        EXPECT_FLOAT_EQ(p->table().getValue(c.index), expected) << c.text;
        EXPECT_EQ(p->table().isChanged(c.index), c.answer) << c.text;
        // Unlike setParameter, reading a text does not notify the editor. The changed mark is what
        // records the new value.
        EXPECT_TRUE(editor->updates.empty());
    }
    auto p = makePlugIn();
    // A null text is answered with true and leaves the value alone, so only the index is judged.
    // Index 9 is refused even though its text is a valid number.
    EXPECT_TRUE(p->string2parameter(kWet, nullptr));
    EXPECT_EQ(p->table().getValue(kWet), 68.0f);
    char text[] = "5";
    EXPECT_FALSE(p->string2parameter(9, text));
}

// ---- what reaches the algorithm ----

class PushTest : public ::testing::Test
{
  protected:
    // A rebuild marks all six values as changed. One block consumes those marks and the log is
    // then emptied, so each test starts with nothing pending and sees only its own changes.
    void SetUp() override
    {
        p = makePlugIn();
        p->resume();
        processBlock(); // hands over everything the rebuild marked
        p->applied.clear();
    }
    void processBlock()
    {
        Buffers b(64);
        p->processReplacing(b.inPtr, b.outPtr, 64);
    }
    // Drops the values and keeps the indexes in the order of arrival, because most of these tests
    // are about order.
    std::vector<int32_t> appliedOrder() const
    {
        std::vector<int32_t> order;
        for (const auto& a : p->applied)
            order.push_back(a.first);
        return order;
    }
    std::unique_ptr<ObservedPlugIn> p;
};

TEST_F(PushTest, NewAlgorithmGetsAllSixBeforeItsFirstBlock)
{
    // A second plug-in is needed because the one in the fixture has already been resumed and has
    // used up its marks.
    auto q = makePlugIn();
    q->resume();
    // By name the order is shape, rate, depth, delay, feedback, wet. The last three run against
    // their index order, so a plain loop over the indexes would not produce it.
    std::vector<int32_t> expected = {0, 1, 2, 5, 4, 3};
    std::vector<int32_t> atRebuild;
    for (const auto& a : q->applied)
        atRebuild.push_back(a.first);
    EXPECT_EQ(atRebuild, expected);
    q->applied.clear();
    Buffers b(16);
    q->processReplacing(b.inPtr, b.outPtr, 16); // and again at the first block, marked
    std::vector<int32_t> order;
    for (const auto& a : q->applied)
        order.push_back(a.first);
    EXPECT_EQ(order, expected);
}

TEST_F(PushTest, NothingChangedCallsNoSetter)
{
    processBlock();
    EXPECT_TRUE(p->applied.empty());
}

TEST_F(PushTest, ChangedValuesArriveInTheFixedOrder)
{
    // Wet is set before the delay but must arrive after it, which shows that the order does not
    // follow the calls.
    p->setParameter(kWet, 0.5f);
    p->setParameter(kDelay, 0.5f);
    processBlock();
    EXPECT_EQ(appliedOrder(), (std::vector<int32_t>{kDelay, kWet}));
    EXPECT_FLOAT_EQ(p->applied[1].second, 50.0f); // physical units
    // Normalised 0.5 is 99.5 steps of the delay, exactly between two steps. The expected value is
    // therefore read from the table instead of being written as a number that depends on rounding.
    EXPECT_FLOAT_EQ(p->applied[0].second, p->table().getValue(kDelay));

    p->applied.clear();
    for (int i = 5; i >= 0; --i)
        p->setParameter(i, 0.25f);
    processBlock();
    EXPECT_EQ(appliedOrder(), (std::vector<int32_t>{0, 1, 2, 5, 4, 3}));
}

TEST_F(PushTest, ProgramLoadIsHeldBackUntilItEnds)
{
    // A block that starts while a load is still running hands nothing over.
    p->table().beginLoad();
    // The load is held open by hand, so the six new values stay marked through the block that
    // skips them. The block after endLoad must then deliver all of them, not just those changed
    // later.
    p->setProgram(3);
    processBlock();
    EXPECT_TRUE(p->applied.empty());
    p->table().endLoad();
    processBlock();
    EXPECT_EQ(appliedOrder(), (std::vector<int32_t>{0, 1, 2, 5, 4, 3}));
    EXPECT_EQ(p->applied[0].second, 1.0f); // fast flanger: triangle
}

TEST_F(PushTest, EditorOnlyEntryNeverReachesTheAlgorithm)
{
    p->setParameter(kReset, 1.0f);
    processBlock();
    EXPECT_TRUE(p->applied.empty());
}

// ---- rebuilds ----

TEST(ZarvexPlugInRebuild, SampleRateChanges)
{
    auto p = makePlugIn();
    p->setSampleRate(44100.0f); // the rate already set
    EXPECT_EQ(p->builds, 0);
    // A new rate builds at once, even before the first resume.
    p->setSampleRate(48000.0f);
    EXPECT_EQ(p->builds, 1);
    EXPECT_EQ(p->builtRate, 48000);
    // The reported delay is 0 at creation and becomes 1024 once an algorithm has been built.
    EXPECT_EQ(p->getAeffect()->initialDelay, 1024);
    p->resume(); // the rate changed since the last check
    EXPECT_EQ(p->builds, 2);
    p->resume();
    EXPECT_EQ(p->builds, 2);
    p->setSampleRate(44100.9f); // truncated toward zero
    EXPECT_EQ(p->builtRate, 44100);
}

TEST(ZarvexPlugInRebuild, UnusableSettingsAreIgnored)
{
    auto p = makePlugIn();
    p->setSampleRate(0.0f);
    p->setSampleRate(-48000.0f);
    p->setSampleRate(NAN);
    // Above a megahertz the delay lines would take gigabytes (and overflow an int
    // from 1e9 Hz on): refused like 0.
    for (float rate : {1000001.0f, 1e9f, 1.5e9f, 2147483648.0f, INFINITY})
        p->setSampleRate(rate);
    EXPECT_EQ(p->currentSampleRate(), 44100.0f);
    p->setBlockSize(0);
    p->setBlockSize(-5);
    EXPECT_EQ(p->currentBlockSize(), 1024);
    EXPECT_EQ(p->builds, 0);
    p->setSampleRate(1000000.0f);
    EXPECT_EQ(p->builtRate, 1000000);
    EXPECT_TRUE(p->isAlgorithmReady());
}

// A plug-in whose algorithm cannot be built while `fail` is set, as when the
// memory runs out.
class OutOfMemoryPlugIn : public ObservedPlugIn
{
  public:
    void createAlgorithm(int32_t channels, int32_t rate, int32_t outputs) override
    {
        if (fail)
            throw std::bad_alloc();
        ObservedPlugIn::createAlgorithm(channels, rate, outputs);
    }
    bool fail = false;
};

// A build that fails leaves the plug-in without algorithm: blocks are silence
// (accumulating ones add nothing), and the next setting that builds brings the
// effect back.
TEST(ZarvexPlugInRebuild, FailedBuildSilencesUntilTheNextBuild)
{
    FakeHost::calls().clear();
    OutOfMemoryPlugIn p;
    p.completeCreation();
    p.setParameter(kWet, 0.0f);
    p.resume();
    p.fail = true;
    p.setSampleRate(48000.0f);
    EXPECT_FALSE(p.isAlgorithmReady());
    Buffers b(2048, 0.5f);
    b.in[1][0] = 1.0f;
    p.processReplacing(b.inPtr, b.outPtr, 2048);
    for (const auto& channel : b.out)
        for (float v : channel)
            ASSERT_EQ(v, 0.0f);
    std::fill(b.out[0].begin(), b.out[0].end(), 0.5f);
    p.processAccumulating(b.inPtr, b.outPtr, 2048);
    EXPECT_EQ(b.out[0][7], 0.5f);
    p.resume(); // fails again
    EXPECT_FALSE(p.isAlgorithmReady());

    p.fail = false;
    p.setSampleRate(96000.0f);
    ASSERT_TRUE(p.isAlgorithmReady());
    p.processReplacing(b.inPtr, b.outPtr, 2048);
    EXPECT_EQ(b.out[1][1024], 1.0f);
}

// Runs the same noise through a fresh plug-in in blocks of the given lengths, with
// the block size announced as `announced`; the concatenated output of channel 0.
std::vector<float> renderInBlocks(int32_t announced, const std::vector<int32_t>& blocks, int* builds)
{
    auto p = makePlugIn();
    p->setBlockSize(announced);
    p->resume();
    std::vector<float> out;
    uint32_t position = 0;
    for (int32_t frames : blocks)
    {
        Buffers b(frames);
        // Noise that depends on the channel and the stream position only.
        for (uint32_t c = 0; c < 6; ++c)
            for (int32_t i = 0; i < frames; ++i)
            {
                uint32_t h = (position + static_cast<uint32_t>(i)) * 2654435761u ^ (c + 1) * 40503u;
                h ^= h >> 15;
                h *= 2246822519u;
                b.in[c][static_cast<size_t>(i)] = static_cast<float>(h >> 8) / 8388608.0f - 1.0f;
            }
        position += static_cast<uint32_t>(frames);
        p->processReplacing(b.inPtr, b.outPtr, frames);
        out.insert(out.end(), b.out[0].begin(), b.out[0].end());
    }
    EXPECT_EQ(p->currentBlockSize(), announced) << "the audio thread changed the block size";
    *builds = p->builds;
    return out;
}

// A block longer than announced (or than the algorithm was built for) goes
// through the algorithm there is, in pieces: no rebuild, and the output is that
// of the same stream in announced-size blocks, sample for sample.
TEST(ZarvexPlugInRebuild, LongerBlockGoesThroughTheBuiltAlgorithm)
{
    struct Case
    {
        int32_t announced;
        std::vector<int32_t> blocks, reference;
    };
    const Case cases[] = {
        {512, {512, 2048, 512, 512}, std::vector<int32_t>(7, 512)},
        {1024, {1024, 4096, 3072, 1024}, std::vector<int32_t>(9, 1024)},
        {100, {100, 9000, 100}, std::vector<int32_t>(92, 100)},
    };
    for (const Case& c : cases)
    {
        int longBuilds = 0, referenceBuilds = 0;
        std::vector<float> withLong = renderInBlocks(c.announced, c.blocks, &longBuilds);
        std::vector<float> reference = renderInBlocks(c.announced, c.reference, &referenceBuilds);
        EXPECT_EQ(longBuilds, 1) << "announced " << c.announced;
        ASSERT_EQ(withLong.size(), reference.size());
        EXPECT_TRUE(withLong == reference) << "announced " << c.announced;
        // Not silence: the effect ran over the long blocks.
        EXPECT_GT(*std::max_element(withLong.begin() + 1024, withLong.end()), 0.1f);
    }
}

// However large the block size a host announces, the algorithm's buffers hold at
// most kMaxBufferedFrames frames and the larger blocks go through in pieces.
TEST(ZarvexPlugInRebuild, AnnouncedBlockSizeDoesNotSizeBuffersWithoutBound)
{
    auto p = makePlugIn();
    p->setBlockSize(1 << 30);
    p->resume();
    ASSERT_TRUE(p->isAlgorithmReady());
    EXPECT_EQ(p->builtBlockSize, 1 << 30);
    Buffers b(3 * ZarvexPlugIn::kMaxBufferedFrames + 5);
    b.in[0][0] = 1.0f;
    p->setParameter(kWet, 0.0f);
    p->processReplacing(b.inPtr, b.outPtr, 3 * ZarvexPlugIn::kMaxBufferedFrames + 5);
    EXPECT_EQ(b.out[0][1024], 1.0f);
    EXPECT_EQ(p->builds, 1);
}

TEST(ZarvexPlugInRebuild, BlocksBeforeResumeLeaveOutputsAlone)
{
    auto p = makePlugIn();
    // The outputs start at 0.5 so that untouched samples can be told from silence, and the single
    // input sample of 1.0 would reveal a copy from input to output.
    Buffers b(128, 0.5f);
    b.in[0][0] = 1.0f;
    p->processReplacing(b.inPtr, b.outPtr, 128);
    for (const auto& channel : b.out)
        for (float v : channel)
            ASSERT_EQ(v, 0.5f);
    p->processReplacing(nullptr, nullptr, 128); // null arrays are ignored
    p->processReplacing(b.inPtr, b.outPtr, 0);
    p->processReplacing(b.inPtr, b.outPtr, -1);
}

// ---- speakers ----

VstSpeakerArrangement* arrangement(int32_t channels)
{
    VstSpeakerArrangement* a = nullptr;
    AudioEffectX::allocateArrangement(&a, channels);
    for (int32_t i = 0; i < channels; ++i)
    {
        speakerAt(a, i)->azimuth = standardLib::kPiF / 4.0f;
        speakerAt(a, i)->radius = 1.0f;
    }
    return a;
}

TEST(ZarvexPlugInSpeakers, ChannelCountFollowsTheOutputLayout)
{
    // The first number is the count of output speakers, where -1 means that no arrangement is set
    // and the plug-in keeps its six channels. Other counts are limited to 1 to 6, so 8 gives 6 and
    // 0 gives 1.
    const std::pair<int32_t, int32_t> cases[] = {{-1, 6}, {2, 2}, {1, 1}, {6, 6}, {8, 6}, {0, 1}};
    for (auto [speakers, expected] : cases)
    {
        auto p = makePlugIn();
        if (speakers >= 0)
        {
            VstSpeakerArrangement* out = arrangement(speakers);
            EXPECT_TRUE(p->setSpeakerArrangement(nullptr, out));
            AudioEffectX::deallocateArrangement(&out);
        }
        p->resume();
        EXPECT_EQ(p->builtChannels, expected) << speakers << " speakers";
        EXPECT_EQ(p->getActiveChannels(), expected);
    }
}

TEST(ZarvexPlugInSpeakers, NewLayoutRebuildsAtTheNextResume)
{
    auto p = makePlugIn();
    p->resume();
    EXPECT_EQ(p->builds, 1);
    VstSpeakerArrangement* out = arrangement(2);
    // Setting a layout only records it. The build count stays at 1 until resume, so the running
    // algorithm keeps its channel count in the meantime.
    p->setSpeakerArrangement(out, out);
    AudioEffectX::deallocateArrangement(&out);
    EXPECT_EQ(p->builds, 1);
    p->resume();
    EXPECT_EQ(p->builds, 2);
    EXPECT_EQ(p->builtChannels, 2);
    EXPECT_EQ(p->getChannelPositions()[0], 2);
    EXPECT_EQ(p->getChannelPositions()[1], 2);
    // Slots beyond the active channels hold -1, the same value that classifySpeaker returns for a
    // position it does not recognise.
    EXPECT_EQ(p->getChannelPositions()[2], -1);
}

struct SpeakerCase
{
    float azimuth, elevation, radius;
    int32_t code;
};

TEST(ZarvexPlugInSpeakers, Classification)
{
    const float pi = standardLib::kPiF;
    const SpeakerCase cases[] = {
        {3 * pi / 4, 0, 1, kPositionLeft},
        {pi / 4, 0, 1, kPositionRight},
        {-3 * pi / 4, 0, 1, kPositionLeftSurround},
        {-pi / 4, 0, 1, kPositionRightSurround},
        {pi / 2, 0, 1, kPositionCentre},
        {10 + pi / 2, 10, 0.1f, kPositionLfe},
        {pi / 4, 0, 0.5f, kPositionUnknown},
        {pi / 4 + 5e-5f, 0, 1, kPositionRight},
        {pi / 4 + 2e-4f, 0, 1, kPositionUnknown},
        {pi / 2, 0.01f, 1, kPositionUnknown},
        {0, 0, 0, kPositionUnknown},
    };
    for (const SpeakerCase& c : cases)
    {
        VstSpeakerProperties s{};
        s.azimuth = c.azimuth;
        s.elevation = c.elevation;
        s.radius = c.radius;
        EXPECT_EQ(ZarvexPlugIn::classifySpeaker(s), c.code)
            << c.azimuth << " " << c.elevation << " " << c.radius;
    }
}

// ---- vendor call ----

TEST(ZarvexPlugIn, WheelGoesToTheEditor)
{
    auto p = makePlugIn();
    const int32_t stCA = fourCharCode('s', 't', 'C', 'A');
    const int32_t whee = fourCharCode('W', 'h', 'e', 'e');
    EXPECT_EQ(p->vendorSpecific(stCA, whee, nullptr, 1.0f), 0); // the stand-in editor declines
    auto* editor = new RecordingEditor(p.get(), true);
    EXPECT_EQ(p->vendorSpecific(stCA, whee, nullptr, 2.5f), 1);
    // Both codes must match. Of the calls made after this editor is attached, only the one with
    // 2.5 may reach it, which the single recorded wheel value confirms.
    EXPECT_EQ(p->vendorSpecific(stCA, 0, nullptr, 1.0f), 0);
    EXPECT_EQ(p->vendorSpecific(0, whee, nullptr, 1.0f), 0);
    ASSERT_EQ(editor->wheel.size(), 1u);
    EXPECT_EQ(editor->wheel[0], 2.5f);
}

// ---- programs and chunks ----

TEST(ZarvexPlugInPrograms, BankChunkHoldsTheTenNames)
{
    auto p = makePlugIn();
    void* data = nullptr;
    // A record is six 4-byte floats followed by a 64-byte name, 88 bytes in all, and ten of them
    // make 880. The name therefore starts at byte 24 of each record.
    ASSERT_EQ(p->getChunk(&data, false), 880);
    const char* bank = static_cast<const char*>(data);
    for (int k = 0; k < 10; ++k)
        EXPECT_STREQ(bank + 24 + 88 * k, kFactoryDisplays[k].name);
}

TEST(ZarvexPlugInPrograms, ProgramChunkIsBigEndian)
{
    auto p = makePlugIn();
    p->setParameter(kLfoShape, 1.0f);
    p->setParameter(kWet, 0.25f);
    void* data = nullptr;
    ASSERT_EQ(p->getChunk(&data, true), 88);
    const auto* record = static_cast<const unsigned char*>(data);
    // LfoShape at offset 0 (1.0f is 3F800000), Wet at 12 (0.25f is 3E800000).
    const struct
    {
        size_t offset;
        unsigned char bytes[4];
    } kFields[] = {{0, {0x3F, 0x80, 0x00, 0x00}}, {12, {0x3E, 0x80, 0x00, 0x00}}};
    for (const auto& field : kFields)
        EXPECT_EQ(0, std::memcmp(record + field.offset, field.bytes, 4)) << "offset " << field.offset;
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 24), "classic flanger");
}

TEST(ZarvexPlugInPrograms, SwitchingKeepsAnEditedValue)
{
    auto p = makePlugIn();
    p->setProgram(2);
    // The factory value of this program is 68, so reading 25 after the round trip shows that the
    // edit was kept with program 2. Program 5 in between still shows its own 51.
    p->setParameter(kWet, 0.25f);
    p->setProgram(5);
    EXPECT_EQ(display(*p, kWet), "51.00");
    p->setProgram(2);
    EXPECT_EQ(display(*p, kWet), "25.00");
    EXPECT_EQ(p->getProgram(), 2);
}

TEST(ZarvexPlugInPrograms, BadProgramNumbersChangeNothing)
{
    auto p = makePlugIn();
    p->setProgram(4);
    // The list covers both sides of the valid range 0 to 9, with 10 as the first number past the
    // end.
    for (int32_t bad : {-1, 10, 1000})
    {
        p->setProgram(bad);
        EXPECT_EQ(p->getProgram(), 4);
        char name[256] = "untouched";
        p->getProgramNameOf(name, bad);
        EXPECT_STREQ(name, "");
    }
    char name[256];
    p->getProgramNameOf(name, 9);
    EXPECT_STREQ(name, "windmill");
}

TEST(ZarvexPlugInPrograms, RenamingKeepsSixtyThreeCharacters)
{
    auto p = makePlugIn();
    std::string longName(100, 'x');
    p->setProgramName(&longName[0]);
    char name[256];
    p->getProgramName(name);
    // The name field has 64 bytes and one of them is the terminator, which leaves 63 characters of
    // the 100 passed in.
    EXPECT_EQ(std::string(name), std::string(63, 'x'));
    char shortName[] = "mine";
    p->setProgramName(shortName);
    p->getProgramName(name);
    EXPECT_STREQ(name, "mine");
    p->setProgramName(nullptr);
    p->getProgramName(name);
    EXPECT_STREQ(name, "mine");
    p->getProgramName(nullptr);
}

TEST(ZarvexPlugInPrograms, ProgramChunkFromAnotherProgramAppliesAtOnce)
{
    auto p = makePlugIn();
    p->setProgram(3);
    void* data = nullptr;
    p->getChunk(&data, true);
    // The record is copied before the program changes, because the pointer from getChunk refers to
    // memory this test does not own and later calls may rewrite it.
    std::vector<unsigned char> fast(static_cast<unsigned char*>(data),
                                    static_cast<unsigned char*>(data) + 88);
    p->setProgram(0);
    auto* editor = new RecordingEditor(p.get());
    EXPECT_EQ(p->setChunk(fast.data(), 88, true), 0);
    EXPECT_EQ(p->getProgram(), 0);
    char name[256];
    p->getProgramName(name);
    EXPECT_STREQ(name, "fast flanger");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(display(*p, i), kFactoryDisplays[3].displays[i]);
    // One update arrives for each of the six parameters although the program number did not
    // change. Without them an open editor would keep showing the old values.
    EXPECT_EQ(editor->updates.size(), 6u);
    p->getProgramNameOf(name, 3);
    EXPECT_STREQ(name, "fast flanger");
}

TEST(ZarvexPlugInPrograms, BankChunkRoundTrip)
{
    auto p = makePlugIn();
    void* data = nullptr;
    int32_t size = p->getChunk(&data, false);
    std::vector<unsigned char> saved(static_cast<unsigned char*>(data),
                                     static_cast<unsigned char*>(data) + size);

    for (int program = 0; program < 10; ++program)
    {
        p->setProgram(program);
        for (int i = 0; i < 6; ++i)
            p->setParameter(i, 0.5f);
        char renamed[] = "changed";
        p->setProgramName(renamed);
    }
    p->setProgram(7);
    p->setChunk(saved.data(), static_cast<int32_t>(saved.size()), false);
    EXPECT_EQ(p->getProgram(), 7);
    EXPECT_EQ(display(*p, kWet), "59.00"); // black stomp applied again at once
    expectFactoryPrograms(*p);
}

TEST(ZarvexPlugInPrograms, ShortHugeAndNullChunks)
{
    auto p = makePlugIn();
    p->setParameter(kWet, 0.25f);
    // Four bytes: only LfoShape changes; the rest of the record is the live state.
    unsigned char four[4];
    bigEndian(1.0f, four);
    EXPECT_EQ(p->setChunk(four, 4, true), 0);
    EXPECT_EQ(display(*p, kLfoShape), "Tri");
    EXPECT_EQ(display(*p, kWet), "25.00");
    char name[256];
    p->getProgramName(name);
    EXPECT_STREQ(name, "classic flanger");

    // Longer than the record: cut at 88 bytes, nothing read past the copy.
    std::vector<unsigned char> huge(4000, 0);
    bigEndian(0.5f, &huge[12]);
    // The fourth byte copied is the terminator of the name, which starts at byte 24.
    std::memcpy(&huge[24], "big", 4);
    p->setChunk(huge.data(), static_cast<int32_t>(huge.size()), true);
    EXPECT_EQ(display(*p, kWet), "50.00");
    p->getProgramName(name);
    EXPECT_STREQ(name, "big");

    // A null pointer and a size of zero or less all return 0 and leave the state alone, so Wet
    // still reads the 50 set by the previous chunk.
    EXPECT_EQ(p->setChunk(nullptr, 88, true), 0);
    EXPECT_EQ(p->setChunk(huge.data(), 0, false), 0);
    EXPECT_EQ(p->setChunk(huge.data(), -5, false), 0);
    EXPECT_EQ(display(*p, kWet), "50.00");
    EXPECT_EQ(p->getChunk(nullptr, true), 0);
}

// A loaded bank holds every value to 0..1; a NaN becomes the parameter's default,
// in every program, not only the current one.
TEST(ZarvexPlugInPrograms, LoadedValuesAreHeldToTheirRange)
{
    auto p = makePlugIn();
    void* data = nullptr;
    p->getChunk(&data, false);
    std::vector<unsigned char> bank(static_cast<unsigned char*>(data),
                                    static_cast<unsigned char*>(data) + 880);
    const float values[] = {NAN, -3.0f, 7.5f, INFINITY, -INFINITY, 0.25f};
    for (int program = 0; program < 10; ++program)
        for (int i = 0; i < 6; ++i)
            bigEndian(values[(i + program) % 6], &bank[static_cast<size_t>(88 * program + 4 * i)]);
    p->setChunk(bank.data(), 880, false);
    p->getChunk(&data, false);
    const unsigned char* back = static_cast<unsigned char*>(data);
    for (int program = 0; program < 10; ++program)
        for (int i = 0; i < 6; ++i)
        {
            float sent = values[(i + program) % 6];
            float expected =
                std::isnan(sent) ? p->table().getNormalizedDefault(i) : std::min(std::max(sent, 0.0f), 1.0f);
            if (program == 0) // the current one, applied: quantised to its step
                expected = p->getParameter(i);
            unsigned char word[4];
            bigEndian(expected, word);
            EXPECT_TRUE(std::equal(word, word + 4, back + 88 * program + 4 * i))
                << "program " << program << " value " << i;
        }
}

TEST(ZarvexPlugInPrograms, NameWithoutTerminatorIsCut)
{
    auto p = makePlugIn();
    void* data = nullptr;
    p->getChunk(&data, true);
    std::vector<unsigned char> record(static_cast<unsigned char*>(data),
                                      static_cast<unsigned char*>(data) + 88);
    // All 64 bytes of the name are filled, so the record holds no terminator. Loading must supply
    // one itself, which costs the last character.
    std::memset(&record[24], 'n', 64);
    p->setChunk(record.data(), 88, true);
    char name[256];
    p->getProgramName(name);
    EXPECT_EQ(std::string(name), std::string(63, 'n'));
}

TEST(ZarvexPlugInPrograms, SwapBytes)
{
    auto p = makePlugIn();
    unsigned char words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The second argument counts bytes, so 8 means two words. Each word is reversed in place and
    // the words keep their positions.
    p->swapBytes32Array(words, 8);
    const unsigned char swapped[8] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(0, std::memcmp(words, swapped, 8));
    unsigned char odd[6] = {1, 2, 3, 4, 5, 6};
    p->swapBytes32Array(odd, 6); // not whole words: unchanged
    const unsigned char same[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(0, std::memcmp(odd, same, 6));
}

} // namespace

namespace
{

// A plug-in whose first block starts a rebuild on another thread and stays inside
// for a while; the rebuild must not destroy the algorithm before the block leaves.
class BlockingPlugIn : public ObservedPlugIn
{
  public:
    void processHostBlock(float** in, float** out, int32_t frames, int32_t accumulate) override
    {
        if (!started)
        {
            started = true;
            rebuilder = std::thread([this] { rebuildAlgorithm(); });
            // Yielding gives the other thread a chance to reach the gate while this block is still
            // inside. Joining it here would deadlock, because the rebuild waits for this very
            // block to leave.
            for (int i = 0; i < 20000; ++i)
                std::this_thread::yield();
        }
        ObservedPlugIn::processHostBlock(in, out, frames, accumulate);
        blockLeft = true;
    }
    void createAlgorithm(int32_t channels, int32_t rate, int32_t outputs) override
    {
        // Records for each build whether the first block had finished its processing. The flag is
        // atomic because it is set on the processing thread and read on the rebuilding one.
        builtAfterBlockLeft.push_back(blockLeft.load());
        ObservedPlugIn::createAlgorithm(channels, rate, outputs);
    }
    bool started = false;
    std::thread rebuilder;
    std::atomic<bool> blockLeft{false};
    std::vector<bool> builtAfterBlockLeft;
};

TEST(ZarvexPlugInGate, RebuildWaitsForTheBlockInside)
{
    FakeHost::calls().clear();
    BlockingPlugIn p;
    p.completeCreation();
    p.resume();
    Buffers b(256);
    p.processReplacing(b.inPtr, b.outPtr, 256);
    // The join must come before the vector is read, since the other thread appends to it. A
    // std::thread that is still joinable when destroyed would also end the program.
    p.rebuilder.join();
    ASSERT_EQ(p.builtAfterBlockLeft.size(), 2u);
    EXPECT_FALSE(p.builtAfterBlockLeft[0]); // the resume
    EXPECT_TRUE(p.builtAfterBlockLeft[1]);  // the rebuild started during the block
    EXPECT_TRUE(p.isAlgorithmReady());
    p.processReplacing(b.inPtr, b.outPtr, 256); // the new algorithm processes
    EXPECT_EQ(p.builds, 2);
}

TEST(ZarvexPlugInGate, BlocksAfterSuspendAreStillProcessed)
{
    auto p = makePlugIn();
    p->resume();
    Buffers b(64, 0.5f);
    p->suspend(); // suspending keeps the algorithm: blocks still run
    EXPECT_TRUE(p->isAlgorithmReady());
    p->processReplacing(b.inPtr, b.outPtr, 64);
    // Reading 0.0 where the buffer was filled with 0.5 shows that the block was processed and its
    // output written.
    EXPECT_EQ(b.out[0][0], 0.0f);
}

} // namespace

namespace
{

// A plug-in carrying a factory text of its own instead of the shipped one.
class OtherFactoryPlugIn : public ObservedPlugIn
{
  public:
    // The length includes the terminator, so callers pass size() + 1. The text is set in the
    // constructor because completeCreation, called afterwards, loads the programs from it.
    OtherFactoryPlugIn(const char* text, size_t storedLength) { setFactoryBank(text, storedLength); }
};

TEST(ZarvexPlugInPrograms, FactoryTextThatDoesNotFitLeavesTheInitPrograms)
{
    std::string wrongLength(1758, '0');
    std::string notHex(1760, 'G');
    const std::string* texts[] = {&wrongLength, &notHex};
    for (const std::string* text : texts)
    {
        OtherFactoryPlugIn p(text->c_str(), text->size() + 1);
        p.completeCreation();
        for (int program = 0; program < 10; ++program)
        {
            char name[256];
            p.getProgramNameOf(name, program);
            EXPECT_EQ(std::string(name), "Init " + std::to_string(program + 1));
        }
        // The descriptors' defaults, which the first factory program happens to share.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(display(p, i), kFactoryDisplays[0].displays[i]) << "parameter " << i;
    }
}

TEST(ZarvexPlugInPrograms, FactoryTextIsReadAsABankChunk)
{
    // Program 0 of this bank: LfoShape 1.0, Wet 0.25, named "x"; the rest zero.
    std::string text(1760, '0');
    text.replace(0, 8, "3F800000");
    // Offsets in the text are twice the byte offsets: Wet at byte 12 is at digit 24 and the name
    // at byte 24 is at digit 48. The digits 3E800000 are 0.25f.
    text.replace(24, 8, "3E800000");
    text.replace(48, 2, "78");
    OtherFactoryPlugIn p(text.c_str(), text.size() + 1);
    p.completeCreation();
    char name[256];
    p.getProgramName(name);
    EXPECT_STREQ(name, "x");
    EXPECT_EQ(display(p, kLfoShape), "Tri");
    EXPECT_EQ(display(p, kWet), "25.00");
    // A stored zero is a normalised value, so it gives the lower end of the range, 0.1 ms, and not
    // 0.
    EXPECT_EQ(display(p, kDelay), "0.10");
    p.getProgramNameOf(name, 1);
    EXPECT_STREQ(name, "");
}

} // namespace
