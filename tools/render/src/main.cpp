// zarvex-render: renders an audio file through the Zarvex plug-in module, driving
// it as a VST 2.4 host does.
#include <iostream>

#include "render/CommandLine.h"

int main(int argc, char** argv)
{
    return render::runCommandLine(argc, argv, std::cout, std::cerr);
}
