// zarvex-render's command line, apart from main so the tests run it in-process.
#pragma once

#include <iosfwd>

namespace render
{

// Parses the arguments and runs. Listings and help go to out; every error is one
// line "zarvex-render: ..." on err. Answers the exit code: 0 done, 1 failed,
// 2 malformed command line.
int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace render
