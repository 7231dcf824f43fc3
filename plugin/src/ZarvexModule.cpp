// The shipped module's plug-in: the effect and nothing else.
#include "plugin/PlugInFactory.h"

ZarvexPlugIn* createPlugIn(audioMasterCallback host)
{
    return new ZarvexPlugIn(host);
}
