// Plain records the description reader hands over: one per control and one per
// declared bitmap resource. Fixed-size, copied across layers; texts always end in
// a NUL, and a longer value is cut to the field.
#pragma once

#include <cstdint>

struct ControlRecord
{
    int32_t x = -1;           // left, window pixels; -1 when `size` did not give it
    int32_t y = -1;           // top
    int32_t width = -1;       // -1: the editor takes it from the bitmap
    int32_t height = -1;      // -1: the editor takes it from the bitmap
    int32_t index = -1;       // position in the control list; the control's tag
    int32_t parameter = -1;   // bound parameter entry, -1 for none
    int32_t background = -1;  // resource id of the background bitmap, -1 for none
    int32_t handle = -1;      // resource id of the handle bitmap, -1 for none
    int32_t switchValue = -1; // position within its group (0, 1, ...), -1 without group
    int32_t container = -1;   // container number (from 1) it lies in, -1 for the frame
    float base = 2.0f;        // logarithm base of logarithmic knobs
    char group[64] = {};
    char name[64] = {};        // also the caption of error boxes about the record
    char type[64] = {};        // the element's name, as written
    char style[64] = {};       // one option word ("noMouse", "horizontal", "right", "top")
    char ButtonText[64] = {};  // caption of native buttons
    char ToolTip[255] = {};    // ANSI code page text after the escape pairs
    char fgColor[32] = {};     // "r,g,b,a" or empty
    char bgColor[32] = {};     // "r,g,b,a", a word, or empty
    bool isNormalised = false; // set by the editor, not the reader
    bool isMeter = false;      // set by the editor, not the reader
    bool hasToolTip = false;   // a non-empty ToolTip was given
};

struct ResourceRecord
{
    char name[64] = {};
    int32_t id = -1; // resource identifier in the plug-in's module
};
