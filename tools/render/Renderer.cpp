/*
 * Drives a plug-in as a host would: it streams an audio file through it in blocks, or lists its
 * programs and parameters. run checks the options and opens the input first, then builds a
 * Session, which starts the plug-in and collects its names. configure sets rate, block size and
 * layout before resume, and applyChoices loads the preset and values. The listing, saved preset,
 * picture and render all work from the state this leaves in the plug-in, so their order in run
 * matters. renderFile comes last because it closes the host when done. Failures travel as
 * RenderError, and unwinding cleans up the unfinished output.
 */
#include "tools/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/DynamicLibrary.h"
#include "tools/hostlib/PluginHost.h"
#include "tools/render/EditorPicture.h"
#include "tools/render/PresetFile.h"
#include "tools/render/WavFiles.h"

#ifndef ZARVEX_MODULE_FILE
#define ZARVEX_MODULE_FILE "Zarvex.so"
#endif

namespace render
{

namespace
{

// Upper limit for the input file, checked in run before the plug-in starts. The message there
// spells out "1 to 6" by hand, so change both together.
constexpr int kMaxChannels = 6;
// Shorter renders finish before a bar would be worth drawing.
constexpr double kProgressMinSeconds = 10.0;

// A one-line bar on standard error, redrawn when the percentage changes.
class ProgressBar
{
  public:
    // A total of zero disables the bar, which keeps the division in update valid.
    ProgressBar(int64_t total, bool enabled)
        : m_nTotal(total)
        , m_bEnabled(enabled && total > 0)
    {
    }
    // Ends the bar's line also when an exception leaves the render loop, so an error message
    // starts on a line of its own.
    ~ProgressBar() { finish(); }

    void update(int64_t done)
    {
        if (!m_bEnabled)
            return;
        // Multiplied before dividing, since done / total in integers would stay 0 until the end:
        // 120000 of 480000 frames gives 25.
        int percent = static_cast<int>(std::min<int64_t>(100, done * 100 / m_nTotal));
        // Blocks are far more frequent than percentage steps, so an unchanged figure costs no
        // terminal output.
        if (percent == m_nShown)
            return;
        m_nShown = percent;
        const int width = 40;
        // At 37 percent this is 37 * 40 / 100 = 14 marks, followed by 26 blanks. The precision in
        // the format cuts the mark string to that length, so the string must be at least width
        // characters long.
        int filled = percent * width / 100;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                     width - filled, "", percent);
        std::fflush(stderr);
    }

    // Writes the line end only if a bar was drawn, then disables the bar, so the destructor's
    // second call prints nothing.
    void finish()
    {
        if (m_bEnabled && m_nShown >= 0)
            std::fprintf(stderr, "\n");
        m_bEnabled = false;
    }

  private:
    // Counted in frames sent through the plug-in, latency included, not in frames written.
    int64_t m_nTotal;
    bool m_bEnabled;
    // -1 means nothing drawn yet; it differs from 0, so the first update draws even at 0 percent.
    int m_nShown = -1;
};

// The plug-in, started and set up as the options say, before resume.
class Session
{
  public:
    // Keeps a reference to options, which must outlive the session. Reading the program names
    // selects each program in turn, so the one current at the start is noted and selected again at
    // the end.
    explicit Session(const RenderOptions& options)
        : m_options(options)
    {
        std::string path = options.pluginPath.empty() ? defaultPluginPath() : options.pluginPath;
        if (!m_host.start(path))
            throw RenderError("cannot start the plug-in: " + m_host.error() +
                              " (give its module with --plugin PATH or ZARVEX_PLUGIN)");
        m_host.open();
        AEffect* effect = m_host.effect();
        for (int32_t i = 0; i < effect->numParams; ++i)
            m_parameterNames.push_back(m_host.parameterName(i));
        // The interface offers no indexed name query here: visit each program.
        int32_t current = m_host.program();
        for (int32_t i = 0; i < effect->numPrograms; ++i)
        {
            m_host.setProgram(i);
            m_programNames.push_back(m_host.programName());
        }
        m_host.setProgram(current);
    }

    hostlib::PluginHost& host() { return m_host; }
    AEffect* effect() { return m_host.effect(); }

