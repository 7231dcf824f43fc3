/*
 * Carries out a RenderOptions: run checks the options and files, starts the plug-in in a Session,
 * applies preset, program and values, then lists, saves, draws or renders as asked. The Session
 * wraps the plug-in host and learns names, ranges and choices by probing, since the interface does
 * not report them directly. renderFile streams the audio block by block, removes the latency and
 * decides with QuietTail where an automatic tail ends. It also closes the plug-in, so what needs
 * the plug-in's state has to come before it.
 */
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

#include "hostlib/PluginHost.h"
#include "platform/DynamicLibrary.h"
#include "render/EditorPicture.h"
#include "render/PresetFile.h"
#include "render/WavFiles.h"

#ifndef ZARVEX_MODULE_FILE
// Used when the build does not name the module.
#define ZARVEX_MODULE_FILE "Zarvex.so"
#endif

namespace render
{

namespace
{

constexpr int kMaxChannels = 6;
// A parameter with at most this many steps whose display is no number is a choice.
constexpr int kMaxChoices = 16;
// --tail auto: quiet means below -120 dBFS for a second, and it ends at the latest
// a minute after the input.
constexpr float kQuietLevel = 1e-6f;
constexpr double kQuietSeconds = 1.0;
constexpr double kAutoTailLimitSeconds = 60.0;
// The same limit as the command line applies to --tail.
constexpr double kMaxTailSeconds = 3600.0;

#ifndef ZARVEX_PARAMETER_DEFAULTS
#define ZARVEX_PARAMETER_DEFAULTS ""
#endif

// The Zarvex module's defaults ("LfoRate=0.15,..."), which the interface does not
// report: taken from its description when this program was built.
bool zarvexDefault(const std::string& name, double& value)
{
    const std::string table = ZARVEX_PARAMETER_DEFAULTS;
    // The search includes the '=', and a hit counts only at the start of the table or after a
    // comma. "Rate" would therefore not match inside "LfoRate=0.15".
    size_t at = table.find(name + "=");
    while (at != std::string::npos && at != 0 && table[at - 1] != ',')
        at = table.find(name + "=", at + 1);
    if (at == std::string::npos)
        return false;
    // strtod stops at the comma before the next entry, so no copy of the number is needed.
    value = std::strtod(table.c_str() + at + name.size() + 1, nullptr);
    return true;
}

std::string layoutName(Layout layout)
{
    switch (layout)
    {
    case Layout::Stereo:
        return "stereo";
    case Layout::Surround51:
        return "5.1";
    case Layout::Auto:
        return "auto";
    default:
        return "none";
    }
}

void checkPngName(const std::string& path)
{
    // A file named just ".png" has no extension by the rules of std::filesystem and is refused as
    // well.
    std::string extension = std::filesystem::path(path).extension().string();
    if (!equalsIgnoringCase(extension, ".png"))
        throw RenderError("--screenshot writes PNG: give a name ending in .png, not '" + path + "'");
}
// Shorter renders finish before a bar would be worth drawing.
constexpr double kProgressMinSeconds = 10.0;

// A one-line bar on standard error, redrawn when the percentage changes.
class ProgressBar
{
  public:
    // A total of zero or less turns the bar off, which also keeps update from dividing by zero.
    ProgressBar(int64_t total, bool enabled)
        : m_nTotal(total)
        , m_bEnabled(enabled && total > 0)
    {
    }
    // Ends the bar's line even when rendering stops with an exception, so the error message starts
    // on a line of its own.
    ~ProgressBar() { finish(); }

    void update(int64_t done)
    {
        if (!m_bEnabled)
            return;
        // Capped because an automatic tail is not part of the total, so done may pass it.
        int percent = static_cast<int>(std::min<int64_t>(100, done * 100 / m_nTotal));
        if (percent == m_nShown)
            return;
        m_nShown = percent;
        const int width = 40;
        // At 25 percent this is 10 marks and 30 blanks. The width must equal the length of the
        // string of marks below, from which the precision takes its part.
        int filled = percent * width / 100;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                     width - filled, "", percent);
        std::fflush(stderr);
    }

    void finish()
    {
        // Nothing was drawn if no update came, so no line needs ending. Clearing the flag
        // afterwards keeps the destructor from printing a second line break.
        if (m_bEnabled && m_nShown >= 0)
            std::fprintf(stderr, "\n");
        m_bEnabled = false;
    }

