#include "AbuseSupport.h"

#include "editor/HeadlessAccess.h"

#include <future>

namespace
{

using abuse::BankModel;
using abuse::GuardedAudio;
using abuse::Random;

constexpr int32_t kLatency = 1024;

// The audio thread: blocks of changing length (some longer than announced, which
// rebuilds on this thread) until told to stop or a bound is reached. Records the
// first fault it sees; the test thread reports it.
struct AudioThread
{
    explicit AudioThread(hostlib::PluginHost& host, uint32_t seed)
        : m_thread([this, &host, seed] { run(host, seed); })
    {
    }
    ~AudioThread() { stop(); }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_blocks{0};
    std::string m_fault;

  private:
    void run(hostlib::PluginHost& host, uint32_t seed)
    {
        Random random(seed);
        const int kMaxBlocks = 200000; // a bound, should the test thread never stop us
        GuardedAudio audio(6, 2048);
        static const int32_t kFrames[] = {1, 32, 64, 100, 256, 512, 1024, 1500, 2048};
        while (!m_stop.load() && m_blocks.load() < kMaxBlocks)
        {
            int32_t frames = kFrames[random.uniform(0, 8)];
            for (size_t c = 0; c < 6; ++c)
                for (int32_t i = 0; i < frames; ++i)
                    audio.in(c)[i] = random.uniformFloat(-1.0f, 1.0f);
            host.process(audio.inputs(), audio.outputs(), frames);
            if (!audio.intact())
                m_fault = "wrote outside the host's audio buffers";
            for (size_t c = 0; c < 6 && m_fault.empty(); ++c)
                for (int32_t i = 0; i < frames; ++i)
                    if (!std::isfinite(audio.out(c)[i]))
                    {
                        m_fault = "non-finite output, block of " + std::to_string(frames);
                        break;
                    }
            if (!m_fault.empty())
                return;
            m_blocks.fetch_add(1);
        }
    }
    std::thread m_thread;
};

// Processing on one thread while another switches programs, sets parameters,
// changes the sample rate, the power state and the speaker layout, and reads and
// writes chunks: no crash, no hang, no write outside a buffer, finite audio, and
// afterwards a bank exactly as the control calls asked and a plug-in that still
// passes audio with its latency.
TEST(Concurrency, ControlCallsWhileProcessing)
{
    for (uint32_t run = 0; run < 3; ++run)
    {
        Random random(600 + run);
        SCOPED_TRACE("seed " + std::to_string(random.seed));
        abuse::Watchdog watchdog(abuse::kBudget, random.seed);
        hostlib::PluginHost host;
        ASSERT_TRUE(host.start(abuse::modulePath())) << host.error();
        host.setSampleRate(44100.0f);
        host.setBlockSize(512);
        host.resume();
        BankModel model;
        model.capture(host);

        AudioThread audio(host, random.seed + 1);
        static const float kRates[] = {44100.0f,  48000.0f, 96000.0f, 22050.0f,  1.0f,
                                       768000.0f, 0.0f,     NAN,      192000.0f, 8000.0f};
        const int operations = abuse::scaled(4000);
        for (int op = 0; op < operations && audio.m_fault.empty(); ++op)
        {
            switch (random.uniform(0, 9))
            {
            case 0:
            case 1:
            {
                int32_t program = random.uniform(0, 9);
                host.setProgram(program);
                model.setProgram(program);
                break;
            }
            case 2:
            case 3:
            case 4:
            {
                int32_t index = random.uniform(0, 5);
                float value = random.uniformFloat(-0.2f, 1.2f);
                host.setParameter(index, value);
                model.setParameter(index, value);
                break;
            }
            case 5:
                host.setSampleRate(kRates[random.uniform(0, 9)]);
                break;
            case 6:
                if (random.chance(0.5))
                    host.suspend();
                host.resume();
                break;
            case 7:
                host.setSpeakerArrangement(random.chance(0.5) ? hostlib::stereoSpeakers()
                                                              : hostlib::surround51Speakers());
                break;
            case 8:
            {
                std::vector<unsigned char> chunk = host.getChunk(random.chance(0.5));
                ASSERT_FALSE(chunk.empty());
                if (random.chance(0.5))
                    chunk[static_cast<size_t>(random.uniform(0, 23))] ^= 0x01;
                bool isProgram = chunk.size() == abuse::kRecordSize;
                host.setChunk(chunk.data(), chunk.size(), isProgram);
                model.setChunk(chunk.data(), static_cast<intptr_t>(chunk.size()), isProgram);
                break;
            }
            default:
                host.setBlockSize(random.uniform(1, 4096));
                break;
            }
        }
        // Let the audio thread run a little past the last call, then stop it.
        const int seen = audio.m_blocks.load();
        for (int wait = 0; wait < 2000 && audio.m_blocks.load() < seen + 20 && audio.m_fault.empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        audio.stop();
        ASSERT_TRUE(audio.m_fault.empty()) << audio.m_fault;
        EXPECT_GT(audio.m_blocks.load(), 0);
        ASSERT_TRUE(model.matches(host));

        // Still coherent: dry only, an impulse comes out after the latency.
        host.setSampleRate(48000.0f);
        host.setBlockSize(256);
        host.setSpeakerArrangement(hostlib::surround51Speakers());
        host.setParameter(3, 0.0f);
        host.resume();
        GuardedAudio block(6, 256);
        std::vector<float> out;
        for (int b = 0; b < 6; ++b)
        {
            for (size_t c = 0; c < 6; ++c)
                std::fill(block.in(c), block.in(c) + 256, 0.0f);
            if (b == 0)
                block.in(5)[3] = 0.75f;
            host.process(block.inputs(), block.outputs(), 256);
            out.insert(out.end(), block.out(5), block.out(5) + 256);
        }
        EXPECT_EQ(out[kLatency + 3], 0.75f);
        EXPECT_EQ(out[kLatency + 2], 0.0f);
    }
}

// Three threads as a host runs them: audio, automation and programs from a
// control thread, and the editor's window thread (idle, drawing, mouse events)
// with its window open, and with closeAndReopen also closing and reopening it.
// The threads race, so no exact bank is predicted; nothing may crash, hang,
// leave a value outside 0..1 or write outside a buffer.
void windowThreadBesideAudioAndControl(bool closeAndReopen)
{
    Random random(650);
    SCOPED_TRACE("seed " + std::to_string(random.seed));
    abuse::Watchdog watchdog(abuse::kBudget, random.seed);
    hostlib::PluginHost host;
    ASSERT_TRUE(host.start(abuse::modulePath())) << host.error();
    std::atomic<int> messages{0};
    HeadlessMessageSink sink{
        [](const char*, const char*, void* user) { ++*static_cast<std::atomic<int>*>(user); }, &messages};
    ASSERT_EQ(host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessMessageSink, &sink), 1);
    ASSERT_EQ(host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessUseMemoryFrame), 1);
    host.setSampleRate(48000.0f);
    host.setBlockSize(256);
    host.resume();

    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    // The window thread opens the editor, as a host's GUI thread does.
    std::promise<intptr_t> opened;
    std::thread window(
        [&host, &stop, &frames, &opened, closeAndReopen, seed = random.seed]
        {
            opened.set_value(host.dispatch(effEditOpen));
            Random events(seed + 7);
            for (int i = 0; i < 200000 && !stop.load(); ++i)
            {
                switch (events.uniform(0, 4))
                {
                case 0:
                    host.dispatch(effEditIdle);
                    break;
                case 1:
                {
                    HeadlessPixels pixels{};
                    if (host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessGetPixels, &pixels) ==
                        1)
                        frames.fetch_add(1);
                    break;
                }
                case 2:
                    if (closeAndReopen && events.chance(0.05))
                    {
                        host.dispatch(effEditClose);
                        host.dispatch(effEditOpen);
                    }
                    break;
                default:
                {
                    HeadlessMouse mouse{events.uniform(0, 3), events.uniform(0, 189), events.uniform(0, 250),
                                        1, events.uniformFloat(-2.0f, 2.0f)};
                    host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessMouse, &mouse);
                    break;
                }
                }
            }
        });
    if (opened.get_future().get() != 1)
    {
        stop.store(true);
        window.join();
        FAIL() << "effEditOpen failed";
    }
    {
        AudioThread audio(host, random.seed + 1);
        for (int op = 0; op < abuse::scaled(3000) && audio.m_fault.empty(); ++op)
        {
            switch (random.uniform(0, 4))
            {
            case 0:
                host.setProgram(random.uniform(0, 9));
                break;
            case 1:
            case 2:
                host.setParameter(random.uniform(0, 5), random.uniformFloat(-0.1f, 1.1f));
                break;
            case 3:
            {
                std::vector<unsigned char> bank = host.getChunk(false);
                ASSERT_EQ(bank.size(), abuse::kBankSize);
                host.setChunk(bank.data(), bank.size(), false);
                break;
            }
            default:
                host.setSampleRate(random.chance(0.5) ? 44100.0f : 48000.0f);
                break;
            }
        }
        stop.store(true);
        window.join();
        audio.stop();
        ASSERT_TRUE(audio.m_fault.empty()) << audio.m_fault;
    }
    EXPECT_GT(frames.load(), 0);
    for (int32_t i = 0; i < abuse::kParams; ++i)
    {
        float value = host.getParameter(i);
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << "parameter " << i << " is " << value;
    }
    host.dispatch(effEditClose);
    EXPECT_EQ(messages.load(), 0);
}

