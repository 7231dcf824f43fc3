/*
 * Drives a plug-in through its dispatcher with seeded random host calls, and compares its answers
 * and its bank with a model kept alongside. The parameterised test starts a host, captures the
 * model from it and then lets a stepper pick one operation at a time: an audio block, a parameter
 * set, an editor event or an opcode. Each operation passes guarded buffers, checks what comes back
 * and then applies the same change to the model, so the model has to be captured before the first
 * step. Full bank comparisons come in between and at the end. A second test walks the opcodes in a
 * fixed order with edge values instead of random ones.
 */
#include "AbuseSupport.h"

#include <memory>

#include "editor/HeadlessAccess.h"

namespace
{

using abuse::BankModel;
using abuse::GuardedAudio;
using abuse::GuardedBuffer;
using abuse::Random;

// Lies outside the range 0 to 80 that the random draw and the sweep run through, so both add it by
// hand.
constexpr int32_t kEditClipRect = 1025;
constexpr size_t kAnyStruct = 256; // room for any interface record an unused opcode might name

// Opcodes that do nothing here: they answer 0 and leave the host's buffer alone.
bool isDeclined(int32_t opcode)
{
    // This list and the switch in dispatchRandom have to agree: an opcode without a case of its
    // own there fails the run unless it is listed here, effOpen excepted. An opcode that gains
    // behaviour must leave this list and get a case.
    static const int32_t kDeclined[] = {9,  16, 17, 18, 20, 21, 25, 28, 30, 31, 32, 33, 34, 36,
                                        37, 38, 39, 40, 41, 43, 46, 48, 53, 54, 55, 57, 62, 64,
                                        65, 66, 67, 68, 70, 71, 72, 74, 75, 76, 77, 78, 79, 80};
    return std::find(std::begin(kDeclined), std::end(kDeclined), opcode) != std::end(kDeclined);
}

// Bytes a host passes for a declined opcode: the record that opcode names.
size_t declinedBufferSize(int32_t opcode)
{
    // The guarded buffer is made exactly this large, so a larger size here would hide a write past
    // the end of what a host really provides.
    switch (opcode)
    {
    case effGetProductString:
        return kVstMaxProductStrLen + 1;
    case effShellGetNextPlugin:
        return 64;
    default:
        return kAnyStruct;
    }
}

// Both tables are indexed directly with the parameter index once it is known to be below
// abuse::kParams, so they need an entry for each parameter, in the same order. Index 1, for
// example, expects the name "Rate" and the label "Hz".
const char* const kHostNames[] = {"Shape", "Rate", "Depth", "Wet", "Feedback", "Delay"};
const char* const kHostLabels[] = {"", "Hz", "%", "%", "%", "ms"};

// A NUL-terminated text of random length and bytes (1..255, so the text ends where
// the host means it to).
std::unique_ptr<GuardedBuffer> randomText(Random& random, size_t maxLength)
{
    // The length may be 0 and may equal maxLength. The extra byte holds the NUL, so an empty text
    // is a one-byte buffer and a read past the terminator leaves the buffer at once.
    size_t length = static_cast<size_t>(random.uniform(0, static_cast<int32_t>(maxLength)));
    auto text = std::make_unique<GuardedBuffer>(length + 1);
    // Drawn once per text, not per byte: about 70 % of the texts are printable throughout, the
    // others mix in control and high bytes.
    bool printable = random.chance(0.7);
    for (size_t i = 0; i < length; ++i)
        text->data()[i] =
            static_cast<unsigned char>(printable ? random.uniform(32, 126) : random.uniform(1, 255));
    text->data()[length] = 0;
    return text;
}

// A text for effString2Parameter and the physical value it names (NaN: none).
std::string parameterText(Random& random, float* value)
{
    *value = NAN;
    // Draws 4 and 5 both go to the default, so a third of the texts are ordinary numbers. Where
    // the value stays NaN, the caller expects the text to be refused.
    switch (random.uniform(0, 5))
    {
    case 0:
        return "";
    case 1:
        return "not a number";
    case 2:
        // The value stays NaN although a conversion of the whole text would find 5: within the
        // part that is read there are only blanks.
        return std::string(70, ' ') + "5"; // the number lies beyond the 63 characters read
    case 3:
        *value = INFINITY;
        // Infinity is not NaN, so the caller expects this text to be accepted and passes the
        // infinite value on to the model.
        return "inf";
    default:
    {
        char text[64];
        float number = random.uniformFloat(-50.0f, 150.0f);
        // The expected value is read back from the rounded text, not taken from the draw: 12.34567
        // becomes "12.346", and 12.346 is what the model gets.
        std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(number));
        *value = std::strtof(text, nullptr);
        // Half of the numbers are written with a decimal comma and must mean the same. The value
        // has to be parsed before the replacement, since strtof in the C locale would stop at the
        // comma and turn "12,346" into 12.
        if (random.chance(0.5))
            std::replace(text, text + std::strlen(text), '.', ',');
        return text;
    }
    }
}