  private:
    int64_t m_nTotal;
    bool m_bEnabled;
    int m_nShown = -1;
};

// The plug-in, started and set up as the options say, before resume.
class Session
{
  public:
    // Keeps a reference to the options, so they must outlive the session.
    explicit Session(const RenderOptions& options)
        : m_options(options)
    {
        std::string path = options.pluginPath.empty() ? defaultPluginPath() : options.pluginPath;
        if (!m_host.start(path))
            throw RenderError("cannot start the plug-in: " + m_host.error() +
                              " (give its module with --plugin PATH or ZARVEX_PLUGIN)");
        m_host.open();
        AEffect* effect = m_host.effect();
        // The position in this list is the plug-in's parameter index; later lookups rely on that.
        for (int32_t i = 0; i < effect->numParams; ++i)
            m_parameterNames.push_back(m_host.parameterName(i));
        // The interface offers no indexed name query here: visit each program.
        int32_t current = m_host.program();
        for (int32_t i = 0; i < effect->numPrograms; ++i)
        {
            m_host.setProgram(i);
            m_programNames.push_back(m_host.programName());
        }
        // The visit leaves the plug-in on the program it started with.
        m_host.setProgram(current);
    }

    hostlib::PluginHost& host() { return m_host; }
    AEffect* effect() { return m_host.effect(); }

    // Sample rate, block size and layout, for a file of the given shape. Answers
    // the layout sent (Auto resolved from the file's channel mask or count).
    Layout configure(int channels, int sampleRate, ChannelLayout fileLayout)
    {
        AEffect* effect = m_host.effect();
        // The plug-in may have more inputs and outputs than the file has channels; renderFile
        // feeds silence to the spare inputs and ignores the spare outputs.
        if (effect->numInputs < channels || effect->numOutputs < channels)
            throw RenderError("the plug-in takes " + std::to_string(effect->numInputs) + " inputs and " +
                              std::to_string(effect->numOutputs) + " outputs; the input has " +
                              std::to_string(channels) + " channels");
        // Rate, block size and layout are sent before renderFile calls resume, because the plug-in
        // builds its algorithm and latency there.
        m_host.setSampleRate(static_cast<float>(sampleRate));
        m_host.setBlockSize(m_options.blockSize);
        Layout layout = m_options.layout;
        if (layout == Layout::Auto)
        {
            // The file's channel mask comes first, and the channel count decides only when the
            // layout is unknown: six channels without a mask become 5.1. A mono file ends up with
            // None.
            if (fileLayout == ChannelLayout::Stereo)
                layout = Layout::Stereo;
            else if (fileLayout == ChannelLayout::Surround51)
                layout = Layout::Surround51;
            else if (fileLayout == ChannelLayout::Unknown && channels == 2)
                layout = Layout::Stereo;
            else if (fileLayout == ChannelLayout::Unknown && channels == 6)
                layout = Layout::Surround51;
            else
                layout = Layout::None;
        }
        int needed = layoutChannels(layout);
        // Applies to a layout the user named: --layout 5.1 with a stereo file stops here.
        if (needed != 0 && needed != channels)
            throw RenderError("layout " + layoutName(layout) + " needs a " + std::to_string(needed) +
                              "-channel input; the input has " + std::to_string(channels));
        // For None nothing is sent, and the plug-in keeps its own arrangement.
        if (layout == Layout::Stereo)
            m_host.setSpeakerArrangement(hostlib::stereoSpeakers());
        else if (layout == Layout::Surround51)
            m_host.setSpeakerArrangement(hostlib::surround51Speakers());
        return layout;
    }