TEST(Concurrency, EditorWindowThreadBesideAudioAndControl)
{
    windowThreadBesideAudioAndControl(false);
}

// Closing the editor on the window thread while a program load on a control
// thread hands values to the editor's controls: the controls must not be freed
// under the load (this was a use after free, best seen under the sanitizers).
TEST(Concurrency, EditorClosesWhileAProgramLoads)
{
    for (int repeat = 0; repeat < 20 / abuse::kScale; ++repeat)
        windowThreadBesideAudioAndControl(true);
}

// Many instances alive at once, each processed on its own thread: nothing shared
// between them leaks from one to another. Each instance's output equals that of
// the same program rendered alone.
TEST(Concurrency, InstancesOnTheirOwnThreadsMatchALoneInstance)
{
    abuse::Watchdog watchdog(abuse::kBudget, 0);
    const int32_t frames = 512, blocks = abuse::kScale > 1 ? 12 : 40;
    auto render = [&](int32_t program, std::vector<float>* result)
    {
        hostlib::PluginHost host;
        if (!host.start(abuse::modulePath()))
            return;
        host.setSampleRate(44100.0f);
        host.setBlockSize(frames);
        host.setProgram(program);
        host.resume();
        GuardedAudio audio(6, frames);
        Random random(700); // the same input for every instance
        for (int32_t b = 0; b < blocks; ++b)
        {
            for (size_t c = 0; c < 6; ++c)
                for (int32_t i = 0; i < frames; ++i)
                    audio.in(c)[i] = random.uniformFloat(-0.5f, 0.5f);
            host.process(audio.inputs(), audio.outputs(), frames);
            for (size_t c = 0; c < 6; ++c)
                result->insert(result->end(), audio.out(c), audio.out(c) + frames);
        }
    };
    const int32_t kCount = 6;
    std::vector<std::vector<float>> alone(kCount), together(kCount);
    for (int32_t p = 0; p < kCount; ++p)
        render(p, &alone[static_cast<size_t>(p)]);
    std::vector<std::thread> threads;
    for (int32_t p = 0; p < kCount; ++p)
        threads.emplace_back(render, p, &together[static_cast<size_t>(p)]);
    for (auto& t : threads)
        t.join();
    for (int32_t p = 0; p < kCount; ++p)
    {
        ASSERT_EQ(alone[static_cast<size_t>(p)].size(), static_cast<size_t>(frames * blocks * 6)) << p;
        EXPECT_TRUE(together[static_cast<size_t>(p)] == alone[static_cast<size_t>(p)]) << "program " << p;
    }
}

} // namespace
