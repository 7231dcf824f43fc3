// Host threads that share the bank while audio runs on a third: program switches
// and chunk writes on one, chunk reads on two others. Every chunk read must show a
// state the calls made (no torn record, no record in little-endian bytes, no bank
// older than one read before), the bank must end as the calls asked, and every
// block, over-long ones included, must give finite output.
#include "AbuseSupport.h"

#include <cinttypes>

namespace
{

using abuse::GuardedAudio;
using abuse::Random;

// The value of parameter i in program p of bank generation g: on a step, so that a
// program load leaves it as it is.
float patternValue(int32_t generation, int32_t program, int32_t i)
{
    const int32_t steps = abuse::stepsOf(i);
    const int32_t k = (generation * 7 + program * 3 + i * 5) % (steps + 1);
    return static_cast<float>(k) / static_cast<float>(steps);
}

std::vector<unsigned char> patternBank(int32_t generation)
{
    std::vector<unsigned char> bank(abuse::kBankSize, 0);
    for (int32_t p = 0; p < abuse::kPrograms; ++p)
    {
        unsigned char* record = bank.data() + static_cast<size_t>(p) * abuse::kRecordSize;
        for (int32_t i = 0; i < abuse::kParams; ++i)
            abuse::storeBigEndian(record + 4 * i, patternValue(generation, p, i));
        std::snprintf(reinterpret_cast<char*>(record + abuse::kNameOffset), abuse::kNameSize,
                      "gen %d prog %d", static_cast<int>(generation), static_cast<int>(p));
    }
    return bank;
}

// The generation a record belongs to, or -1 when its name and values are not
// those of one program of one generation. `program` -1 accepts any program.
int32_t generationOf(const unsigned char* record, int32_t program)
{
    char name[abuse::kNameSize + 1] = {};
    std::memcpy(name, record + abuse::kNameOffset, abuse::kNameSize);
    int generation = -1, named = -1;
    if (std::sscanf(name, "gen %d prog %d", &generation, &named) != 2 || (program >= 0 && named != program))
        return -1;
    for (int32_t i = 0; i < abuse::kParams; ++i)
        if (std::fabs(abuse::loadBigEndian(record + 4 * i) - patternValue(generation, named, i)) > 1e-6f)
            return -1;
    return generation;
}

// Reads chunks until told to stop; records the first inconsistent one.
struct Reader
{
    Reader(hostlib::PluginHost& host, std::atomic<bool>& stop, uint32_t seed)
        : m_thread([this, &host, &stop, seed] { run(host, stop, seed); })
    {
    }
    void join() { m_thread.join(); }
    std::string m_fault; // read once joined
    std::atomic<bool> m_failed{false};
    std::atomic<int> m_reads{0};

  private:
    void run(hostlib::PluginHost& host, std::atomic<bool>& stop, uint32_t seed)
    {
        Random random(seed);
        int32_t newest = 0;
        while (!stop.load() && m_fault.empty())
        {
            const bool isProgram = random.chance(0.3);
            void* data = nullptr;
            const intptr_t size = host.dispatch(effGetChunk, isProgram ? 1 : 0, 0, &data);
            if (!data || size != static_cast<intptr_t>(isProgram ? abuse::kRecordSize : abuse::kBankSize))
            {
                m_fault = "chunk of " + std::to_string(size) + " bytes";
                break;
            }
            const std::vector<unsigned char> chunk(static_cast<unsigned char*>(data),
                                                   static_cast<unsigned char*>(data) + size);
            int32_t generation = generationOf(chunk.data(), isProgram ? -1 : 0);
            for (int32_t p = 1; !isProgram && p < abuse::kPrograms && generation >= 0; ++p)
                if (generationOf(chunk.data() + static_cast<size_t>(p) * abuse::kRecordSize, p) != generation)
                    generation = -1;
            if (generation < 0)
                m_fault = std::string(isProgram ? "program" : "bank") + " chunk not one the calls made";
            else if (generation < newest)
                m_fault =
                    "generation " + std::to_string(generation) + " read after " + std::to_string(newest);
            newest = std::max(newest, generation);
            m_failed.store(!m_fault.empty());
            ++m_reads;
        }
    }
    std::thread m_thread;
};

// Blocks of changing length, some longer than announced, with the host's output
// buffers filled with NaN first: every block must come back finite.
struct Audio
{
    Audio(hostlib::PluginHost& host, std::atomic<bool>& stop, uint32_t seed)
        : m_thread([this, &host, &stop, seed] { run(host, stop, seed); })
    {
    }
    void join() { m_thread.join(); }
    std::string m_fault;
    int m_blocks = 0;

