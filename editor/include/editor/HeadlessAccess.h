// Access to the editor for the tests, through a test build of the module (the
// shipped module's objects plus this hook; the shipped module answers 0 to these
// calls): open the editor without a window, read its pixels, inject mouse and key
// events, catch its message boxes.
//
// Every call is effVendorSpecific with index kHeadlessCallIndex ('ZvxH'), value
// one HeadlessCommand and ptr its record. Answers 1 when done, 0 when refused
// (no editor, editor not open headless, null record). Window thread, like every
// editor call. Plain C layout: these records cross the module boundary.
#pragma once

#include <cstdint>

class CEditorBasis;

constexpr int32_t kHeadlessCallIndex = ('Z' << 24) | ('v' << 16) | ('x' << 8) | 'H';

enum HeadlessCommand : int32_t
{
    // Later effEditOpen calls open a memory frame instead of a window (ptr unused).
    kHeadlessUseMemoryFrame = 1,
    // Later effEditOpen calls open system windows again (ptr unused).
    kHeadlessUseSystemWindows = 2,
    // Draws what is dirty and fills a HeadlessPixels (ptr).
    kHeadlessGetPixels = 3,
    // Delivers a HeadlessMouse (ptr) to the open memory frame.
    kHeadlessMouse = 4,
    // Delivers a HeadlessKey (ptr); answers 1 when a view used the key.
    kHeadlessKey = 5,
    // Message boxes go to a HeadlessMessageSink (ptr); a null function restores them.
    kHeadlessMessageSink = 6,
    // Writes the editor as shown to a PNG file; ptr: the path (UTF-8, NUL-terminated).
    kHeadlessWritePng = 7,
    // Fills a HeadlessControlCount (ptr); works while the editor is closed too.
    kHeadlessControlCount = 8,
    // Fills a HeadlessControl (ptr) for its index; 0 outside the records.
    kHeadlessControlInfo = 9,
};

struct HeadlessPixels
{
    int32_t width;
    int32_t height;
    // width x height pixels 0xAARRGGBB, row by row; valid until the next editor call.
    const uint32_t* pixels;
};

enum HeadlessMouseKind : int32_t
{
    kHeadlessMouseDown = 0,
    kHeadlessMouseUp = 1,
    kHeadlessMouseMoved = 2,
    kHeadlessMouseWheel = 3,
};

struct HeadlessMouse
{
    int32_t kind; // HeadlessMouseKind
    int32_t x;    // frame pixels
    int32_t y;
    int32_t buttons; // 1 left, 2 middle, 4 right, 8 double click, 16 Shift, 32 Control, 64 Alt
    float distance;  // wheel notches, positive away from the user
};

struct HeadlessKey
{
    int32_t down;      // 1 key down, 0 key up
    int32_t character; // Unicode code point, 0 for none
    int32_t virt;      // VST virtual key (4 Return, 6 Escape, 1 Back ...), 0 for none
    int32_t modifier;  // VST modifier bits (1 Shift, 2 Alt, 4 Command, 8 Control)
};

struct HeadlessMessageSink
{
    void (*show)(const char* text, const char* caption, void* user);
    void* user;
};

struct HeadlessControlCount
{
    int32_t records; // control records of the description
    int32_t built;   // controls the last opening built
};

struct HeadlessControl
{
    int32_t index;     // in: record number
    int32_t built;     // 1 when the record has a control in the open editor
    int32_t parameter; // bound parameter entry, -1 for none
    int32_t left;      // frame pixels, right and bottom exclusive
    int32_t top;
    int32_t right;
    int32_t bottom;
    float value;    // the control's value
    char name[64];  // the record's name
    char kind[32];  // the most derived of our control classes it is, e.g. "CAnimKnob"
    char text[256]; // text controls: the text shown; otherwise empty
};

// Answers one call for editor (the test build's vendorSpecific hands them here).
intptr_t headlessCall(CEditorBasis& editor, intptr_t command, void* ptr);