    // Preset, program and parameter choices, in the order that lets each refine
    // the one before: a bank file, the program, a program file, the values.
    void applyChoices()
    {
        PresetData preset;
        if (!m_options.presetIn.empty())
        {
            preset = readPresetFile(m_options.presetIn, effect()->uniqueID);
            if (preset.isBank)
            {
                // The bank's names must be fetched again before --program is resolved, so that a
                // name from the bank is found.
                setChunkChecked(preset);
                refreshProgramNames();
            }
        }
        // A bank may already have selected its own current program; an explicit --program
        // overrides it.
        if (!m_options.program.empty())
            m_host.setProgram(findProgram(m_options.program, m_programNames));
        if (!m_options.presetIn.empty() && !preset.isBank)
        {
            // Loaded after the program choice, so a program file goes into the chosen program and
            // not into the one active at start.
            setChunkChecked(preset);
            refreshProgramNames();
        }
        // Probing moves the parameters, so it is done only when a setting needs the result, and
        // before the first one is applied.
        if (!m_options.sets.empty())
            describeParameters();
        // Settings are applied in the order given, so a later one for the same parameter replaces
        // the earlier.
        for (const std::string& text : m_options.sets)
        {
            size_t equals = text.find('=');
            // Without an '=' parseSetting throws, so the substr calls below have a valid position.
            if (equals == std::string::npos)
                parseSetting(text); // says what is missing
            ParameterSetting setting{text.substr(0, equals), ""};
            int index = findParameter(setting.name, m_parameterNames);
            ResolvedValue value = resolveValue(setting, text.substr(equals + 1), m_parameters[index]);
            // A choice is set by its normalised position. A number is passed as text in the
            // parameter's unit, and the plug-in converts it.
            if (value.isChoice)
                m_host.setParameter(index, value.normalized);
            else if (!m_host.string2parameter(index, value.number))
                throw RenderError("the plug-in refused the value '" + value.number + "' for " + setting.name);
        }
    }

    // Range, unit, step and choices of every parameter, found as a host can: the
    // display at both ends, the smallest step the plug-in keeps, the display of
    // each step of a parameter with few of them. Every value is put back.
    void describeParameters()
    {
        // The result is kept, so the listing, -v and --set share one probing.
        if (!m_parameters.empty())
            return;
        AEffect* effect = m_host.effect();
        for (int32_t i = 0; i < effect->numParams; ++i)
        {
            ParameterInfo info;
            info.name = m_parameterNames[i];
            info.label = m_host.parameterLabel(i);
            // Held until the end of the probing, because each step below overwrites the parameter.
            const float current = m_host.getParameter(i);
            m_host.setParameter(i, 0.0f);
            const std::string low = m_host.parameterDisplay(i);
            m_host.setParameter(i, 1.0f);
            const std::string high = m_host.parameterDisplay(i);
            // The range counts only when both ends display as finite, rising numbers. readNumber
            // may write min or max even when it fails, so they mean something only with hasRange
            // set.
            info.hasRange = readNumber(low, info.min) && readNumber(high, info.max) && info.min < info.max;
            // The smallest normalised value above 0 the plug-in keeps is one step.
            float lo = 0.0f, hi = 1.0f, step = 1.0f;
            // Bisection between lo, which the plug-in keeps as 0, and hi, which it keeps as more.
            // With values kept in quarters, the smallest one seen is 0.25, which gives 4 steps. A
            // continuous parameter keeps ever smaller values instead.
            for (int k = 0; k < 40; ++k)
            {
                const float mid = 0.5f * (lo + hi);
                m_host.setParameter(i, mid);
                const float kept = m_host.getParameter(i);
                if (kept > 0.0f)
                    step = std::min(step, kept), hi = mid;
                else
                    lo = mid;
            }
            // Below this the parameter counts as continuous, and stepCount stays unset.
            if (step > 1e-6f)
                info.stepCount = static_cast<int>(std::lround(1.0 / step));
            // Both ends are included, so 3 steps give four choices, read at 0, 1/3, 2/3 and 1. A
            // parameter with a numeric range gets none, however few its steps.
            if (info.stepCount > 0 && info.stepCount <= kMaxChoices && !info.hasRange)
                for (int k = 0; k <= info.stepCount; ++k)
                {
                    m_host.setParameter(i, static_cast<float>(k) / static_cast<float>(info.stepCount));
                    info.choices.push_back(m_host.parameterDisplay(i));
                }
            // Restored before the next parameter is probed.
            m_host.setParameter(i, current);
            // The defaults describe only this module, and the index limit matches the six names in
            // kDescriptionNames.
            if (isZarvex() && i < 6)
                info.hasDefault = zarvexDefault(kDescriptionNames[i], info.defaultValue);
            m_parameters.push_back(info);
        }
    }