    // Sample rate, block size and layout, for a file of the given shape.
    void configure(int channels, int sampleRate)
    {
        AEffect* effect = m_host.effect();
        // More plug-in channels than the file has are fine: renderFile feeds silence to the extra
        // inputs and drops the extra outputs. Fewer are refused, because its copy loops index the
        // plug-in's buffers by file channel.
        if (effect->numInputs < channels || effect->numOutputs < channels)
            throw RenderError("the plug-in takes " + std::to_string(effect->numInputs) + " inputs and " +
                              std::to_string(effect->numOutputs) + " outputs; the input has " +
                              std::to_string(channels) + " channels");
        m_host.setSampleRate(static_cast<float>(sampleRate));
        m_host.setBlockSize(m_options.blockSize);
        // 0 means the layout sets no requirement. A mono file with the stereo layout gives needed
        // 2 against channels 1 and is refused.
        int needed = layoutChannels(m_options.layout);
        if (needed != 0 && needed != channels)
            throw RenderError("layout " + std::string(m_options.layout == Layout::Stereo ? "stereo" : "5.1") +
                              " needs a " + std::to_string(needed) + "-channel input; the input has " +
                              std::to_string(channels));
        if (m_options.layout == Layout::Stereo)
            m_host.setSpeakerArrangement(hostlib::stereoSpeakers());
        else if (m_options.layout == Layout::Surround51)
            m_host.setSpeakerArrangement(hostlib::surround51Speakers());
    }

    // Preset, program and parameter choices, in the order that lets each refine
    // the one before: a bank file, the program, a program file, the values.
    void applyChoices()
    {
        PresetData preset;
        if (!m_options.presetIn.empty())
        {
            preset = readPresetFile(m_options.presetIn, effect()->uniqueID);
            // A bank goes in before the program is chosen, and the names are read again, so that a
            // program name is looked up among the bank's programs. Without a program option the
            // bank's own current program stays selected.
            if (preset.isBank)
            {
                setChunkChecked(preset);
                refreshProgramNames();
            }
        }
        if (!m_options.program.empty())
            m_host.setProgram(findProgram(m_options.program, m_programNames));
        // A program file loads into the program selected just above, so it must follow that
        // choice. The presetIn test is needed because an unfilled PresetData also has isBank
        // false.
        if (!m_options.presetIn.empty() && !preset.isBank)
        {
            setChunkChecked(preset);
            refreshProgramNames();
        }
        // Values come last so that no preset overwrites them; when a parameter is given twice, the
        // later value stands.
        for (const std::string& text : m_options.sets)
        {
            ParameterSetting setting = parseSetting(text);
            int index = findParameter(setting.name, m_parameterNames);
            if (!m_host.string2parameter(index, setting.value))
                throw RenderError("the plug-in refused the value '" + setting.value + "' for " +
                                  setting.name);
        }
    }

    void savePreset()
    {
        if (m_options.presetOut.empty())
            return;
        // The file name's extension alone decides between a bank and a single program, and with it
        // the meaning of count and which chunk is requested.
        bool isBank = presetFileIsBank(m_options.presetOut);
        PresetData preset;
        preset.isBank = isBank;
        preset.pluginId = effect()->uniqueID;
        preset.pluginVersion = effect()->version;
        preset.count = isBank ? effect()->numPrograms : effect()->numParams;
        preset.name = isBank ? std::string() : m_host.programName();
        preset.currentProgram = m_host.program();
        preset.chunk = m_host.getChunk(!isBank);
        if (preset.chunk.empty())
            throw RenderError("the plug-in handed out no state to save");
        writePresetFile(m_options.presetOut, preset);
    }

    // Draws Zarvex's editor as it opens with the loaded plug-in's program and its
    // values (handed over as the program chunk, as a host saves it); the editor is
    // this program's own build of it (EditorPicture.h).
    void screenshot()
    {
        const std::string& path = m_options.screenshot;
        if (path.empty())
            return;
        if (!(effect()->flags & effFlagsHasEditor))
            throw RenderError("the plug-in has no editor to show");
        if (effect()->uniqueID != fourCharCode('Z', 'V', 'X', 'Q'))
            throw RenderError("the plug-in is not Zarvex: only Zarvex's editor can be shown");
        // Through a temporary name, so a failed write leaves no partial picture.
        const std::string temp = path + ".partial";
        const bool written = writeEditorPicture(m_host.program(), m_host.getChunk(true), temp);
        // The move is tried only after a successful write; if either fails, the temporary file is
        // removed and the same error is raised.
        if (!written || !moveIntoPlace(temp, path))
        {
            std::remove(temp.c_str());
            throw RenderError("cannot write '" + path + "'");
        }
    }

