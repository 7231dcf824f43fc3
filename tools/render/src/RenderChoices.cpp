/*
 * Turns the user's words for layouts, programs, parameters and values into indices and numbers,
 * without touching the plug-in. The session passes in what it learned from the plug-in, such as
 * names, ranges and choices, and gets back an index or a ResolvedValue. Text that matches nothing
 * ends in a RenderError, which in many cases lists what would have been accepted. Letter case and
 * surrounding blanks do not matter in names of programs and parameters.
 */
#include "render/RenderChoices.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "standardLib/Text.h"

namespace render
{

// The order is that of the plug-in's parameter indices: findParameter returns a position in this
// array as an index, and the listing and the defaults look names up by index.
const char* const kDescriptionNames[6] = {"LfoShape", "LfoRate", "LfoDepth", "Wet", "FeedBack", "Delay"};

namespace
{

// The casts matter: isspace is undefined for negative char values. Text of blanks alone gives an
// empty string.
std::string trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string joinNames(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& name : names)
    {
        if (!out.empty())
            out += ", ";
        out += name;
    }
    return out;
}

// Nine digits at most, so the later strtol cannot overflow. Longer digit strings count as names.
bool isWholeNumber(const std::string& text)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && standardLib::equalsIgnoringCase(a.c_str(), b.c_str());
}

Layout parseLayout(const std::string& text)
{
    if (equalsIgnoringCase(text, "auto"))
        return Layout::Auto;
    if (equalsIgnoringCase(text, "none"))
        return Layout::None;
    if (equalsIgnoringCase(text, "stereo"))
        return Layout::Stereo;
    if (equalsIgnoringCase(text, "5.1"))
        return Layout::Surround51;
    throw RenderError("unknown layout '" + text + "' (use auto, none, stereo or 5.1)");
}

// Zero means that the layout makes no demand on the channel count.
int layoutChannels(Layout layout)
{
    switch (layout)
    {
    case Layout::Stereo:
        return 2;
    case Layout::Surround51:
        return 6;
    default:
        return 0;
    }
}

int findParameter(const std::string& name, const std::vector<std::string>& hostNames)
{
    std::string wanted = trim(name);
    // The plug-in's own names are tried first and win over the description names. Empty names are
    // passed over, so an empty choice cannot match one.
    for (size_t i = 0; i < hostNames.size(); ++i)
        if (!hostNames[i].empty() && equalsIgnoringCase(wanted, hostNames[i]))
            return static_cast<int>(i);
    // The description names apply only to a plug-in with exactly six parameters.
    for (size_t i = 0; hostNames.size() == 6 && i < 6; ++i)
        if (equalsIgnoringCase(wanted, kDescriptionNames[i]))
            return static_cast<int>(i);
    throw RenderError("unknown parameter '" + wanted + "' (known: " + joinNames(hostNames) + ")");
}

int findProgram(const std::string& choice, const std::vector<std::string>& programNames)
{
    std::string wanted = trim(choice);
    // Digits are taken as an index before names are tried, so "3" means the fourth program even if
    // another one is named "3".
    if (isWholeNumber(wanted))
    {
        long number = std::strtol(wanted.c_str(), nullptr, 10);
        if (number < static_cast<long>(programNames.size()))
            return static_cast<int>(number);
        throw RenderError("program " + wanted + " does not exist (the plug-in has programs 0 to " +
                          std::to_string(static_cast<long>(programNames.size()) - 1) + ")");
    }
    // Of several programs with the same name the first is taken.
    for (size_t i = 0; i < programNames.size(); ++i)
        if (equalsIgnoringCase(wanted, programNames[i]))
            return static_cast<int>(i);
    throw RenderError("unknown program '" + wanted + "' (programs: " + joinNames(programNames) + ")");
}

ParameterSetting parseSetting(const std::string& text)
{
    size_t equals = text.find('=');
    // Only the first '=' divides the text, and a name of blanks alone is refused.
    if (equals == std::string::npos || trim(text.substr(0, equals)).empty())
        throw RenderError("--set expects NAME=VALUE, got '" + text + "'");
    ParameterSetting setting{trim(text.substr(0, equals)), trim(text.substr(equals + 1))};
    // A decimal comma is accepted: "7,5" becomes "7.5".
    for (char& c : setting.value)
        if (c == ',')
            c = '.';
    const char* begin = setting.value.c_str();
    char* end = nullptr;
    errno = 0;
    double number = std::strtod(begin, &end);
    // Only plain decimal numbers: no hexadecimal, no infinity, no NaN.
    bool plain = setting.value.find_first_not_of("0123456789.+-eE") == std::string::npos;
    // Reading must use up the whole text, which refuses "1.2.3" and "5e"; errno catches values
    // such as 1e999. The plain test adds what strtod would take but this option does not.
    if (setting.value.empty() || end == begin || *end != 0 || !plain || errno == ERANGE ||
        !std::isfinite(number))
        throw RenderError("value '" + text.substr(equals + 1) + "' for " + setting.name + " is not a number");
    return setting;
}