// A chunk a host might hand over: random bytes, a valid bank with random values,
// or the current bank with a few bytes changed; of a random length around the
// record and bank sizes.
std::vector<unsigned char> randomChunk(Random& random, hostlib::PluginHost& host)
{
    // The draw below uses the fixed bounds 0 to 13 for these 14 lengths, so a new entry needs a
    // new upper bound too.
    static const int32_t kLengths[] = {1, 3, 4, 23, 24, 25, 87, 88, 89, 100, 879, 880, 881, 2000};
    size_t length = random.chance(0.6) ? static_cast<size_t>(kLengths[random.uniform(0, 13)])
                                       : static_cast<size_t>(random.uniform(1, 2000));
    // The length is at least 1 on both paths, which the byte picks further down rely on when they
    // draw from 0 to length - 1.
    std::vector<unsigned char> chunk(length);
    switch (random.uniform(0, 2))
    {
    case 0:
        for (auto& b : chunk)
            b = static_cast<unsigned char>(random.uniform(0, 255));
        break;
    case 1:
        for (size_t r = 0; r * abuse::kRecordSize < length; ++r)
        {
            // Zero-filled for each record, so the bytes behind the name's NUL are defined and a
            // seed produces the same chunk each time.
            unsigned char record[abuse::kRecordSize] = {};
            for (int32_t i = 0; i < abuse::kParams; ++i)
                abuse::storeBigEndian(record + 4 * i, random.uniformFloat(0.0f, 1.0f));
            std::snprintf(reinterpret_cast<char*>(record + abuse::kNameOffset), abuse::kNameSize, "random %d",
                          random.uniform(0, 999));
            // The last record is cut to what is left. With a length of one record plus 12 bytes, r
            // = 1 copies only 12 bytes: three whole values and no name.
            size_t n = std::min(abuse::kRecordSize, length - r * abuse::kRecordSize);
            std::memcpy(chunk.data() + r * abuse::kRecordSize, record, n);
        }
        break;
    default:
    {
        // The host's current bank is repeated when the chunk is longer than it and cut when it is
        // shorter. The modulo needs a bank of at least one byte.
        std::vector<unsigned char> bank = host.getChunk(false);
        for (size_t i = 0; i < length; ++i)
            chunk[i] = bank[i % bank.size()];
        // A mask of 1 to 255 changes the byte it hits. The four positions may coincide, so up to
        // four bytes end up different.
        for (int k = 0; k < 4; ++k)
            chunk[static_cast<size_t>(random.uniform(0, static_cast<int32_t>(length) - 1))] ^=
                static_cast<unsigned char>(random.uniform(1, 255));
        break;
    }
    }
    return chunk;
}

// Builds a speaker arrangement as raw bytes, because the record has a variable length: the struct
// itself has room for 8 speakers and further ones follow directly behind it.
std::vector<unsigned char> arrangement(Random& random, int32_t channels)
{
    // For 12 channels this adds 4 speaker records; for 0 to 8 channels it adds none, and the
    // struct keeps its full size even when no speaker is used.
    size_t extra = channels > 8 ? static_cast<size_t>(channels - 8) : 0;
    std::vector<unsigned char> bytes(sizeof(VstSpeakerArrangement) + extra * sizeof(VstSpeakerProperties), 0);
    auto* a = reinterpret_cast<VstSpeakerArrangement*>(bytes.data());
    a->numChannels = channels;
    a->type = kSpeakerArrUserDefined;
    std::vector<hostlib::Speaker> known = hostlib::surround51Speakers();
    for (int32_t i = 0; i < channels; ++i)
    {
        VstSpeakerProperties* p = speakerAt(a, i);
        if (random.chance(0.7))
        {
            // The bounds 0 to 5 rely on surround51Speakers returning at least six speakers.
            const hostlib::Speaker& s = known[static_cast<size_t>(random.uniform(0, 5))];
            p->azimuth = s.azimuth;
            p->elevation = s.elevation;
            p->radius = s.radius;
        }
        else
        {
            p->azimuth = random.wildFloat();
            p->elevation = random.wildFloat();
            p->radius = random.wildFloat();
        }
    }
    return bytes;
}

// Zero, negative, NaN and infinite rates are drawn on purpose. Setting a rate has no expected
// answer of its own; a bad effect shows later, when processBlock finds a sample that is not
// finite.
float wildSampleRate(Random& random)
{
    static const float kRates[] = {0.0f,     1.0f,     -1.0f,    NAN,      INFINITY,  8000.0f,
                                   22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 768000.0f};
    return random.chance(0.8) ? kRates[random.uniform(0, 11)] : random.uniformFloat(1.0f, 768000.0f);
}

// The size announced here does not limit processBlock, which draws up to 1024 frames regardless.
// After an announced size of 64, a block of 1000 frames can therefore follow.
int32_t wildBlockSize(Random& random)
{
    static const int32_t kSizes[] = {-65536, -1, 0, 1, 2, 64, 511, 512, 1023, 1024, 1025, 4096, 65536};
    return random.chance(0.8) ? kSizes[random.uniform(0, 12)] : random.uniform(0, 65536);
}

// One random host operation with checked arguments, answer and buffers. Keeps the
// model in step; answers false (with a gtest failure) on the first wrong thing.
class Abuser
{
  public:
    // Keeps references to the host, the random source and the model, so all three must outlive
    // this object. The audio buffers hold 6 channels of 1024 frames, which is why processBlock may
    // not draw more frames than that.
    Abuser(hostlib::PluginHost& host, Random& random, BankModel& model)
        : m_host(host)
        , m_random(random)
        , m_model(model)
        , m_audio(6, 1024)
    {
    }

    // Runs with the editor open in a memory frame: effEditOpen opens it, and mouse
    // and key events reach its controls. Changes the editor makes are followed
    // through the automation it reports to the host.
    void useEditor() { m_editor = true; }
    int automations() const { return m_automations; }

    void step()
    {
        // Of 100 draws, 8 process audio and 8 set a parameter. With the editor in use, 14 more (16
        // to 29) become editor events and 70 go to the dispatcher; without it, all of the
        // remaining 84 do.
        int32_t choice = m_random.uniform(0, 99);
        if (choice < 8)
            processBlock();
        else if (choice < 16)
            setParameter();
        else if (m_editor && choice < 30)
            editorEvent();
        else
            dispatchRandom();
        // Comes after the operation has updated the model, so values reported by the editor land
        // on top. A failed ASSERT returns only from the helper it stands in, so this still runs
        // after one.
        if (m_editor)
            followAutomation();
    }