  private:
    void run(hostlib::PluginHost& host, std::atomic<bool>& stop, uint32_t seed)
    {
        Random random(seed);
        GuardedAudio audio(6, 4096);
        static const int32_t kFrames[] = {64, 256, 256, 256, 1000, 2048, 4096};
        while (!stop.load() && m_fault.empty())
        {
            const int32_t frames = kFrames[random.uniform(0, 6)];
            for (size_t c = 0; c < 6; ++c)
                for (int32_t i = 0; i < frames; ++i)
                {
                    audio.in(c)[i] = random.uniformFloat(-1.0f, 1.0f);
                    audio.out(c)[i] = NAN;
                }
            host.process(audio.inputs(), audio.outputs(), frames);
            if (!audio.intact())
                m_fault = "wrote outside the host's audio buffers";
            else if (!audio.outputFinite())
                m_fault = "non-finite output in block " + std::to_string(m_blocks) + " of " +
                          std::to_string(frames) + " frames";
            ++m_blocks;
        }
    }
    std::thread m_thread;
};

// One run: with `writes`, a control thread switches programs and loads whole
// banks of new generations while two threads read chunks and audio runs; without,
// the two readers only read. Afterwards the bank, the current program and the
// live values are what the control thread's calls asked for.
void bankUnderThreads(bool writes, uint32_t salt)
{
    Random random(salt);
    SCOPED_TRACE("seed " + std::to_string(random.seed));
    abuse::Watchdog watchdog(abuse::kBudget, random.seed);
    hostlib::PluginHost host;
    ASSERT_TRUE(host.start(abuse::modulePath())) << host.error();
    host.setSampleRate(48000.0f);
    host.setBlockSize(256);
    host.resume();
    int32_t generation = 1;
    std::vector<unsigned char> bank = patternBank(generation);
    ASSERT_EQ(host.dispatch(effSetChunk, 0, static_cast<intptr_t>(bank.size()), bank.data()), 0);
    int32_t program = 0;

    std::atomic<bool> stop{false};
    Audio audio(host, stop, random.seed + 1);
    Reader first(host, stop, random.seed + 2), second(host, stop, random.seed + 3);
    const int operations = abuse::scaled(20000);
    while (!writes && first.m_reads.load() + second.m_reads.load() < operations && !first.m_failed.load() &&
           !second.m_failed.load())
        std::this_thread::yield();
    for (int op = 0; writes && op < operations; ++op)
    {
        if (random.chance(0.3))
        {
            bank = patternBank(++generation);
            host.dispatch(effSetChunk, 0, static_cast<intptr_t>(bank.size()), bank.data());
        }
        else
        {
            program = random.uniform(0, abuse::kPrograms - 1);
            host.dispatch(effSetProgram, 0, program);
        }
    }
    stop.store(true);
    audio.join();
    first.join();
    second.join();
    EXPECT_TRUE(audio.m_fault.empty()) << audio.m_fault;
    EXPECT_TRUE(first.m_fault.empty()) << first.m_fault;
    EXPECT_TRUE(second.m_fault.empty()) << second.m_fault;
    EXPECT_GT(first.m_reads + second.m_reads, 0);
    EXPECT_GT(audio.m_blocks, 0);

    EXPECT_EQ(host.program(), program);
    const std::vector<unsigned char> last = host.getChunk(false);
    ASSERT_EQ(last.size(), abuse::kBankSize);
    for (int32_t p = 0; p < abuse::kPrograms; ++p)
        EXPECT_EQ(generationOf(last.data() + static_cast<size_t>(p) * abuse::kRecordSize, p), generation)
            << "program " << p;
    for (int32_t i = 0; i < abuse::kParams; ++i)
        EXPECT_NEAR(host.getParameter(i), patternValue(generation, program, i), 1e-6f) << "parameter " << i;
}

TEST(BankThreads, ProgramSwitchesAndChunkWritesAgainstChunkReads)
{
    for (uint32_t run = 0; run < 3; ++run)
        bankUnderThreads(true, 1300 + run);
}

TEST(BankThreads, TwoReadersSeeTheBankTheyShare)
{
    bankUnderThreads(false, 1310);
}

} // namespace
