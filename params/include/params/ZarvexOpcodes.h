// The flanger's parameter table. Entries 0..5 are the host parameters LfoShape,
// LfoRate, LfoDepth, Wet, FeedBack, Delay; entry 6 is the editor's reset button.
#pragma once

#include "params/COpcodesBasis.h"

enum ZarvexParameter : int32_t
{
    kLfoShape = 0,
    kLfoRate = 1,
    kLfoDepth = 2,
    kWet = 3,
    kFeedBack = 4,
    kDelay = 5,
    kReset = 6,
    kNumZarvexEntries = 7,
};

class ZarvexOpcodes : public COpcodesBasis
{
  public:
    explicit ZarvexOpcodes(int32_t count = kNumZarvexEntries)
        : COpcodesBasis(count)
    {
    }
};