  private:
    void editorEvent()
    {
        if (m_random.chance(0.8))
        {
            static const int32_t kButtons[] = {0, 1, 1 | 16, 1 | 8, 1 | 32, 4};
            // The braces fix the order of evaluation from left to right, so the draws happen in
            // the same order with any compiler and a seed replays the same event. As arguments of
            // a function call they could be evaluated in another order.
            HeadlessMouse mouse{m_random.uniform(0, 3), m_random.uniform(-10, 200),
                                m_random.uniform(-10, 260), kButtons[m_random.uniform(0, 5)],
                                m_random.uniformFloat(-3.0f, 3.0f)};
            m_trace = "mouse " + std::to_string(mouse.kind) + " at " + std::to_string(mouse.x) + "," +
                      std::to_string(mouse.y);
            // Goes to the host directly, not through the dispatch helper below, which would
            // replace the mouse description in m_trace with bare opcode numbers.
            m_host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessMouse, &mouse);
        }
        else
        {
            static const int32_t kVirtual[] = {0, 1, 4, 6, 11, 12, 13, 14, 15};
            HeadlessKey key{m_random.uniform(0, 1), m_random.chance(0.5) ? m_random.uniform(32, 126) : 0,
                            kVirtual[m_random.uniform(0, 8)], m_random.uniform(0, 15)};
            m_trace = "key " + std::to_string(key.character) + " virtual " + std::to_string(key.virt);
            m_host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessKey, &key);
        }
    }

    // Copies the values the plug-in reported through audioMasterAutomate into the model's live
    // parameters. The range check protects the live array from a wild index; when one index is
    // reported several times, the last call in the list wins.
    void followAutomation()
    {
        for (const hostlib::HostCall& call : m_host.calls())
            if (call.opcode == audioMasterAutomate && call.index >= 0 && call.index < abuse::kParams)
            {
                m_model.live[call.index] = call.opt;
                ++m_automations;
            }
        // Without clearing, the next step would count the same calls again and could put an old
        // editor value over a newer setParameter.
        m_host.clearCalls();
    }

    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
    {
        // Written before the call, so that a failed check afterwards names the call that caused
        // it.
        m_trace = "opcode " + std::to_string(opcode) + " index " + std::to_string(index) + " value " +
                  std::to_string(value) + (ptr ? " ptr" : " null") + " opt " + std::to_string(opt);
        return m_host.dispatch(opcode, index, value, ptr, opt);
    }

    void processBlock()
    {
        // Zero frames is a valid draw: the plug-in is still called, and the loops over the samples
        // do nothing.
        int32_t frames = m_random.uniform(0, 1024);
        for (size_t c = 0; c < 6; ++c)
            for (int32_t i = 0; i < frames; ++i)
                m_audio.in(c)[i] = m_random.uniformFloat(-1.0f, 1.0f);
        m_trace = "process " + std::to_string(frames);
        m_host.process(m_audio.inputs(), m_audio.outputs(), frames);
        ASSERT_TRUE(m_audio.intact()) << m_trace;
        // With parameters and rates at random there is no fixed signal to compare with, so the
        // output only has to be finite. The input is finite too, within -1 to 1.
        for (size_t c = 0; c < 6; ++c)
            for (int32_t i = 0; i < frames; ++i)
                ASSERT_TRUE(std::isfinite(m_audio.out(c)[i]))
                    << m_trace << " channel " << c << " sample " << i;
    }

    void setParameter()
    {
        // One index in five is a wild value cut to 32 bits; the others are 0 to 5.
        int32_t index =
            m_random.chance(0.8) ? m_random.uniform(0, 5) : static_cast<int32_t>(m_random.wildValue());
        float value = m_random.chance(0.7) ? m_random.uniformFloat(0.0f, 1.0f) : m_random.wildFloat();
        m_trace = "setParameter " + std::to_string(index) + " " + std::to_string(value);
        m_host.setParameter(index, value);
        // The model gets the raw index and value, wild ones included, and has to treat them just
        // as the plug-in does. For a valid index, the value read back is then compared with the
        // model, not with what was sent.
        m_model.setParameter(index, value);
        float back = m_host.getParameter(index);
        if (index >= 0 && index < abuse::kParams)
        {
            ASSERT_NEAR(back, m_model.live[index], 1e-5f) << m_trace;
        }
        else if (index < 0 || index > 6)
        {
            // Applies to negative indices and those above 6. An index from abuse::kParams up to 6
            // is read as well, but its value is not checked.
            ASSERT_EQ(back, 0.0f) << m_trace;
        }
    }

    // The cases share a pattern: prepare guarded buffers, dispatch, check the guards, compare the
    // answer, and then make the same change in the model. Guards are checked with ASSERT, which
    // leaves the function before damaged memory is read any further; a wrong answer is mostly an
    // EXPECT, and the run stops after the step.
    void dispatchRandom()
    {
        int32_t opcode = m_random.chance(0.02) ? kEditClipRect : m_random.uniform(0, 80);
        if (opcode == effClose)
            opcode = effOpen; // closing ends the run; the lifecycle test does it
        // Half of the indices lie from -2 to 8, close to the valid ranges. Purely wild values
        // would rarely hit a real parameter or program.
        int32_t index =
            m_random.chance(0.5) ? m_random.uniform(-2, 8) : static_cast<int32_t>(m_random.wildValue());
        intptr_t value = m_random.wildValue();
        float opt = m_random.wildFloat();
        // In about 15 % of the calls the pointer is null. The cases that use this flag then expect
        // no change in the model, and many of them a different answer.
        bool withPointer = m_random.chance(0.85);

        switch (opcode)
        {
        case effSetProgram:
        {
            // Most draws are near the ten programs, with a few on either side. The model gets the
            // value unfiltered, so it has to accept and reject the same ones as the plug-in.
            if (m_random.chance(0.7))
                value = m_random.uniform(-2, 12);
            EXPECT_EQ(dispatch(opcode, index, value, nullptr, opt), 0) << m_trace;
            m_model.setProgram(value);
            break;
        }
        case effGetProgram:
            EXPECT_EQ(dispatch(opcode, index, value, nullptr, opt), m_model.current) << m_trace;
            break;
        case effSetProgramName:
        {
            // Up to 300 characters, far more than a program name may have, so the model has to
            // shorten the text in the same way as the plug-in. With a null pointer the name must
            // stay as it was.
            auto text = randomText(m_random, 300);
            dispatch(opcode, index, value, withPointer ? text->data() : nullptr, opt);
            ASSERT_TRUE(text->intact()) << m_trace;
            if (withPointer)
                m_model.setProgramName(text->text());
            break;
        }
        case effGetProgramName:
        {
            GuardedBuffer text(kVstMaxProgNameLen + 1);
            dispatch(opcode, index, value, withPointer ? text.data() : nullptr, opt);
            ASSERT_TRUE(text.intact()) << m_trace;
            if (!withPointer)
                break;
            ASSERT_TRUE(text.terminated()) << m_trace;
            const char* name =
                reinterpret_cast<const char*>(m_model.record(m_model.current) + abuse::kNameOffset);
            // strnlen bounds the read because a name that came in with a random chunk may have no
            // NUL in its field. In that case kVstMaxProgNameLen characters are compared.
            EXPECT_EQ(std::string(text.text()), std::string(name, strnlen(name, kVstMaxProgNameLen)))
                << m_trace;
            break;
        }
        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName:
        {
            // Room for 8 characters and the NUL. "Feedback" has exactly 8 letters, so it just
            // fits.
            GuardedBuffer text(kVstMaxParamStrLen + 1);
            dispatch(opcode, index, value, withPointer ? text.data() : nullptr, opt);
            ASSERT_TRUE(text.intact()) << m_trace;
            if (!withPointer)
                break;
            ASSERT_TRUE(text.terminated()) << m_trace;
            // Outside 0 to 6 the text must be empty. Within that range names and labels are
            // compared for real parameters, while a display text only has to be terminated inside
            // the buffer.
            if (index < 0 || index > 6)
            {
                EXPECT_STREQ(text.text(), "") << m_trace;
            }
            else if (opcode == effGetParamName && index < abuse::kParams)
            {
                EXPECT_STREQ(text.text(), kHostNames[index]) << m_trace;
            }
            else if (opcode == effGetParamLabel && index < abuse::kParams)
            {
                EXPECT_STREQ(text.text(), kHostLabels[index]) << m_trace;
            }
            break;
        }
        case effSetSampleRate:
            dispatch(opcode, index, value, nullptr, wildSampleRate(m_random));
            break;
        case effSetBlockSize:
            dispatch(opcode, index, wildBlockSize(m_random), nullptr, opt);
            break;
        case effMainsChanged:
            // Half of the calls use a proper 0 or 1, the others a wild value as the on/off state.
            dispatch(opcode, index, m_random.chance(0.5) ? m_random.uniform(0, 1) : value, nullptr, opt);
            break;
        case effEditGetRect:
        {
            GuardedBuffer slot(sizeof(ERect*));
            intptr_t answer = dispatch(opcode, index, value, withPointer ? slot.data() : nullptr, opt);
            ASSERT_TRUE(slot.intact()) << m_trace;
            if (!withPointer)
                EXPECT_EQ(answer, 0) << m_trace;
            else if (answer == 1)
            {
                ERect* rect;
                // The plug-in writes a pointer into the slot. It is copied out bytewise because
                // the slot is a plain byte buffer. The rectangle behind it is only read here and
                // not freed.
                std::memcpy(&rect, slot.data(), sizeof(rect));
                ASSERT_NE(rect, nullptr) << m_trace;
                EXPECT_GT(rect->right - rect->left, 0) << m_trace;
                EXPECT_GT(rect->bottom - rect->top, 0) << m_trace;
            }
            break;
        }
        case effEditOpen:
            // The editor opens in a memory frame. Without useEditor it is closed at
            // once, so that keys never reach its controls.
            EXPECT_EQ(dispatch(opcode, index, value, nullptr, opt), 1) << m_trace;
            if (!m_editor)
                dispatch(effEditClose, 0, 0, nullptr, 0.0f);
            break;
        // With useEditor a close drawn here lasts until effEditOpen is drawn again, so mouse and
        // key events can also arrive while the editor is closed.
        case effEditClose:
        case effEditIdle:
            dispatch(opcode, index, value, nullptr, opt);
            break;
        case effIdentify:
            EXPECT_EQ(dispatch(opcode, index, value, nullptr, opt), fourCharCode('N', 'v', 'E', 'f'))
                << m_trace;
            break;
        case effGetChunk:
            getChunk(index, value, opt, withPointer);
            break;
        case effSetChunk:
        {
            std::vector<unsigned char> bytes = randomChunk(m_random, m_host);
            GuardedBuffer chunk(bytes.size());
            std::memcpy(chunk.data(), bytes.data(), bytes.size());
            // One call in ten claims a size from 0 down to -100 although the pointer leads to real
            // data. The model gets the same size and has to come to the same result.
            intptr_t size =
                m_random.chance(0.9) ? static_cast<intptr_t>(bytes.size()) : -m_random.uniform(0, 100);
            EXPECT_EQ(dispatch(opcode, index, size, withPointer ? chunk.data() : nullptr, opt), 0) << m_trace;
            ASSERT_TRUE(chunk.intact()) << m_trace;
            // The chunk belongs to the host, so the plug-in may not convert the byte order in
            // place. The comparison needs the separate copy in bytes, which is also what the model
            // reads.
            EXPECT_EQ(std::memcmp(chunk.data(), bytes.data(), bytes.size()), 0)
                << "chunk changed; " << m_trace;
            if (withPointer)
                m_model.setChunk(bytes.data(), size, index != 0);
            break;
        }
        case effCanBeAutomated:
            EXPECT_EQ(dispatch(opcode, index, value, nullptr, opt), 1) << m_trace;
            break;
        case effString2Parameter:
        {
            float number;
            std::string text = parameterText(m_random, &number);
            GuardedBuffer buffer(text.size() + 1);
            std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
            if (m_random.chance(0.7))
                index = m_random.uniform(-1, 7);
            intptr_t answer = dispatch(opcode, index, value, withPointer ? buffer.data() : nullptr, opt);
            ASSERT_TRUE(buffer.intact()) << m_trace;
            EXPECT_EQ(std::memcmp(buffer.data(), text.c_str(), text.size() + 1), 0)
                << "text changed; " << m_trace;
            // Null must be answered with 1 whatever the index is, even -1, and changes nothing in
            // the model.
            if (!withPointer)
                EXPECT_EQ(answer, 1) << m_trace;
            else if (index < 0 || index > 6 || std::isnan(number))
                EXPECT_EQ(answer, 0) << m_trace << " text '" << text << "'";
            else
            {
                // Index 6 counts as valid here and its value goes to the model, whereas
                // effGetParameterProperties describes only 0 to 5.
                EXPECT_EQ(answer, 1) << m_trace << " text '" << text << "'";
                m_model.setPhysical(index, number);
            }
            break;
        }
        case effGetPlugCategory:
            EXPECT_EQ(dispatch(opcode, index, value, nullptr, opt), kPlugCategEffect) << m_trace;
            break;
        case effGetProgramNameIndexed:
        {
            GuardedBuffer text(kVstMaxProgNameLen + 1);
            if (m_random.chance(0.7))
                index = m_random.uniform(-1, 10);
            // There are ten programs, 0 to 9; the narrow draw of -1 to 10 covers one step past
            // either end. For a missing program the answer is 0, but a given buffer must still
            // come back as an empty text.
            const bool exists = index >= 0 && index < 10;
            intptr_t answer = dispatch(opcode, index, value, withPointer ? text.data() : nullptr, opt);
            ASSERT_TRUE(text.intact()) << m_trace;
            EXPECT_EQ(answer, withPointer && exists ? 1 : 0) << m_trace;
            if (withPointer)
            {
                EXPECT_TRUE(text.terminated()) << m_trace;
                if (!exists)
                {
                    EXPECT_STREQ(text.text(), "") << m_trace;
                }
            }
            break;
        }
        case effGetParameterProperties:
        {
            GuardedBuffer record(sizeof(VstParameterProperties));
            if (m_random.chance(0.7))
                index = m_random.uniform(-1, 7);
            const bool described = withPointer && index >= 0 && index < 6;
            intptr_t answer = dispatch(opcode, index, value, withPointer ? record.data() : nullptr, opt);
            ASSERT_TRUE(record.intact()) << m_trace;
            EXPECT_EQ(answer, described ? 1 : 0) << m_trace;
            if (!described)
            {
                // A refused request must not write a single byte, unlike the indexed program name,
                // where the buffer is set to an empty text.
                EXPECT_TRUE(record.untouched()) << m_trace;
            }
            break;
        }
        case effSetSpeakerArrangement:
        {
            int32_t inChannels = m_random.chance(0.9) ? m_random.uniform(0, 12) : m_random.uniform(13, 120);
            int32_t outChannels = m_random.chance(0.9) ? m_random.uniform(0, 12) : m_random.uniform(13, 120);
            std::vector<unsigned char> in = arrangement(m_random, inChannels);
            std::vector<unsigned char> out = arrangement(m_random, outChannels);
            GuardedBuffer input(in.size()), output(out.size());
            std::memcpy(input.data(), in.data(), in.size());
            std::memcpy(output.data(), out.data(), out.size());
            // The input arrangement travels as an integer in the value argument, the output one in
            // the pointer.
            intptr_t inAddress = m_random.chance(0.8) ? reinterpret_cast<intptr_t>(input.data()) : 0;
            intptr_t answer = dispatch(opcode, index, inAddress, withPointer ? output.data() : nullptr, opt);
            // Only the output pointer decides the answer: with a null input and a valid output the
            // call still has to return 1.
            EXPECT_EQ(answer, withPointer ? 1 : 0) << m_trace;
            ASSERT_TRUE(input.intact() && output.intact()) << m_trace;
            EXPECT_EQ(std::memcmp(input.data(), in.data(), in.size()), 0) << m_trace;
            EXPECT_EQ(std::memcmp(output.data(), out.data(), out.size()), 0) << m_trace;
            break;
        }
        case effSetBypass:
            EXPECT_EQ(dispatch(opcode, index, value, nullptr, opt), 0) << m_trace;
            break;
        case effGetEffectName:
        case effGetVendorString:
        {
            bool name = opcode == effGetEffectName;
            GuardedBuffer text(name ? kVstMaxEffectNameLen + 1 : kVstMaxVendorStrLen + 1);
            intptr_t answer = dispatch(opcode, index, value, withPointer ? text.data() : nullptr, opt);
            ASSERT_TRUE(text.intact()) << m_trace;
            EXPECT_EQ(answer, withPointer ? 1 : 0) << m_trace;
            if (withPointer)
            {
                EXPECT_STREQ(text.text(), name ? "Zarvex" : "Veltrona International") << m_trace;
            }
            break;
        }
        case effGetVendorVersion:
        case effGetTailSize:
            EXPECT_EQ(dispatch(opcode, index, value, nullptr, opt), 0) << m_trace;
            break;
        case effVendorSpecific:
        {
            // On the private index, value selects how the pointer is interpreted, so random bytes
            // could be taken for a mouse, key or sink record. Index 0 must be refused like any
            // unknown vendor call.
            if (index == kHeadlessCallIndex)
                index = 0; // our own hosts' private channel, not a host's call
            if (m_random.chance(0.3))
            {
                index = fourCharCode('s', 't', 'C', 'A');
                value = fourCharCode('W', 'h', 'e', 'e');
            }
            GuardedBuffer any(kAnyStruct);
            EXPECT_EQ(dispatch(opcode, index, value, withPointer ? any.data() : nullptr, opt), 0) << m_trace;
            ASSERT_TRUE(any.intact() && any.untouched()) << m_trace;
            break;
        }
        case effCanDo:
        {
            auto text = randomText(m_random, 80);
            EXPECT_EQ(dispatch(opcode, index, value, withPointer ? text->data() : nullptr, opt), 0)
                << m_trace;
            ASSERT_TRUE(text->intact()) << m_trace;
            break;
        }
        case effGetVstVersion:
            EXPECT_EQ(dispatch(opcode, index, value, nullptr, opt), 2400) << m_trace;
            break;
        case effEditKeyDown:
            EXPECT_EQ(dispatch(opcode, index, value, nullptr, opt), 0) << m_trace;
            break;
        // No answer is checked for these two, in contrast to effEditKeyDown, which must give 0.
        case effEditKeyUp:
        case effSetEditKnobMode:
            dispatch(opcode, index, value, nullptr, opt);
            break;
        case effGetCurrentMidiProgram:
            EXPECT_EQ(dispatch(opcode, index, value, nullptr, opt), -1) << m_trace;
            break;
        case effGetSpeakerArrangement:
        {
            // The two fill bytes differ from zero and from each other, so it can be seen whether
            // each slot was written.
            GuardedBuffer in(sizeof(void*), 0x11), out(sizeof(void*), 0x22);
            bool withInput = m_random.chance(0.8);
            EXPECT_EQ(dispatch(opcode, index, withInput ? reinterpret_cast<intptr_t>(in.data()) : 0,
                               withPointer ? out.data() : nullptr, opt),
                      0)
                << m_trace;
            ASSERT_TRUE(in.intact() && out.intact()) << m_trace;
            // A slot that was handed over must be all zero bytes afterwards, a null pointer, even
            // though the answer is 0. A slot whose address was withheld must still hold its own
            // fill byte.
            EXPECT_TRUE(withInput ? in.untouched(0) : in.untouched(0x11)) << m_trace;
            EXPECT_TRUE(withPointer ? out.untouched(0) : out.untouched(0x22)) << m_trace;
            break;
        }
        case effSetTotalSampleToProcess:
            // The value comes back at full intptr_t width, so cutting it to 32 bits would fail for
            // large values.
            EXPECT_EQ(dispatch(opcode, index, value, nullptr, opt), value) << m_trace;
            break;
        case kEditClipRect:
        {
            GuardedBuffer rect(sizeof(ERect));
            // Random bytes give rectangles with negative or reversed edges too; the call must
            // still answer 1 and leave them unchanged.
            for (size_t i = 0; i < sizeof(ERect); ++i)
                rect.data()[i] = static_cast<unsigned char>(m_random.uniform(0, 255));
            std::vector<unsigned char> sent(rect.data(), rect.data() + sizeof(ERect));
            EXPECT_EQ(dispatch(opcode, index, value, withPointer ? rect.data() : nullptr, opt),
                      withPointer ? 1 : 0)
                << m_trace;
            ASSERT_TRUE(rect.intact()) << m_trace;
            EXPECT_EQ(std::memcmp(rect.data(), sent.data(), sent.size()), 0) << m_trace;
            break;
        }
        default:
        {
            GuardedBuffer any(isDeclined(opcode) ? declinedBufferSize(opcode) : kAnyStruct);
            intptr_t answer = dispatch(opcode, index, value, withPointer ? any.data() : nullptr, opt);
            ASSERT_TRUE(any.intact()) << m_trace;
            // effOpen also arrives here, either drawn or put in place of effClose. It is not a
            // declined opcode, so only the guards and the answer 0 are checked for it.
            if (opcode != effOpen)
            {
                ASSERT_TRUE(isDeclined(opcode))
                    << "opcode " << opcode << " is neither declined nor exercised";
                EXPECT_TRUE(any.untouched()) << m_trace;
            }
            EXPECT_EQ(answer, 0) << m_trace;
            break;
        }
        }
    }

    void getChunk(int32_t index, intptr_t value, float opt, bool withPointer)
    {
        GuardedBuffer slot(sizeof(void*));
        intptr_t size = dispatch(effGetChunk, index, value, withPointer ? slot.data() : nullptr, opt);
        ASSERT_TRUE(slot.intact()) << m_trace;
        if (!withPointer)
        {
            EXPECT_EQ(size, 0) << m_trace;
            return;
        }
        // A nonzero index asks for the current program alone, zero for the whole bank. effSetChunk
        // passes the same distinction to the model.
        const bool isProgram = index != 0;
        ASSERT_EQ(size, static_cast<intptr_t>(isProgram ? abuse::kRecordSize : abuse::kBankSize)) << m_trace;
        const unsigned char* data;
        std::memcpy(&data, slot.data(), sizeof(data));
        ASSERT_NE(data, nullptr) << m_trace;
        // Has to come before the comparison, as the model keeps changed parameters in live until
        // they are stored. After a parameter moves from 0.2 to 0.9, the model's record would
        // otherwise still hold 0.2 while the plug-in's chunk has 0.9.
        m_model.storeCurrent();
        const unsigned char* expected = isProgram ? m_model.record(m_model.current) : m_model.bank;
        for (size_t r = 0; r * abuse::kRecordSize < static_cast<size_t>(size); ++r)
        {
            const unsigned char* got = data + r * abuse::kRecordSize;
            const unsigned char* want = expected + r * abuse::kRecordSize;
            for (int32_t i = 0; i < abuse::kParams; ++i)
            {
                float a = abuse::loadBigEndian(got + 4 * i), b = abuse::loadBigEndian(want + 4 * i);
                // Three ways to be equal are needed. Two equal infinities pass only through a ==
                // b, because their difference is NaN and fails the tolerance test; two NaNs pass
                // only through isnan.
                ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= 1e-5f)
                    << m_trace << " record " << r << " value " << i << ": " << a << " against " << b;
            }
            // The whole name field is compared, including whatever stands behind the NUL.
            ASSERT_EQ(std::memcmp(got + abuse::kNameOffset, want + abuse::kNameOffset, abuse::kNameSize), 0)
                << m_trace << " record " << r << " name";
        }
    }

    hostlib::PluginHost& m_host;
    Random& m_random;
    BankModel& m_model;
    GuardedAudio m_audio;
    // Describes the most recent call; each operation overwrites it.
    std::string m_trace;
    // Controls three things together: whether editor events are drawn, whether automation is
    // followed, and whether effEditOpen leaves the editor open.
    bool m_editor = false;
    int m_automations = 0;
};

