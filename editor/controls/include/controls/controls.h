// The framework's own controls.
#pragma once

#include "controls/AboutBox.h"
#include "controls/LogKnob.h"
#include "controls/NumberEdit.h"
#include "controls/VstWButton.h"
#include "controls/VuMeterPH.h"
