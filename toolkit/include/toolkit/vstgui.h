// The whole view toolkit.
#pragma once

#include "toolkit/Bitmap.h"
#include "toolkit/Button.h"
#include "toolkit/Control.h"
#include "toolkit/DrawContext.h"
#include "toolkit/Frame.h"
#include "toolkit/Knob.h"
#include "toolkit/ParamDisplay.h"
#include "toolkit/Slider.h"
#include "toolkit/SplashScreen.h"
#include "toolkit/TooltipSupport.h"
#include "toolkit/Types.h"
#include "toolkit/View.h"
#include "toolkit/VuMeter.h"