struct Messages
{
    // A static function fits the plain callback in the sink; the user pointer leads back to the
    // object that collects the texts.
    static void show(const char* text, const char* caption, void* user)
    {
        static_cast<Messages*>(user)->shown.push_back(std::string(caption) + ": " + text);
    }
    std::vector<std::string> shown;
};

// Thousands of random host calls (every opcode 0 to 80 and 1025, wild arguments,
// null and guarded pointers, random chunks, process blocks and parameter sets)
// on one instance; the bank must be what the calls asked for, all along. With the
// editor open in a memory frame, mouse and key events on its controls come in
// between: the editor's own changes reach the host as automation, and the bank
// stays what the calls and that automation asked for.
struct RandomRun
{
    // Becomes the last part of the test's name, where googletest accepts only letters, digits and
    // underscores, and it must be unique in the table.
    const char* name;
    bool editorOpen;
    uint32_t firstSeed;
    uint32_t runs;
    int calls; // per run, before scaling
};

// Found by googletest through the argument's type; without it, failure output would show the raw
// bytes of the struct.
void PrintTo(const RandomRun& r, std::ostream* out)
{
    *out << r.name;
}

// The seeds count up from the first one: 100 to 103 with the editor closed, 150 and 151 with it
// open. More runs should not reach into another entry's seeds, or the same numbers are drawn
// twice.
const RandomRun kRandomRuns[] = {
    {"EditorClosed", false, 100, 4, 8000},
    {"EditorOpen", true, 150, 2, 4000},
};

