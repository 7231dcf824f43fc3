/*
 * Turns the program's arguments into a RenderOptions, hands it to run and maps the outcome to an
 * exit code: 0 for success, 2 for a mistake in the arguments, 1 for a failure while working. CLI11
 * mostly just fills strings and flags; block size, bits, tail, layout and scale are converted
 * after parsing, so their refusals carry this program's own wording. The two try blocks keep the
 * phases apart, which is what separates code 2 from code 1. Results go to out, and errors go to
 * err as a single line.
 */
#include "render/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>

#include "render/RenderChoices.h"
#include "render/Renderer.h"

namespace render
{

namespace
{

// Messages of libraries and systems may end in or contain line breaks (Windows'
// texts do); an error stays one line.
std::string oneLine(const char* text)
{
    // A run of line breaks becomes one space, added at the last break of the run: "a\r\nb" gives
    // "a b". Looking at p[1] stays inside the string, since *p is not the terminator.
    std::string line;
    for (const char* p = text; *p; ++p)
    {
        if (*p != '\r' && *p != '\n')
            line += *p;
        else if (!line.empty() && line.back() != ' ' && p[1] != '\r' && p[1] != '\n')
            line += ' ';
    }
    // A message ending in a line break has just gained a space at its end; it goes here.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// A mistake on the command line itself: exit code 2.
class UsageError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// Seconds for --tail: a plain decimal number from 0 to 3600.
double readSeconds(const std::string& text)
{
    // Long input is cut to 40 characters, so the error stays readable.
    const std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
    const std::string message = "--tail wants seconds from 0 to 3600 or auto, not '" + shown + "'";
    // The character test comes before strtod, which would also take signs, exponents, hexadecimal,
    // "inf" and leading blanks.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        throw UsageError(message);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Text such as "1.2.3" or "." passes the character test but leaves strtod short of the end, so
    // it is refused here.
    if (*end != 0 || !(value >= 0.0 && value <= 3600.0))
        throw UsageError(message);
    return value;
}

// A whole number from low to high, or a RenderError in the user's words.
// One of the editor's scales, written as a number.
float readScale(const std::string& text)
{
    // The match is by value, so "1.50" is accepted as 1.5. All five scales are exact in binary,
    // which makes the == comparison and the cast to float lossless.
    static const char* const kScales[] = {"1", "1.25", "1.5", "1.75", "2"};
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (!text.empty() && end && *end == 0)
        for (const char* scale : kScales)
            if (value == std::strtod(scale, nullptr))
                return static_cast<float>(value);
    throw UsageError("--scale wants 1, 1.25, 1.5, 1.75 or 2, not '" + text + "'");
}

// At most nine digits are let through, so the largest value strtol can meet is 999999999, which
// fits a 32-bit long. Both limits are inclusive, and the caller's message is completed with the
// refused text.
int readWholeNumber(const std::string& text, int low, int high, const std::string& message)
{
    const std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError(message + ", not '" + shown + "'");
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < low || value > high)
        throw UsageError(message + ", not '" + shown + "'");
    return static_cast<int>(value);
}

} // namespace

int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    // CLI11 keeps references to these variables and fills them during parse, so they must live
    // until then. Options that also accept a word, or need a message of their own, are held as
    // text first.
    RenderOptions options;
    std::string layout = "auto";
    std::string tail = "auto";
    std::string block = "512";
    std::string bits;
    bool version = false;

