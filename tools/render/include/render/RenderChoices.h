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
    Auto,      // from the input's channel mask, else by count (2: stereo, 6: 5.1)
    None,      // no speaker arrangement is sent
    Stereo,    // L, R
    Surround51 // L, R, C, LFE, Ls, Rs
};

struct RenderOptions
{
    std::string program;           // number or name; empty keeps the plug-in's first program
    std::vector<std::string> sets; // NAME=VALUE, physical values, applied in order
    int blockSize = 512;           // frames per processReplacing call
    Layout layout = Layout::Auto;
    bool keepLatency = false; // write the raw stream instead of compensating
    // Extra output after the input ends: until it has stayed quiet (auto), or a fixed time.
    bool tailAuto = true;
    double tailSeconds = 0.0;
    int bits = 0;         // 16, 24, 32; 0: the format's default
    std::string encoding; // "float", "signed"; empty: the format's default
    bool verbose = false;
    std::string pluginPath; // empty: ZARVEX_PLUGIN, then the build tree's module
    bool list = false;
    std::string presetIn;   // .fxp/.fxb to load before rendering
    std::string presetOut;  // .fxp/.fxb to write after the choices are applied
    std::string screenshot; // PNG of the editor as it opens after the choices
    float scale = 1.0f;     // the editor's scale in the screenshot: 1, 1.25, 1.5, 1.75 or 2
    std::string input;
    std::string output;
};

// Parses "auto", "none", "stereo", "5.1" (any case); throws RenderError otherwise.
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

// What the plug-in tells about one parameter, as far as a host can find out.
struct ParameterInfo
{
    std::string name;      // host name
    std::string label;     // unit
    bool hasRange = false; // min and max are numbers
    double min = 0.0, max = 1.0;
    int stepCount = 0;                // normalised steps; 0 for a continuous parameter
    std::vector<std::string> choices; // names of the steps, for a parameter of named values
    bool hasDefault = false;
    double defaultValue = 0.0;
};

// The value a --set asks for: a choice (normalised) or a number in the parameter's unit.
struct ResolvedValue
{
    bool isChoice = false;
    float normalized = 0.0f; // choices
    std::string number;      // numbers: plain decimal text
};

// Reads the value text of a --set for the parameter: a choice's name (any case),
// or a number with or without the parameter's unit after it ("7ms", "7 ms"),
// inside the parameter's range. Throws RenderError saying what is wrong
// ("Rate is 0 to 10 Hz, not 11").
ResolvedValue resolveValue(const ParameterSetting& setting, const std::string& valueText,
                           const ParameterInfo& info);

// A number as short as it can be written without losing what the parameter holds.
std::string formatNumber(double value);

// Case-insensitive equality of two ASCII texts: the shared compare for strings.
bool equalsIgnoringCase(const std::string& a, const std::string& b);

} // namespace render