class RandomCalls : public ::testing::TestWithParam<RandomRun>
{
};

TEST_P(RandomCalls, KeepBuffersAndBankIntact)
{
    const RandomRun& r = GetParam();
    for (uint32_t run = 0; run < r.runs; ++run)
    {
        Random random(r.firstSeed + run);
        SCOPED_TRACE("seed " + std::to_string(random.seed));
        // Created anew for each seed, so the time budget applies to a single run and not to the
        // whole loop.
        abuse::Watchdog watchdog(abuse::kBudget, random.seed);
        hostlib::PluginHost host;
        ASSERT_TRUE(host.start(abuse::modulePath())) << host.error();
        Messages messages;
        HeadlessMessageSink sink{&Messages::show, &messages};
        // Installed ahead of the other dispatches in this test, so that a message shown by any of
        // them is collected and fails the run at the end.
        ASSERT_EQ(host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessMessageSink, &sink), 1);
        // No window may open under the random calls: effEditOpen opens a memory frame.
        ASSERT_EQ(host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessUseMemoryFrame), 1);
        if (r.editorOpen)
        {
            ASSERT_EQ(host.dispatch(effEditOpen), 1);
        }
        BankModel model;
        model.capture(host);
        // Drops the calls recorded during start-up and opening of the editor. Otherwise the first
        // step would count them as automation, and the check for reached controls could pass
        // without a single event.
        host.clearCalls();
        // The bank pointer handed out first stays valid for the plug-in's life.
        void* firstBank = nullptr;
        ASSERT_EQ(host.dispatch(effGetChunk, 0, 0, &firstBank), static_cast<intptr_t>(abuse::kBankSize));
        Abuser abuser(host, random, model);
        if (r.editorOpen)
            abuser.useEditor();
        const int calls = abuse::scaled(r.calls);
        for (int call = 0; call < calls; ++call)
        {
            abuser.step();
            // Failures inside a step do not end this loop by themselves: EXPECT goes on and ASSERT
            // leaves only its helper. Stopping here keeps the first wrong call as the one
            // reported.
            if (::testing::Test::HasFailure())
                FAIL() << "stopped at call " << call;
            // Compares the whole bank after calls 99, 199 and so on. The check behind the loop
            // covers the rest when the scaled count is not a multiple of 100.
            if (call % 100 == 99)
            {
                ASSERT_TRUE(model.matches(host)) << "after call " << call;
            }
        }
        ASSERT_TRUE(model.matches(host));
        void* lastBank = nullptr;
        ASSERT_EQ(host.dispatch(effGetChunk, 0, 0, &lastBank), static_cast<intptr_t>(abuse::kBankSize));
        // Reads through the pointer obtained before the random calls, so a bank that was moved or
        // freed in the meantime can show up here. It has to happen before host.close().
        EXPECT_EQ(std::memcmp(firstBank, lastBank, abuse::kBankSize), 0);
        if (r.editorOpen)
        {
            EXPECT_GT(abuser.automations(), 0) << "the editor's controls were never reached";
            host.dispatch(effEditClose);
        }
        // The streamed part is evaluated only when the expectation fails, and then there is at
        // least one message for front() to return.
        EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
        host.close();
    }
}

