// The module's entry point. Exported as VSTPluginMain, MAIN and main (older hosts
// look for the last two); every other symbol stays inside the module.
#include "plugin/PlugInFactory.h"

#if defined(_WIN32)
#define ZARVEX_EXPORT
#else
#define ZARVEX_EXPORT __attribute__((visibility("default")))
#endif

// Answers the plug-in's record, or null when the host is not a VST 2 host.
extern "C" ZARVEX_EXPORT AEffect* VST_CALLBACK VSTPluginMain(audioMasterCallback host)
{
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    // No exception may reach the host: a plug-in that cannot be made is none.
    ZarvexPlugIn* plugin = nullptr;
    try
    {
        plugin = createPlugIn(host);
        plugin->completeCreation();
        return plugin->getAeffect();
    }
    catch (...)
    {
        delete plugin;
        return nullptr;
    }
}

#if !defined(_WIN32)
// The same function under the older names; on Windows the .def file does this.
extern "C" ZARVEX_EXPORT AEffect* MAIN(audioMasterCallback host) __attribute__((alias("VSTPluginMain")));
// A C++ function cannot be declared as main: the asm label gives the symbol its name.
extern "C" ZARVEX_EXPORT AEffect* zarvexMainAlias(audioMasterCallback host) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
#endif