    // The physical value a parameter holds, as exactly as its range and step tell it.
    std::string fullValue(int32_t index)
    {
        // Requires describeParameters to have run; m_parameters is empty before that.
        const ParameterInfo& info = m_parameters[static_cast<size_t>(index)];
        const double normalized = m_host.getParameter(index);
        if (!info.choices.empty())
        {
            // Rounding finds the nearest step: 0.667 with 3 steps gives index 2. An index past the
            // list falls back to the plug-in's own display.
            size_t k = static_cast<size_t>(std::lround(normalized * info.stepCount));
            return k < info.choices.size() ? info.choices[k] : m_host.parameterDisplay(index);
        }
        if (!info.hasRange)
            return m_host.parameterDisplay(index);
        // Takes the parameter as linear between its ends. With steps the position is snapped
        // first: 0.37 on a range of 0 to 20 in 40 steps is 14.8, rounded to 15, which gives 7.5.
        double value = info.min + normalized * (info.max - info.min);
        if (info.stepCount > 0)
            value =
                info.min + std::round(normalized * info.stepCount) * (info.max - info.min) / info.stepCount;
        return formatNumber(value);
    }

    bool isZarvex()
    {
        // The count is tested along with the id because callers index the six description names.
        return effect()->uniqueID == fourCharCode('Z', 'V', 'X', 'Q') && effect()->numParams == 6;
    }

    // What -v reports: the layout, the program and every value.
    void describeChoices(std::ostream& err, Layout layout)
    {
        // Does nothing if --set has already caused the probing.
        describeParameters();
        err << "zarvex-render: layout " << layoutName(layout) << ", program " << m_host.program() << " ("
            << m_host.programName() << ")";
        for (int32_t i = 0; i < effect()->numParams; ++i)
        {
            const std::string unit = m_host.parameterLabel(i);
            err << (i == 0 ? ": " : ", ") << m_parameterNames[i] << " " << fullValue(i)
                << (unit.empty() ? "" : " " + unit);
        }
        err << "\n";
    }

    void savePreset()
    {
        // run calls this for each job, so having nothing to save is normal.
        if (m_options.presetOut.empty())
            return;
        // Decided before the state is fetched, so a wrong ending fails without any file being
        // written.
        bool isBank = presetFileIsBank(m_options.presetOut);
        PresetData preset;
        preset.isBank = isBank;
        preset.pluginId = effect()->uniqueID;
        preset.pluginVersion = effect()->version;
        // The field depends on the kind: a bank counts programs, a single program counts
        // parameters.
        preset.count = isBank ? effect()->numPrograms : effect()->numParams;
        preset.name = isBank ? std::string() : m_host.programName();
        preset.currentProgram = m_host.program();
        // The argument asks for the current program's chunk when true and for the whole bank when
        // false.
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
        checkPngName(path);
        if (!(effect()->flags & effFlagsHasEditor))
            throw RenderError("the plug-in has no editor to show");
        if (effect()->uniqueID != fourCharCode('Z', 'V', 'X', 'Q'))
            throw RenderError("the plug-in is not Zarvex: only Zarvex's editor can be shown");
        // Through a temporary name, so a failed write leaves no partial picture.
        const std::string temp = path + ".partial";
        // The editor belongs to a second plug-in instance, so the program number and the program's
        // chunk are both handed over; the chunk carries values changed by --set.
        const bool written =
            writeEditorPicture(m_host.program(), m_host.getChunk(true), temp, m_options.scale);
        // Either failure removes the temporary file and leaves one message naming the path the
        // user gave.
        if (!written || !moveIntoPlace(temp, path))
        {
            std::remove(temp.c_str());
            throw RenderError("cannot write '" + path + "'");
        }
    }

    void list(std::ostream& out)
    {
        AEffect* effect = m_host.effect();
        // The range, step and choice columns, and fullValue further down, depend on this.
        describeParameters();
        out << "Programs (" << m_programNames.size() << "):\n";
        for (size_t i = 0; i < m_programNames.size(); ++i)
            out << "  " << padLeft(std::to_string(i), 2) << "  " << m_programNames[i] << "\n";
        out << "Parameters (" << effect->numParams
            << "): name, value, unit (--set name), range, step, default\n";
        for (int32_t i = 0; i < effect->numParams; ++i)
        {
            const ParameterInfo& info = m_parameters[static_cast<size_t>(i)];
            std::string value = m_host.parameterDisplay(i);
            std::string label = info.label;
            out << "  " << padLeft(std::to_string(i), 2) << "  " << padRight(m_parameterNames[i], 10) << "  "
                << padRight(value + (label.empty() ? "" : " " + label), 14);
            // Shows the second name findParameter accepts, under the same condition of six
            // parameters.
            if (effect->numParams == 6)
                out << "  " << padRight("(" + std::string(kDescriptionNames[i]) + ")", 10);
            out << "  " << padRight(rangeText(info), 16) << "  " << padRight(stepText(info), 12);
            if (info.hasDefault)
                out << "  default " << defaultText(info);
            out << "\n";
        }
        out << "Program values, exactly (--program N):\n";
        // Reading a program's values means switching to it, so the selected program is noted here
        // and restored after the loop.
        const int32_t current = m_host.program();
        for (int32_t p = 0; p < effect->numPrograms; ++p)
        {
            m_host.setProgram(p);
            out << "  " << padLeft(std::to_string(p), 2) << "  " << padRight(m_programNames[p], 16);
            for (int32_t i = 0; i < effect->numParams; ++i)
                out << "  " << m_parameterNames[i] << "=" << fullValue(i);
            out << "\n";
        }
        m_host.setProgram(current);
    }

