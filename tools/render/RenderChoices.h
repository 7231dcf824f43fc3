// What a user asks zarvex-render for, and the checks on it that need no plug-in
// module: parameter and program names, values, the speaker layout.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace render
{

// A failure the user can act on: one line, printed as it is, non-zero exit.
class RenderError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

enum class Layout
{
    None,      // no speaker arrangement is sent
    Stereo,    // L, R
    Surround51 // L, R, C, LFE, Ls, Rs
};

struct RenderOptions
{
    std::string program;           // number or name; empty keeps the plug-in's first program
    std::vector<std::string> sets; // NAME=VALUE, physical values, applied in order
    int blockSize = 512;           // frames per processReplacing call
    Layout layout = Layout::None;
    bool keepLatency = false; // write the raw stream instead of compensating
    double tailSeconds = 0.0; // extra output after the input ends
    std::string pluginPath;   // empty: ZARVEX_PLUGIN, then the build tree's module
    bool list = false;
    std::string presetIn;   // .fxp/.fxb to load before rendering
    std::string presetOut;  // .fxp/.fxb to write after the choices are applied
    std::string screenshot; // PNG of the editor as it opens after the choices
    std::string input;
    std::string output;
};

// Parses "none", "stereo", "5.1" (any case); throws RenderError otherwise.
Layout parseLayout(const std::string& text);
// Channels a layout requires (0 for None: any count).
int layoutChannels(Layout layout);

// The parameter names the plug-in's description uses, by index (LfoShape ... Delay).
extern const char* const kDescriptionNames[6];

// Index of the parameter called name, compared without regard to case with the
// host-visible names first, then with the description names (when the plug-in has
// its six parameters). Throws RenderError naming the known parameters when none matches.
int findParameter(const std::string& name, const std::vector<std::string>& hostNames);

// Index of the program: a whole number below the program count, or a name
// compared without regard to case. Throws RenderError otherwise.
int findProgram(const std::string& choice, const std::vector<std::string>& programNames);

// One --set, split at the first '='.
struct ParameterSetting
{
    std::string name;
    std::string value; // normalised: surrounding blanks removed, decimal comma as a full stop
};

// Splits and checks NAME=VALUE: the value must be a finite decimal number (a comma
// may stand for the decimal point). Throws RenderError otherwise.
ParameterSetting parseSetting(const std::string& text);

// Case-insensitive equality of two ASCII texts.
bool equalsIgnoringCase(const std::string& a, const std::string& b);

} // namespace render
