/*
 * Checks write access, switches the standard streams to binary on Windows, and deletes one
 * registered file when a signal ends the process. The registered path and its flag are shared
 * between removeOnInterrupt and the signal handler. An empty path unregisters the file and
 * restores the default handling.
 */
#include "render/SystemCalls.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace render
{

namespace
{

// Written before the handlers are armed and read only by them: a fixed buffer,
// since a handler may not allocate.
char g_interruptPath[4096];
volatile std::sig_atomic_t g_bArmed = 0;

extern "C" void onInterrupt(int signal)
{
    if (g_bArmed)
    {
#if defined(_WIN32)
        _unlink(g_interruptPath);
#else
        unlink(g_interruptPath);
#endif
    }
    // Ends at once, without destructors or stdio flushing, neither of which belongs in a handler.
    // SIGINT, which is 2, gives exit status 130.
    std::_Exit(128 + signal);
}

void handle(int signal, bool arm)
{
    std::signal(signal, arm ? onInterrupt : SIG_DFL);
}

} // namespace

bool mayWrite(const std::string& path)
{
#if defined(_WIN32)
    return _access(path.c_str(), 2) == 0;
#else
    return access(path.c_str(), W_OK) == 0;
#endif
}

void setBinaryStandardStreams()
{
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

void removeOnInterrupt(const std::string& path)
{
    const bool arm = !path.empty() && path.size() < sizeof(g_interruptPath);
    // Clearing the flag first keeps a signal that arrives during the copy from unlinking a
    // half-written path.
    g_bArmed = 0;
    if (arm)
        std::memcpy(g_interruptPath, path.c_str(), path.size() + 1);
    g_bArmed = arm ? 1 : 0;
    handle(SIGINT, arm);
    handle(SIGTERM, arm);
#if defined(SIGHUP)
    handle(SIGHUP, arm);
#endif
}

} // namespace render