  private:
    static std::string rangeText(const ParameterInfo& info)
    {
        const std::string unit = info.label.empty() ? "" : " " + info.label;
        // Choices take the place of a range, since such a parameter has no numeric ends.
        if (!info.choices.empty())
        {
            std::string names;
            for (const auto& choice : info.choices)
                names += (names.empty() ? "" : " | ") + choice;
            return names;
        }
        if (!info.hasRange)
            return "range unknown";
        return formatNumber(info.min) + " to " + formatNumber(info.max) + unit;
    }
    static std::string stepText(const ParameterInfo& info)
    {
        // Choices already show the steps in the range column, so this column stays empty for them.
        if (info.stepCount <= 0 || !info.choices.empty())
            return info.stepCount <= 0 ? "continuous" : "";
        if (!info.hasRange)
            return std::to_string(info.stepCount) + " steps";
        // In the parameter's unit: 0 to 20 in 40 steps prints "step 0.5".
        return "step " + formatNumber((info.max - info.min) / info.stepCount);
    }
    static std::string defaultText(const ParameterInfo& info)
    {
        if (!info.choices.empty() && info.stepCount > 0)
        {
            // For a parameter with choices the default is the index of one, so 2 prints the third
            // name.
            size_t k = static_cast<size_t>(std::lround(info.defaultValue));
            if (k < info.choices.size())
                return info.choices[k];
        }
        return formatNumber(info.defaultValue) + (info.label.empty() ? "" : " " + info.label);
    }
    static bool readNumber(const std::string& text, double& value)
    {
        // Accepts a number followed by blanks at most: "7.5 " passes, "7.5 ms" and "Tri" do not.
        // The value is written even when the answer is false.
        const char* begin = text.c_str();
        char* end = nullptr;
        value = std::strtod(begin, &end);
        if (end == begin)
            return false;
        while (*end == ' ')
            ++end;
        return *end == 0 && std::isfinite(value);
    }

    static std::string padLeft(const std::string& s, size_t width)
    {
        // Text that is already wide enough is returned whole, which also keeps the unsigned
        // subtraction from wrapping.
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
        // All checks come before setChunk, so a refused preset leaves the plug-in's state as it
        // was.
        if (!(effect()->flags & effFlagsProgramChunks))
            throw RenderError("the plug-in does not take its state as chunks");
        if (preset.isBank && preset.count != effect()->numPrograms)
            throw RenderError(file + " holds " + std::to_string(preset.count) +
                              " programs; the plug-in has " + std::to_string(effect()->numPrograms));
        // The plug-in's present chunk of the same kind serves as the measure for the size.
        const size_t expected = m_host.getChunk(!preset.isBank).size();
        if (preset.chunk.size() != expected)
            throw RenderError(file + " holds a " + std::to_string(preset.chunk.size()) + "-byte " +
                              (preset.isBank ? "bank" : "program") + "; the plug-in's are " +
                              std::to_string(expected) + " bytes");
        m_host.setChunk(preset.chunk.data(), preset.chunk.size(), !preset.isBank);
        // The chunk and the current program are separate in a bank file, so the selection follows
        // the load. A number outside the plug-in's programs is ignored.
        if (preset.isBank && preset.currentProgram >= 0 && preset.currentProgram < effect()->numPrograms)
            m_host.setProgram(preset.currentProgram);
    }

    void refreshProgramNames()
    {
        // Loading a chunk can rename programs. The visit ends on the program that was selected
        // before.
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
    // Filled by describeParameters on first use, in the order of the parameter indices.
    std::vector<ParameterInfo> m_parameters;
    std::vector<std::string> m_parameterNames;
    std::vector<std::string> m_programNames;
};

// Output frames held back while the tail is quiet: written only if sound follows.
class QuietTail
{
  public:
    QuietTail(int channels, int64_t quietFrames)
        : m_nChannels(channels)
        , m_nQuietFrames(quietFrames)
    {
    }

