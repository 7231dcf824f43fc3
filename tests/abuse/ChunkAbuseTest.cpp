#include "AbuseSupport.h"

namespace
{

using abuse::BankModel;
using abuse::GuardedBuffer;
using abuse::Random;

// A bank whose values all lie on their parameters' steps, with random names
// (not always terminated inside their field).
std::vector<unsigned char> onStepBank(Random& random)
{
    std::vector<unsigned char> bank(abuse::kBankSize);
    for (int32_t p = 0; p < abuse::kPrograms; ++p)
    {
        unsigned char* record = bank.data() + static_cast<size_t>(p) * abuse::kRecordSize;
        for (int32_t i = 0; i < abuse::kParams; ++i)
        {
            int32_t k = random.uniform(0, abuse::stepsOf(i));
            abuse::storeBigEndian(record + 4 * i,
                                  static_cast<float>(k) / static_cast<float>(abuse::stepsOf(i)));
        }
        for (size_t b = 0; b < abuse::kNameSize; ++b)
            record[abuse::kNameOffset + b] = static_cast<unsigned char>(random.uniform(0, 255));
    }
    return bank;
}

// A bank chunk of on-step values comes back byte for byte, whichever program is
// current, and a program chunk likewise.
TEST(Chunks, OnStepChunkComesBackIdentical)
{
    Random random(800);
    SCOPED_TRACE("seed " + std::to_string(random.seed));
    abuse::Watchdog watchdog(abuse::kBudget, random.seed);
    hostlib::PluginHost host;
    ASSERT_TRUE(host.start(abuse::modulePath())) << host.error();
    for (int round = 0; round < abuse::scaled(200); ++round)
    {
        host.setProgram(random.uniform(0, 9));
        std::vector<unsigned char> bank = onStepBank(random);
        EXPECT_EQ(host.setChunk(bank.data(), bank.size(), false), 0);
        std::vector<unsigned char> back = host.getChunk(false);
        ASSERT_EQ(back.size(), bank.size());
        // Exact bytes, except that a value may come back as the nearest float of
        // its step (k / steps computed by the plug-in in its own way).
        for (size_t at = 0; at < bank.size(); ++at)
        {
            size_t inRecord = at % abuse::kRecordSize;
            if (inRecord < abuse::kNameOffset && inRecord % 4 == 0)
            {
                float a = abuse::loadBigEndian(&back[at]), b = abuse::loadBigEndian(&bank[at]);
                ASSERT_NEAR(a, b, 1e-6f) << "round " << round << " byte " << at;
            }
            else if (inRecord >= abuse::kNameOffset)
            {
                ASSERT_EQ(back[at], bank[at]) << "round " << round << " byte " << at;
            }
        }
        std::vector<unsigned char> program(bank.begin() + abuse::kRecordSize,
                                           bank.begin() + 2 * abuse::kRecordSize);
        EXPECT_EQ(host.setChunk(program.data(), program.size(), true), 0);
        std::vector<unsigned char> programBack = host.getChunk(true);
        ASSERT_EQ(programBack.size(), abuse::kRecordSize);
        EXPECT_TRUE(std::equal(programBack.begin() + abuse::kNameOffset, programBack.end(),
                               program.begin() + abuse::kNameOffset));
        for (int32_t i = 0; i < abuse::kParams; ++i)
            EXPECT_NEAR(abuse::loadBigEndian(&programBack[4 * i]), abuse::loadBigEndian(&program[4 * i]),
                        1e-6f);
    }
}

// Random bytes of random length, as bank or program chunks: the bytes beyond the
// chunk keep their contents, the programs not current keep the chunk's names as
// they came and its values held to 0..1 (a value that is not a number becomes the
// parameter's default), the current one holds them quantised as well, every value
// the bank chunk hands back lies in 0..1, and the host's chunk is never written.
TEST(Chunks, RandomChunksChangeOnlyWhatTheyCover)
{
    Random random(801);
    SCOPED_TRACE("seed " + std::to_string(random.seed));
    abuse::Watchdog watchdog(abuse::kBudget, random.seed);
    hostlib::PluginHost host;
    ASSERT_TRUE(host.start(abuse::modulePath())) << host.error();
    BankModel model;
    model.capture(host);
    for (int round = 0; round < abuse::scaled(1000); ++round)
    {
        if (random.chance(0.3))
        {
            int32_t program = random.uniform(0, 9);
            host.setProgram(program);
            model.setProgram(program);
        }
        const bool isProgram = random.chance(0.4);
        size_t length =
            static_cast<size_t>(random.chance(0.5) ? random.uniform(1, 100) : random.uniform(1, 1800));
        GuardedBuffer chunk(length);
        for (size_t i = 0; i < length; ++i)
            chunk.data()[i] = static_cast<unsigned char>(random.uniform(0, 255));
        std::vector<unsigned char> sent(chunk.data(), chunk.data() + length);
        EXPECT_EQ(host.dispatch(effSetChunk, isProgram ? 1 : 0, static_cast<intptr_t>(length), chunk.data()),
                  0);
        ASSERT_TRUE(chunk.intact());
        ASSERT_TRUE(std::equal(sent.begin(), sent.end(), chunk.data())) << "the plug-in wrote into the chunk";
        model.setChunk(sent.data(), static_cast<intptr_t>(length), isProgram);
        ASSERT_TRUE(model.matches(host))
            << "round " << round << ", " << length << " bytes" << (isProgram ? " program" : " bank");
    }
}

} // namespace
