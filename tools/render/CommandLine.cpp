/*
 * Turns the arguments into RenderOptions with CLI11, hands them to run and maps the outcome to an
 * exit code. The work falls into two try blocks: what the parser itself rejects ends with 2, and
 * exceptions from the layout, the file check or the rendering end with 1. The options are bound to
 * local variables by reference, so they hold their final values only once parse has returned.
 */
#include "tools/render/CommandLine.h"

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>

#include "tools/render/Renderer.h"

namespace render
{

namespace
{

// Messages of libraries and systems may end in or contain line breaks (Windows'
// texts do); an error stays one line.
std::string oneLine(const char* text)
{
    std::string line;
    for (const char* p = text; *p; ++p)
    {
        // Only the last character of a run of breaks adds a space, and not at the start or after a
        // space: "a\r\nb" skips the \r and becomes "a b". Reading p[1] stays inside the text,
        // since *p is not its terminator.
        if (*p != '\r' && *p != '\n')
            line += *p;
        else if (!line.empty() && line.back() != ' ' && p[1] != '\r' && p[1] != '\n')
            line += ' ';
    }
    // A break at the very end has left a space, which is dropped here.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

} // namespace

int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    RenderOptions options;
    std::string layout = "none";

    CLI::App app{"Renders an audio file through the Zarvex flanger (VST 2.4 module)", "zarvex-render"};
    app.add_option("--program", options.program, "Program number (0 to 9) or name")->type_name("N|NAME");
    // One value per --set keeps a following INPUT from being taken as another setting; take_all
    // gathers the repeated ones.
    app.add_option("--set", options.sets,
                   "Parameter value in its own unit, e.g. --set Wet=50 or --set LfoRate=0,25 (repeatable)")
        ->type_name("NAME=VALUE")
        ->take_all()
        ->allow_extra_args(false);
    app.add_option("--block", options.blockSize, "Frames per processing call (default 512)")
        ->check(CLI::Range(1, 65536));
    app.add_option(
           "--layout", layout,
           "Speaker arrangement sent to the plug-in: none, stereo (L, R) or 5.1 (L, R, C, LFE, Ls, Rs)")
        ->type_name("none|stereo|5.1");
    app.add_flag("--keep-latency", options.keepLatency,
                 "Write the raw output stream, delayed by the plug-in's latency");
    app.add_option("--tail", options.tailSeconds, "Seconds of output after the input ends (default 0)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--plugin", options.pluginPath,
                   "Plug-in module (default: ZARVEX_PLUGIN, then the module beside this program, then the build tree's)");
    app.add_option("--preset", options.presetIn, "Load a .fxp program or .fxb bank before rendering");
    app.add_option("--save-preset", options.presetOut, "Write the resulting program (.fxp) or bank (.fxb)");
    app.add_flag("--list", options.list, "List the programs and parameters, then stop");
    app.add_option("--screenshot", options.screenshot,
                   "Write the editor, as it opens with the chosen program and values, to a PNG file")
        ->type_name("FILE.png");
    app.add_option("INPUT", options.input, "Input audio file (1 to 6 channels)");
    app.add_option("OUTPUT", options.output, "Output WAV file (32-bit float)");

    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::CallForHelp& e)
    {
        // CallForHelp derives from ParseError, so it must be caught first; otherwise --help would
        // be reported as an error with code 2.
        return app.exit(e, out, err);
    }
    catch (const CLI::ParseError& e)
    {
        err << "zarvex-render: " << oneLine(e.what()) << " (see --help)\n";
        return 2;
    }

    try
    {
        options.layout = parseLayout(layout);
        const bool stateOnly = options.list || !options.presetOut.empty() || !options.screenshot.empty();
        // The files come as a pair or not at all, and may be left out only with --list,
        // --save-preset or --screenshot. INPUT alone fails even with --list.
        if (options.input.empty() != options.output.empty() || (options.input.empty() && !stateOnly))
            throw RenderError("give an INPUT and an OUTPUT file (or --list)");
        run(options, out);
    }
    catch (const std::exception& e)
    {
        // Pushes out a listing already begun, so that it appears before the error line.
        out.flush();
        err << "zarvex-render: " << oneLine(e.what()) << "\n";
        return 1;
    }
    return 0;
}

} // namespace render