    // Takes output frames from after the input's end.
    void add(const float* frames, int64_t count)
    {
        for (int64_t i = 0; i < count; ++i)
        {
            const float* frame = frames + i * m_nChannels;
            bool loud = false;
            // One loud channel makes the frame loud. The test is negated so that NaN counts as
            // loud and not as quiet.
            for (int c = 0; c < m_nChannels; ++c)
                loud = loud || !(std::fabs(frame[c]) < kQuietLevel);
            // Any loud frame restarts the count, so only an unbroken quiet stretch can end the
            // tail.
            if (loud)
                m_nQuietRun = 0;
            else
                ++m_nQuietRun;
            // Loud frames are stored too, which keeps the order. With 100 frames held and the last
            // 30 quiet, 70 can be written and 30 wait.
            m_held.insert(m_held.end(), frame, frame + m_nChannels);
        }
    }
    // Frames that can be written: all but the quiet run at the end.
    int64_t releasable() const { return static_cast<int64_t>(m_held.size()) / m_nChannels - m_nQuietRun; }
    bool finished() const { return m_nQuietRun >= m_nQuietFrames; }
    // The pointer holds only until the next add or release, which may move the data.
    const float* held() const { return m_held.data(); }
    // Drops frames from the front; the caller passes no more than releasable() and has written
    // them before.
    void release(int64_t frames) { m_held.erase(m_held.begin(), m_held.begin() + frames * m_nChannels); }