std::string formatNumber(double value)
{
    // Even the largest double with nine decimals needs about 320 characters.
    char text[400];
    // Parameters hold floats; nine decimals are more than they keep.
    for (int decimals = 0; decimals <= 9; ++decimals)
    {
        std::snprintf(text, sizeof(text), "%.*f", decimals, value);
        // The first text that reads back closely enough wins, so 7.5 fails as "8" and is returned
        // as "7.5". A tiny negative value would print as "-0", hence the replacement.
        if (std::fabs(std::strtod(text, nullptr) - value) <= 1e-9 * std::max(1.0, std::fabs(value)))
            return std::string(text) == "-0" ? "0" : text;
    }
    // Nine decimals are off by at most about 5e-10, so finite values have returned by now;
    // infinity and NaN fail the comparison and arrive here.
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

ResolvedValue resolveValue(const ParameterSetting& setting, const std::string& valueText,
                           const ParameterInfo& info)
{
    // Choices are matched before numbers, so a choice whose name looks like a number is still
    // found by name.
    const std::string typed = trim(valueText);
    ResolvedValue resolved;
    for (size_t i = 0; i < info.choices.size(); ++i)
        if (!info.choices[i].empty() && equalsIgnoringCase(typed, info.choices[i]))
        {
            resolved.isChoice = true;
            // The same spacing the session used to collect the choices: with 3 steps, the choice
            // at index 2 becomes 2/3.
            resolved.normalized =
                info.stepCount > 0 ? static_cast<float>(i) / static_cast<float>(info.stepCount) : 0.0f;
            return resolved;
        }
    // The number is the longest start that reads as one; the rest is its unit.
    std::string number = typed;
    for (char& c : number)
        if (c == ',')
            c = '.';
    // Everything from the first character that cannot belong to a number is the unit: "7 ms"
    // splits into "7" and "ms".
    size_t end = number.find_first_not_of("0123456789.+-eE");
    // An "e" that starts the unit is not an exponent ("5em" has none, "5e1" has one).
    while (end != std::string::npos && end > 0 && (number[end - 1] == 'e' || number[end - 1] == 'E'))
        --end;
    std::string unit = end == std::string::npos ? std::string() : trim(number.substr(end));
    number = trim(number.substr(0, end));
    if (!unit.empty() && !number.empty())
    {
        if (info.label.empty())
            throw RenderError(info.name + " takes a number without a unit, not '" + typed + "'");
        if (!equalsIgnoringCase(unit, trim(info.label)))
            throw RenderError(info.name + " is in " + trim(info.label) + ", not " + unit + " ('" + typed +
                              "')");
    }
    // A word where a choice was expected: "Sine" leaves no number at all, so the answer lists the
    // valid names.
    if (!unit.empty() && number.empty() && !info.choices.empty())
    {
        std::string names;
        for (const auto& choice : info.choices)
            names += (names.empty() ? "" : ", ") + choice;
        throw RenderError(info.name + " is one of " + names + ", not '" + typed + "'");
    }
    // The number goes through parseSetting again, so that one place decides what counts as a
    // number. The result is the text with a decimal point and no unit.
    ParameterSetting checked = parseSetting(setting.name + "=" + (unit.empty() ? typed : number));
    resolved.number = checked.value;
    const double value = std::strtod(resolved.number.c_str(), nullptr);
    // Both ends are allowed. Without a known range the number goes on unchecked, and the plug-in
    // decides.
    if (info.hasRange && (value < info.min || value > info.max))
    {
        const std::string unitText = trim(info.label).empty() ? "" : " " + trim(info.label);
        throw RenderError(info.name + " is " + formatNumber(info.min) + " to " + formatNumber(info.max) +
                          unitText + ", not " + formatNumber(value));
    }
    return resolved;
}

} // namespace render