    CLI::App app{"Renders an audio file through the Zarvex flanger (VST 2.4 module), as sox does: "
                 "zarvex-render [options] INPUT OUTPUT; '-' is standard input or output",
                 "zarvex-render"};
    // As with sox and ffmpeg, an option given twice takes its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--program", options.program, "Program number (0 to 9) or name")->type_name("N|NAME");
    // Unlike the other options, --set keeps every occurrence. One value per occurrence is the
    // limit, or the INPUT and OUTPUT that follow would be swallowed as further settings.
    app.add_option("--set", options.sets,
                   "Parameter value, in its unit or by name: --set Wet=50, --set Delay=7ms, --set Shape=Tri "
                   "(repeatable)")
        ->type_name("NAME=VALUE")
        ->take_all()
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--block", block, "Frames per processing call, 1 to 65536 (default 512)")->type_name("N");
    app.add_option(
           "--layout", layout,
           "Speaker arrangement sent to the plug-in: auto (default: from the input's channel mask, "
           "else 2 channels stereo, 6 channels 5.1), none, stereo (L, R) or 5.1 (L, R, C, LFE, Ls, Rs)")
        ->type_name("auto|none|stereo|5.1");
    app.add_flag("--keep-latency", options.keepLatency,
                 "Write the raw output stream, delayed by the plug-in's latency");
    app.add_option("--tail", tail,
                   "Output after the input ends: seconds (0 to 3600), or auto (default: until the output has "
                   "stayed below -120 dBFS for a second, at most 60 s)")
        ->type_name("SECONDS|auto");
    app.add_option("-b,--bits", bits,
                   "Bits per output sample: 16, 24 or 32 (default: 32-bit float, "
                   "24 where the format has no float)")
        ->type_name("16|24|32");
    app.add_option("-e,--encoding", options.encoding, "Output sample encoding: float or signed")
        ->type_name("float|signed")
        ->check(CLI::IsMember({"float", "signed"}, CLI::ignore_case));
    app.add_flag("-v,--verbose", options.verbose,
                 "Say on standard error which layout, program and values are used");
    app.add_option("--plugin", options.pluginPath,
                   "Plug-in module (default: ZARVEX_PLUGIN, then beside this program, ../lib/vst, VST_PATH, "
                   "~/.vst, /usr/local/lib/vst, /usr/lib/vst)");
    app.add_option("--preset", options.presetIn, "Load a .fxp program or .fxb bank before rendering");
    app.add_option("--save-preset", options.presetOut, "Write the resulting program (.fxp) or bank (.fxb)");
    app.add_flag("--list", options.list, "List the programs and parameters, then stop");
    app.add_option("--screenshot", options.screenshot,
                   "Write the editor, as it opens with the chosen program and values, to a PNG file")
        ->type_name("FILE.png");
    std::string scale = "1";
    app.add_option("--scale", scale,
                   "The editor's size in the screenshot: 1, 1.25, 1.5, 1.75 or 2 (default 1)")
        ->type_name("1|1.25|1.5|1.75|2");
    app.add_flag("--version", version, "Print the version and stop");
    // Neither file is marked as required, because --list, --save-preset and --screenshot work
    // without them; the pairing is checked after parsing.
    app.add_option("INPUT", options.input, "Input audio file (1 to 6 channels), or - for standard input");
    app.add_option(
        "OUTPUT", options.output,
        "Output file: .wav, .w64, .rf64, .aif, .aiff, .flac, .ogg or .caf; - writes WAV to standard "
        "output");

    try
    {
        app.parse(argc, argv);
        // Tested before the conversions, so --version answers even beside a bad --block.
        if (version)
        {
            out << "zarvex-render " << ZARVEX_VERSION << "\n";
            return 0;
        }
        options.blockSize =
            readWholeNumber(block, 1, 65536, "--block wants a whole number of frames from 1 to 65536");
        if (!bits.empty())
            options.bits = readWholeNumber(bits, 16, 32, "-b wants 16, 24 or 32 bits");
        // The range check above lets through numbers such as 20, which lies between 16 and 32 but
        // is no offered depth.
        if (!bits.empty() && options.bits != 16 && options.bits != 24 && options.bits != 32)
            throw UsageError("-b wants 16, 24 or 32 bits, not '" + bits + "'");
        options.tailAuto = equalsIgnoringCase(tail, "auto");
        if (!options.tailAuto)
            options.tailSeconds = readSeconds(tail);
        options.layout = parseLayout(layout);
        options.scale = readScale(scale);
        if (options.list && !options.input.empty())
            throw UsageError("--list takes no files: give it alone, or render without it");
    }
    catch (const CLI::CallForHelp& e)
    {
        // CallForHelp derives from ParseError, so this handler has to come first; otherwise --help
        // would be reported as an error with code 2.
        return app.exit(e, out, err);
    }
    catch (const CLI::ParseError& e)
    {
        err << "zarvex-render: " << oneLine(e.what()) << " (see --help)\n";
        return 2;
    }
    catch (const std::exception& e)
    {
        err << "zarvex-render: " << oneLine(e.what()) << " (see --help)\n";
        return 2;
    }

    try
    {
        // These three need only the plug-in's state, so they may run without audio files.
        const bool stateOnly = options.list || !options.presetOut.empty() || !options.screenshot.empty();
        // The first half refuses an INPUT without an OUTPUT; the second refuses no files at all
        // unless a state-only option was given.
        if (options.input.empty() != options.output.empty() || (options.input.empty() && !stateOnly))
            throw RenderError("give an INPUT and an OUTPUT file (or --list)");
        run(options, out, err);
    }
    catch (const std::exception& e)
    {
        // Flushed first so that a listing already begun appears before the error.
        out.flush();
        err << "zarvex-render: " << oneLine(e.what()) << "\n";
        return 1;
    }
    return 0;
}

} // namespace render