  private:
    int m_nChannels;
    int64_t m_nQuietFrames;
    int64_t m_nQuietRun = 0;
    std::vector<float> m_held;
};

void renderFile(Session& session, AudioReader& in, const RenderOptions& options, const OutputFormat& format,
                ChannelLayout outputLayout, std::ostream& err)
{
    hostlib::PluginHost& host = session.host();
    const int channels = in.channels();
    const int block = options.blockSize;
    const double rate = in.sampleRate();

    host.resume();
    // The latency is known once resume has built the algorithm.
    const int64_t latency = options.keepLatency ? 0 : std::max<int32_t>(0, session.effect()->initialDelay);
    // For an automatic tail this is the upper limit, not the length: 60 seconds at 48000 Hz are
    // 2880000 frames.
    const int64_t tailLimit =
        std::llround((options.tailAuto ? kAutoTailLimitSeconds : options.tailSeconds) * rate);

    const int numIn = session.effect()->numInputs;
    const int numOut = session.effect()->numOutputs;
    // One buffer for each plug-in channel, even beyond those of the file, because the plug-in
    // expects a pointer for each of them. configure has made sure there are at least as many as
    // the file has.
    std::vector<std::vector<float>> inBuffers(numIn, std::vector<float>(block));
    std::vector<std::vector<float>> outBuffers(numOut, std::vector<float>(block));
    std::vector<float*> inPointers(numIn), outPointers(numOut);
    // The pointers stay valid because the buffers are not resized after this.
    for (int c = 0; c < numIn; ++c)
        inPointers[c] = inBuffers[c].data();
    for (int c = 0; c < numOut; ++c)
        outPointers[c] = outBuffers[c].data();
    // Serves first for the input and then for the output of the same block; the input has been
    // copied out before it is overwritten.
    std::vector<float> interleaved(static_cast<size_t>(block) * channels);

    AudioWriter out(options.output, format, channels, in.sampleRate(), outputLayout);
    // Only for the progress bar. The length of an automatic tail is not known yet, so it is left
    // out.
    const int64_t expected = in.announcedFrames() + (options.tailAuto ? 0 : tailLimit) + latency;
    // The bar appears only on a terminal, when the input states its length and the work covers at
    // least ten seconds of audio.
    ProgressBar progress(expected, platform::isTerminal(stderr) && in.announcedFrames() > 0 &&
                                       static_cast<double>(expected) >= kProgressMinSeconds * rate);
    QuietTail quiet(channels, std::llround(kQuietSeconds * rate));
    int64_t processed = 0;    // frames through the plug-in
    int64_t inputFrames = -1; // known once the input has ended
    int64_t written = 0;      // output frames handled (written or held)
    for (;;)
    {
        // After the input: the latency still to flush, then the tail.
        int64_t n = block;
        if (inputFrames >= 0)
        {
            // The plug-in must run for the latency as well, since its output lags by that much.
            // With 1000 input frames, a latency of 64 and no tail it ends at 1064; in blocks of
            // 512 the last call takes 40 frames.
            const int64_t end = inputFrames + latency + tailLimit;
            // A quiet second ends the automatic tail only after the latency has been flushed, so
            // the delayed end of the input is not lost.
            if (processed >= end ||
                (options.tailAuto && quiet.finished() && processed >= inputFrames + latency))
                break;
            n = std::min<int64_t>(block, end - processed);
        }
        // Once the end is known the input is not read again, and got = 0 turns the whole block
        // into silence.
        int64_t got = inputFrames >= 0 ? 0 : in.read(interleaved.data(), n);
        // A short read marks the end. If the length is an exact multiple of the block, the end
        // shows only at the next read, which returns 0.
        if (inputFrames < 0 && got < n)
            inputFrames = in.framesRead();
        // Unused inputs and the frames past the end of the file carry silence.
        for (int c = 0; c < numIn; ++c)
        {
            float* dst = inBuffers[c].data();
            for (int64_t i = 0; i < n; ++i)
                dst[i] =
                    (c < channels && i < got) ? interleaved[static_cast<size_t>(i * channels + c)] : 0.0f;
        }
        // Cleared so that nothing of the previous block remains where the plug-in writes no
        // output.
        for (auto& buffer : outBuffers)
            std::fill(buffer.begin(), buffer.begin() + n, 0.0f);
        // n is never above the block size announced in configure, but may be smaller in the last
        // calls.
        host.process(inPointers.data(), outPointers.data(), static_cast<int32_t>(n));

        // Drops the first frames until the latency is used up: with a latency of 700 and blocks of
        // 512, the first block is skipped whole and 188 frames of the second.
        const int64_t skip = std::min<int64_t>(n, std::max<int64_t>(0, latency - processed));
        int64_t count = n - skip;
        // Keeps the output from running past the input's length plus the tail.
        if (inputFrames >= 0)
            count = std::min<int64_t>(count, inputFrames + tailLimit - written);
        for (int64_t i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                interleaved[static_cast<size_t>(i * channels + c)] =
                    outBuffers[c][static_cast<size_t>(skip + i)];
        // Frames up to the input's end are written; after it, a quiet stretch waits
        // until sound follows it or the tail ends.
        const int64_t inside = inputFrames < 0 ? count : std::clamp<int64_t>(inputFrames - written, 0, count);
        // Nothing is written here for blocks that lie wholly in the tail, as inside is then 0.
        out.write(interleaved.data(), inside);
        if (options.tailAuto && count > inside)
        {
            quiet.add(interleaved.data() + inside * channels, count - inside);
            // The same count is written and then released, since nothing is added in between. The
            // quiet run still held when the loop ends is never written, so the file ends with the
            // last sound.
            out.write(quiet.held(), quiet.releasable());
            quiet.release(quiet.releasable());
        }
        else if (count > inside)
            out.write(interleaved.data() + inside * channels, count - inside);
        // This count includes the latency and the one below does not; both are needed to find the
        // skip and the remaining length.
        processed += n;
        written += count;
        progress.update(processed);
    }
    // Ended here so that the warning below does not land on the bar's line.
    progress.finish();
    host.suspend();
    host.close();
    // Committed only after the whole render went through; an exception before this point skips it.
    out.commit();
    // An input shorter than announced is only a warning: the frames that were there have been
    // rendered.
    if (in.announcedFrames() > in.framesRead())
        err << "zarvex-render: warning: input ends early: " << in.framesRead() << " of "
            << in.announcedFrames() << " frames\n";
}

} // namespace

std::vector<std::string> pluginSearchPath()
{
    // The order is the priority, as defaultPluginPath takes the first folder that holds the
    // module.
    std::vector<std::string> folders;
    std::string exe = platform::executablePath();
    size_t slash = exe.find_last_of("/\\");
    // Without a folder in the path the current one is used.
    std::string toolsDir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    // An unpacked archive keeps the module beside the program; an installed one
    // in <prefix>/lib/vst beside <prefix>/bin.
    folders.push_back(toolsDir);
    folders.push_back(toolsDir + "/../lib/vst");
    // In the build tree: <build>/tools/zarvex-render and <build>/plugin/<module>.
    folders.push_back(toolsDir + "/../plugin");
#if defined(_WIN32)
    // Windows paths contain a colon after the drive letter, so the list is divided by semicolons
    // there.
    const char separator = ';';
#else
    const char separator = ':';
#endif
    if (const char* list = std::getenv("VST_PATH"))
    {
        std::string paths = list;
        size_t begin = 0;
        // Empty entries are skipped: "/a::/b" gives two folders. After the last entry begin is one
        // past the size, which ends the loop.
        while (begin <= paths.size())
        {
            size_t end = paths.find(separator, begin);
            if (end == std::string::npos)
                end = paths.size();
            if (end > begin)
                folders.push_back(paths.substr(begin, end - begin));
            begin = end + 1;
        }
    }
    // An empty HOME would otherwise turn into the folder "/.vst".
    if (const char* home = std::getenv("HOME"))
        if (*home)
            folders.push_back(std::string(home) + "/.vst");
    folders.push_back("/usr/local/lib/vst");
    folders.push_back("/usr/lib/vst");
    return folders;
}

std::string defaultPluginPath()
{
    // An explicit choice is returned without checking that the file exists, so a wrong path is
    // reported when the plug-in is started and not silently replaced by another module. An empty
    // variable counts as unset.
    if (const char* env = std::getenv("ZARVEX_PLUGIN"))
        if (*env)
            return env;
    std::error_code error;
    for (const std::string& folder : pluginSearchPath())
    {
        std::string candidate = folder + "/" + ZARVEX_MODULE_FILE;
        // The error code overload keeps an unreadable folder from throwing; the search just goes
        // on.
        if (std::filesystem::is_regular_file(candidate, error))
            return std::filesystem::path(candidate).lexically_normal().string();
    }
    // With no match the bare file name is handed on, and starting the plug-in decides.
    return ZARVEX_MODULE_FILE;
}

void run(const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    if (options.blockSize < 1)
        throw RenderError("--block must be at least 1");
    // Written as a negation so that NaN is refused too.
    if (!(options.tailSeconds >= 0.0) || !std::isfinite(options.tailSeconds) ||
        options.tailSeconds > kMaxTailSeconds)
        throw RenderError("--tail wants seconds from 0 to 3600 or auto");
    // With --list no audio is touched, even if an input is set.
    const bool rendering = !options.list && !options.input.empty();
    // Tested this early so that a wrong ending is reported before a long render or any other
    // output.
    if (!options.screenshot.empty())
        checkPngName(options.screenshot);

    // Check the files before starting the plug-in: the common mistakes are here,
    // and nothing may be destroyed.
    std::unique_ptr<AudioReader> in;
    OutputFormat format;
    if (rendering)
    {
        // Any word other than float counts as signed; the command line lets only these two
        // through.
        Encoding encoding = options.encoding.empty()                        ? Encoding::Default
                            : equalsIgnoringCase(options.encoding, "float") ? Encoding::Float
                                                                            : Encoding::Signed;
        // The output is checked against the input before the input is opened.
        checkOutputTarget(options.output, options.input);
        format = outputFormatFor(options.output, options.bits, encoding);
        in = std::make_unique<AudioReader>(options.input);
        if (in->channels() < 1 || in->channels() > kMaxChannels)
            throw RenderError("'" + options.input + "' has " + std::to_string(in->channels()) +
                              " channels; zarvex-render takes 1 to 6");
    }

    // Declared after the reader, so the plug-in is not loaded for a file that cannot be rendered.
    Session session(options);
    Layout layout = Layout::None;
    // Without an input the plug-in gets no rate, block size or layout, and -v reports the layout
    // as none.
    if (in)
        layout = session.configure(in->channels(), in->sampleRate(), in->layout());
    // Choices come first, so the report, the listing, the saved preset and the picture all show
    // them.
    session.applyChoices();
    if (options.verbose)
        session.describeChoices(err, layout);
    if (options.list)
        session.list(out);
    // Saving and drawing come before the render, which closes the plug-in at its end.
    session.savePreset();
    session.screenshot();
    // A layout of None is passed on as Unknown, so the output file claims no speaker order that
    // was not settled.
    if (in)
        renderFile(session, *in, options, format,
                   layout == Layout::Stereo       ? ChannelLayout::Stereo
                   : layout == Layout::Surround51 ? ChannelLayout::Surround51
                                                  : ChannelLayout::Unknown,
                   err);
}

} // namespace render