    // Shows the values as applyChoices left them, since run calls it first, so a listing also
    // reflects the preset and the settings given.
    void list(std::ostream& out)
    {
        AEffect* effect = m_host.effect();
        out << "Programs (" << m_programNames.size() << "):\n";
        for (size_t i = 0; i < m_programNames.size(); ++i)
            out << "  " << padLeft(std::to_string(i), 2) << "  " << m_programNames[i] << "\n";
        out << "Parameters (" << effect->numParams << "): name, value, unit (--set name)\n";
        for (int32_t i = 0; i < effect->numParams; ++i)
        {
            std::string value = m_host.parameterDisplay(i);
            std::string label = m_host.parameterLabel(i);
            out << "  " << padLeft(std::to_string(i), 2) << "  " << padRight(m_parameterNames[i], 10) << "  "
                << padRight(value + (label.empty() ? "" : " " + label), 14);
            // kDescriptionNames has exactly six entries, so indexing it is valid only for a
            // plug-in with six parameters.
            if (effect->numParams == 6)
                out << "  (" << kDescriptionNames[i] << ")";
            out << "\n";
        }
    }

  private:
    static std::string padLeft(const std::string& s, size_t width)
    {
        // The size test comes first because the subtraction is unsigned and would wrap for a
        // longer text. Such text is left uncut; "7" at width 2 becomes " 7".
        return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
    }
    static std::string padRight(const std::string& s, size_t width)
    {
        return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
    }

    // Applies a preset only when it has exactly the shape the plug-in hands out.
    void setChunkChecked(const PresetData& preset)
    {
        const std::string file = "'" + m_options.presetIn + "'";
        if (!(effect()->flags & effFlagsProgramChunks))
            throw RenderError("the plug-in does not take its state as chunks");
        if (preset.isBank && preset.count != effect()->numPrograms)
            throw RenderError(file + " holds " + std::to_string(preset.count) +
                              " programs; the plug-in has " + std::to_string(effect()->numPrograms));
        // The plug-in's present chunk of the same kind serves as the yardstick for the size, so no
        // size is written down here.
        const size_t expected = m_host.getChunk(!preset.isBank).size();
        if (preset.chunk.size() != expected)
            throw RenderError(file + " holds a " + std::to_string(preset.chunk.size()) + "-byte " +
                              (preset.isBank ? "bank" : "program") + "; the plug-in's are " +
                              std::to_string(expected) + " bytes");
        m_host.setChunk(preset.chunk.data(), preset.chunk.size(), !preset.isBank);
        // The index from the file is used only when it names an existing program; -1, for a file
        // without one, leaves the selection to the plug-in.
        if (preset.isBank && preset.currentProgram >= 0 && preset.currentProgram < effect()->numPrograms)
            m_host.setProgram(preset.currentProgram);
    }

    // Visits the programs as the constructor does and reselects the current one afterwards;
    // otherwise the last program would stay selected and receive the later choices.
    void refreshProgramNames()
    {
        int32_t current = m_host.program();
        for (int32_t i = 0; i < static_cast<int32_t>(m_programNames.size()); ++i)
        {
            m_host.setProgram(i);
            m_programNames[i] = m_host.programName();
        }
        m_host.setProgram(current);
    }

