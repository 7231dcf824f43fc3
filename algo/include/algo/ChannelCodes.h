// The codes the plug-in, the algorithm and their tests exchange.
#pragma once

// The oscillator's curve (the LfoShape parameter picks one).
enum LfoShapeCode : int
{
    kShapeSine = 0,
    kShapeTriangle = 2,
};

// The position the plug-in classifies a host speaker as; -1 is no known one.
enum SpeakerPositionCode : int
{
    kPositionUnknown = -1,
    kPositionLeft = 1,
    kPositionRight = 2,
    kPositionCentre = 4,
    kPositionLfe = 8,
    kPositionLeftSurround = 16,
    kPositionRightSurround = 32,
};

// The six positions of a 5.1 layout in its channel order.
constexpr int kSurroundPositions[6] = {kPositionLeft, kPositionRight,        kPositionCentre,
                                       kPositionLfe,  kPositionLeftSurround, kPositionRightSurround};
