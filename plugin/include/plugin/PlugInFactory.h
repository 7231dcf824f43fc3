// The plug-in object a module's entry point creates. The shipped module links
// ZarvexModule.cpp (the effect itself); the tests' build of the module links
// TestHook.cpp instead (the same effect with the tests' editor access).
#pragma once

#include "plugin/ZarvexPlugIn.h"

ZarvexPlugIn* createPlugIn(audioMasterCallback host);