    const RenderOptions& m_options;
    hostlib::PluginHost m_host;
    std::vector<std::string> m_parameterNames;
    std::vector<std::string> m_programNames;
};

// Expects configure to have accepted the channel count and run to have checked the block size.
// Latency is compensated by running that many extra frames through the plug-in and discarding as
// many from the start.
void renderFile(Session& session, WavReader& in, const RenderOptions& options)
{
    hostlib::PluginHost& host = session.host();
    const int channels = in.channels();
    const int block = options.blockSize;

    host.resume();
    // The latency is known once resume has built the algorithm.
    const int64_t latency = options.keepLatency ? 0 : std::max<int32_t>(0, session.effect()->initialDelay);
    // Rounded to the nearest frame: 0.5 seconds at 44100 Hz is 22050 frames.
    const int64_t tail = static_cast<int64_t>(std::llround(options.tailSeconds * in.sampleRate()));
    const int64_t outFrames = in.frames() + tail;
    // With 1000 input frames, no tail and a latency of 700, 1700 frames are processed and 1000
    // written. With keepLatency the total stays 1000, so the last delayed frames are lost unless a
    // tail makes room for them.
    const int64_t total = outFrames + latency;

    const int numIn = session.effect()->numInputs;
    const int numOut = session.effect()->numOutputs;
    // Sized by the plug-in's channel counts, not the file's, because processing takes a pointer
    // for each declared input and output. The vectors are not resized later, so the pointers taken
    // below stay valid.
    std::vector<std::vector<float>> inBuffers(numIn, std::vector<float>(block));
    std::vector<std::vector<float>> outBuffers(numOut, std::vector<float>(block));
    std::vector<float*> inPointers(numIn), outPointers(numOut);
    for (int c = 0; c < numIn; ++c)
        inPointers[c] = inBuffers[c].data();
    for (int c = 0; c < numOut; ++c)
        outPointers[c] = outBuffers[c].data();
    // Serves both reading and writing: the input is spread into inBuffers before the same memory
    // is filled with output.
    std::vector<float> interleaved(static_cast<size_t>(block) * channels);

    WavWriter out(options.output, channels, in.sampleRate());
    ProgressBar progress(total, platform::isTerminal(stderr) &&
                                    static_cast<double>(outFrames) >= kProgressMinSeconds * in.sampleRate());
    int64_t processed = 0;
    int64_t written = 0;
    bool inputDone = false;
    while (processed < total)
    {
        // The last block may be shorter: a total of 1700 with blocks of 512 runs as 512, 512, 512
        // and 164.
        const int n = static_cast<int>(std::min<int64_t>(block, total - processed));
        // A short read counts as the end of the input; the remaining blocks then run on silence to
        // bring out the latency and the tail.
        int64_t got = inputDone ? 0 : in.read(interleaved.data(), n);
        if (got < n)
            inputDone = true;
        // Unused inputs and the frames past the end of the file carry silence.
        for (int c = 0; c < numIn; ++c)
        {
            float* dst = inBuffers[c].data();
            for (int64_t i = 0; i < n; ++i)
                dst[i] =
                    (c < channels && i < got) ? interleaved[static_cast<size_t>(i * channels + c)] : 0.0f;
        }
        // Cleared so that an output the plug-in leaves untouched carries silence rather than the
        // previous block.
        for (auto& buffer : outBuffers)
            std::fill(buffer.begin(), buffer.begin() + n, 0.0f);
        host.process(inPointers.data(), outPointers.data(), n);

        // Drops the leading latency, which can span blocks: with 700 frames and blocks of 512,
        // skip is 512, then 188, then 0. A block lying wholly inside the latency gives a count of
        // 0.
        const int64_t skip = std::min<int64_t>(n, std::max<int64_t>(0, latency - processed));
        const int64_t count = std::min<int64_t>(n - skip, outFrames - written);
        for (int64_t i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                interleaved[static_cast<size_t>(i * channels + c)] =
                    outBuffers[c][static_cast<size_t>(skip + i)];
        out.write(interleaved.data(), count);
        processed += n;
        written += count;
        progress.update(processed);
    }
    progress.finish();
    host.suspend();
    host.close();
    // Comes last, so an exception before this point lets the writer's destructor remove the
    // temporary file and leaves an earlier output untouched.
    out.commit();
}

} // namespace

std::string defaultPluginPath()
{
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("ZARVEX_PLUGIN"))
        if (*env)
            return env;
    std::string exe = platform::executablePath();
    size_t slash = exe.find_last_of("/\\");
    std::string toolsDir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    // A packaged copy keeps the module beside the program.
    std::string beside = toolsDir + "/" + ZARVEX_MODULE_FILE;
    // The error_code form makes an unreadable or absent path answer false instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(beside, error))
        return beside;
    // In the build tree: <build>/tools/zarvex-render -> <build>/plugin/<module>
    slash = toolsDir.find_last_of("/\\");
    // A toolsDir of /b/tools gives /b. The resulting path is not checked here; if no module is
    // there, starting the Session reports it.
    std::string buildDir = slash == std::string::npos ? std::string("..") : toolsDir.substr(0, slash);
    return buildDir + "/plugin/" + ZARVEX_MODULE_FILE;
}

void run(const RenderOptions& options, std::ostream& out)
{
    // With a block size of 0 the render loop would never advance.
    if (options.blockSize < 1)
        throw RenderError("--block must be at least 1");
    // The negated comparison also catches NaN, which fails every ordering test; infinity needs the
    // second test.
    if (!(options.tailSeconds >= 0.0) || !std::isfinite(options.tailSeconds))
        throw RenderError("--tail must be a number of seconds, 0 or more");
    // A listing takes precedence: with list set, a given input is neither opened nor rendered.
    const bool rendering = !options.list && !options.input.empty();

    // Check the input before starting the plug-in: the common mistakes are here.
    std::unique_ptr<WavReader> in;
    if (rendering)
    {
        in = std::make_unique<WavReader>(options.input);
        if (in->channels() < 1 || in->channels() > kMaxChannels)
            throw RenderError("'" + options.input + "' has " + std::to_string(in->channels()) +
                              " channels; zarvex-render takes 1 to 6");
    }

    Session session(options);
    if (in)
        session.configure(in->channels(), in->sampleRate());
    session.applyChoices();
    if (options.list)
        session.list(out);
    // Preset and picture are made before the render because renderFile closes the host, so they
    // remain even if the render then fails.
    session.savePreset();
    session.screenshot();
    if (in)
        renderFile(session, *in, options);
}

} // namespace render
