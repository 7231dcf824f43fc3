#pragma once

namespace standardLib
{

// Version of this framework library and the range of built-for versions it accepts
// (both ends inclusive, compared number by number from the first).
struct Version
{
    int part[4];
};

constexpr Version kVersion = {{2007, 10, 15, 0}};
constexpr Version kOldestAccepted = {{2007, 10, 15, 0}};
constexpr Version kNewestAccepted = {{2007, 10, 15, 0}};

// Lexicographic comparison: negative, 0 or positive.
constexpr int compareVersions(const Version& a, const Version& b)
{
    for (int i = 0; i < 4; ++i)
        if (a.part[i] != b.part[i])
            return a.part[i] < b.part[i] ? -1 : 1;
    return 0;
}

// True when a plug-in built for builtFor may use this library.
constexpr bool acceptsVersion(const Version& builtFor)
{
    return compareVersions(builtFor, kOldestAccepted) >= 0 && compareVersions(builtFor, kNewestAccepted) <= 0;
}

} // namespace standardLib
