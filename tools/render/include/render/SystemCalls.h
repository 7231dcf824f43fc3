// The few operating-system calls zarvex-render needs beyond the C++ library:
// access rights, binary standard streams, and removing an unfinished file when
// the user interrupts a render.
#pragma once

#include <string>

namespace render
{

// True when this process may write to the file or into the folder (the user's
// rights, not the file's mode bits alone: root may write a read-only file).
bool mayWrite(const std::string& path);

// Standard input and output carry bytes, not text (Windows translates line ends otherwise).
void setBinaryStandardStreams();

// While set, SIGINT, SIGTERM and SIGHUP remove the file and end the program with
// 128 plus the signal's number, as shells report it. An empty path clears it.
void removeOnInterrupt(const std::string& path);

} // namespace render