// The generator turns the entry's name into the suffix, as in
// Dispatcher/RandomCalls.KeepBuffersAndBankIntact/EditorOpen, which can be used to filter for one
// configuration.
INSTANTIATE_TEST_SUITE_P(Dispatcher, RandomCalls, ::testing::ValuesIn(kRandomRuns),
                         [](const ::testing::TestParamInfo<RandomRun>& info) { return info.param.name; });

// Every opcode number with a null pointer and then with a zero-filled guarded
// buffer, each with the edge values of index and value: a plain sweep that a
// random run could miss.
TEST(Dispatcher, EveryOpcodeWithEdgeArguments)
{
    abuse::Watchdog watchdog(abuse::kBudget, 0);
    hostlib::PluginHost host;
    ASSERT_TRUE(host.start(abuse::modulePath())) << host.error();
    ASSERT_EQ(host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessUseMemoryFrame), 1);
    const intptr_t kValues[] = {0, -1, 1, INT32_MAX, INT32_MIN, INTPTR_MAX, INTPTR_MIN};
    // 6 and 7 lie on either side of the limit above which a parameter index gets no answer; the
    // extremes catch index arithmetic that overflows.
    const int32_t kIndices[] = {0, -1, 1, 6, 7, INT32_MAX, INT32_MIN};
    std::vector<int32_t> opcodes;
    // Leaves out effClose, which would end the instance, and opcodes whose pointer has to be a
    // properly filled record or slot. Five of those are called further down with null only.
    for (int32_t op = 0; op <= 80; ++op)
        if (op != effClose && op != effSetBlockSize && op != effEditOpen && op != effSetSpeakerArrangement &&
            op != effGetSpeakerArrangement && op != effSetChunk && op != effGetChunk && op != effEditGetRect)
            opcodes.push_back(op);
    opcodes.push_back(kEditClipRect);
    // Seven indices, seven values and two pointer states make 98 combinations per opcode, the
    // private index aside.
    for (int32_t op : opcodes)
        for (int32_t index : kIndices)
            for (intptr_t value : kValues)
                for (int withBuffer = 0; withBuffer < 2; ++withBuffer)
                {
                    // Texts the plug-in reads are empty; records it writes have room for any answer.
                    GuardedBuffer buffer(kAnyStruct, 0);
                    if (op == effVendorSpecific && index == kHeadlessCallIndex)
                        continue;
                    // A fresh zeroed buffer for each call keeps one answer from becoming the next
                    // call's input. Answers are not compared here, only the guards. The NaN also
                    // goes to effSetSampleRate, so the audio at the end runs on an instance that
                    // has been given such a rate.
                    host.dispatch(op, index, value, withBuffer ? buffer.data() : nullptr, NAN);
                    ASSERT_TRUE(buffer.intact())
                        << "opcode " << op << " index " << index << " value " << value;
                }
    // Pointer opcodes with null only (their pointers are records a host must fill).
    for (int32_t op :
         {effSetChunk, effGetChunk, effEditGetRect, effSetSpeakerArrangement, effGetSpeakerArrangement})
        for (intptr_t value : {static_cast<intptr_t>(0), static_cast<intptr_t>(-1),
                               static_cast<intptr_t>(INT32_MAX), INTPTR_MIN})
            EXPECT_EQ(host.dispatch(
                          op, 0, op == effGetSpeakerArrangement || op == effSetSpeakerArrangement ? 0 : value,
                          nullptr, 0.0f),
                      0)
                << "opcode " << op;
    // Still a working plug-in with a consistent bank.
    BankModel model;
    // The model is captured after the sweep, so this asks whether the plug-in's bank and its other
    // answers agree with each other, not whether the sweep left the values alone.
    model.capture(host);
    EXPECT_TRUE(model.matches(host));
    // The sweep has also sent effMainsChanged with edge values, so processing is switched on again
    // before the first block.
    host.resume();
    GuardedAudio audio(6, 512);
    // The input is not rewritten between the blocks, so this one sample goes in again at the start
    // of each of the four, 2048 frames in all.
    audio.in(0)[0] = 1.0f;
    for (int block = 0; block < 4; ++block)
        host.process(audio.inputs(), audio.outputs(), 512);
    EXPECT_TRUE(audio.intact());
    EXPECT_TRUE(audio.outputFinite());
}

} // namespace
