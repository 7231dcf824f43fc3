// The window of an open editor, as the toolkit sees it: one child window of the
// host's window (or a memory frame without any window), the events it delivers,
// the native controls and tool tips it can host. One implementation per system,
// chosen by the build; the headless one is always there and can be chosen at run
// time. All calls on the host's window (UI) thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{

// Pixel rectangle, right and bottom exclusive.
struct Rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Mouse buttons and modifier keys of pointer events (the toolkit's kLButton,
// kShift ... have the same values).
enum EventFlags : int32_t
{
    kEventLeftButton = 1 << 0,
    kEventMiddleButton = 1 << 1,
    kEventRightButton = 1 << 2,
    kEventDoubleClick = 1 << 3,
    kEventShift = 1 << 4,
    kEventControl = 1 << 5,
    kEventAlt = 1 << 6,
    kEventApple = 1 << 7,
};

// Virtual key codes of key events: the values of the VST 2.4 virtual keys.
enum VirtualKey : uint8_t
{
    kKeyNone = 0,
    kKeyBack = 1,
    kKeyTab = 2,
    kKeyReturn = 4,
    kKeyEscape = 6,
    kKeySpace = 7,
    kKeyEnd = 9,
    kKeyHome = 10,
    kKeyLeft = 11,
    kKeyUp = 12,
    kKeyRight = 13,
    kKeyDown = 14,
    kKeyPageUp = 15,
    kKeyPageDown = 16,
    kKeyEnter = 19,
    kKeyDelete = 22,
};

// Modifier bits of key events: the VST 2.4 modifier values.
enum KeyModifier : uint8_t
{
    kKeyModShift = 1,
    kKeyModAlt = 2,
    kKeyModCommand = 4,
    kKeyModControl = 8,
};

// One key press or release. character: the typed character as a Unicode code
// point (0 for none); virt: a VirtualKey for keys without a character.
struct KeyEvent
{
    int32_t character = 0;
    uint8_t virt = kKeyNone;
    uint8_t modifier = 0;
};

// What a native child control reports.
enum class NativeEvent : int32_t
{
    Clicked,     // a button was clicked
    FocusGained, // an edit field got the keyboard focus
    FocusLost,   // an edit field lost it
    TextChanged, // an edit field's text changed
    Other,       // anything else the system reports
};

struct NativeNotification
{
    int32_t id = 0; // the id the control was created with
    NativeEvent event = NativeEvent::Other;
    intptr_t control = 0; // the control's handle()
};

// What a platform frame reports to its owner (the toolkit frame).
class IPlatformFrameCallback
{
  public:
    virtual ~IPlatformFrameCallback() = default;

    // The system needs this area shown again (expose, paint): the owner draws what is
    // dirty and presents at least this area.
    virtual void platformDrawRect(const Rect& area) = 0;
    // Pointer events in frame pixels; buttons: EventFlags.
    virtual void platformOnMouseDown(int32_t x, int32_t y, int32_t buttons) = 0;
    virtual void platformOnMouseUp(int32_t x, int32_t y, int32_t buttons) = 0;
    virtual void platformOnMouseMoved(int32_t x, int32_t y, int32_t buttons) = 0;
    // The pointer left the frame.
    virtual void platformOnMouseExited() = 0;
    // distance: wheel notches, positive away from the user.
    virtual void platformOnMouseWheel(int32_t x, int32_t y, float distance, int32_t buttons) = 0;
    // True when the key was used.
    virtual bool platformOnKeyDown(const KeyEvent& key) = 0;
    virtual bool platformOnKeyUp(const KeyEvent& key) = 0;
    // A native child control reports something. Answers 0 when someone handled it.
    virtual intptr_t platformOnNotify(const NativeNotification& notification) = 0;
};

// The kinds of native child controls.
enum class NativeControlKind : int32_t
{
    PushButton,
    CheckBox,    // not automatic: the owner sets the check mark
    RadioButton, // not automatic either
    Edit,        // one line, scrolling sideways as it fills
};

// A native child control as created by a platform frame.
class INativeControl
{
  public:
    virtual ~INativeControl() = default;

    // The system handle (HWND on Windows), sent with its notifications.
    virtual intptr_t handle() const = 0;
    // Button look: pushed state (BM_SETSTATE) and check mark (BM_SETCHECK).
    virtual void setState(bool pushed) = 0;
    virtual void setCheck(bool checked) = 0;
    // Font by face name and pixel height/width (0: the face's own width).
    virtual void setFont(const char* face, int32_t height, int32_t width) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setVisible(bool visible) = 0;
    // Caption of a button or content of an edit field, UTF-8.
    virtual void setText(const char* utf8) = 0;
    // Copies the text (UTF-8) with its terminator into out (at most outSize bytes).
    virtual void getText(char* out, size_t outSize) const = 0;
    // Gives the control the keyboard focus (edit fields).
    virtual void focus() = 0;
    // Gives the keyboard focus back to no window when the control holds it, so a
    // clicked button does not keep the host's keys (space would click it again).
    virtual void releaseFocus() {}
    // Shows the control's current look at once.
    virtual void redraw() = 0;
    // Registers a tool tip (UTF-8) for the control; false when the system refuses.
    virtual bool setToolTip(const char* utf8) = 0;
    // The editor's scale (1 to 2), before setToolTip: a system tool tip's text
    // grows with it.
    virtual void setScale(float /*scale*/) {}
};

// What a native edit field tells its owner besides the command chain.
class INativeControlOwner
{
  public:
    virtual ~INativeControlOwner() = default;
    // Enter pressed in an edit field.
    virtual void nativeEditCommit(INativeControl* control) = 0;
    // Escape pressed in an edit field.
    virtual void nativeEditCancel(INativeControl* control) = 0;
    // The field lost the keyboard focus to another window or control.
    virtual void nativeEditFocusLost(INativeControl* control) = 0;
};

struct NativeControlDesc
{
    NativeControlKind kind = NativeControlKind::PushButton;
    bool visible = true;
    const char* caption = ""; // UTF-8
    int32_t id = 0;           // reported with the control's notifications (16 bits)
    Rect rect;                // in frame pixels
};

class IPlatformFrame
{
  public:
    virtual ~IPlatformFrame() = default;

    // The window handle (HWND, X11 Window id); null for a headless frame.
    virtual void* nativeHandle() const = 0;
    virtual bool isHeadless() const = 0;
    // New size in pixels.
    virtual bool setSize(int32_t width, int32_t height) = 0;
    // Shows one area of the owner's surface. pixels: 32-bit 0xAARRGGBB values (alpha
    // ignored), stride in pixels; the area lies inside width x height.
    virtual void present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                         const Rect& area) = 0;
    // Delivers the system's pending events to the callback; called from the editor's
    // idle, never blocks.
    virtual void processEvents() = 0;
    // A real native control, or null: the toolkit then draws its own in the look of a
    // plain desktop control.
    virtual INativeControl* createNativeControl(const NativeControlDesc& desc,
                                                INativeControlOwner* owner) = 0;
    // A system tool-tip window near area (frame pixels); false: the toolkit draws it.
    virtual bool showToolTip(const Rect& area, const char* utf8) = 0;
    // A tip the toolkit drew (width x height pixels 0xAARRGGBB, alpha ignored) in a
    // small window of its own above the frame at area (frame pixels; it may reach
    // past the frame's edges). False: the toolkit draws the tip inside the frame.
    virtual bool showToolTipPixels(const Rect& /*area*/, const uint32_t* /*pixels*/, int32_t /*width*/,
                                   int32_t /*height*/)
    {
        return false;
    }
    // Hides the tip of either kind.
    virtual void hideToolTip() = 0;
    // The pointer is captured by the frame while a button is held (drags leaving the window).
    virtual void captureMouse(bool capture) = 0;
    // Asks for the keyboard focus (so typed keys reach the frame).
    virtual void takeKeyboardFocus() = 0;
};

enum class FrameBackend
{
    System,   // the system's windows (X11, Win32)
    Headless, // memory only
};

// Which back end createPlatformFrame uses; System unless changed. A module flips it
// before opening its editor without a window (screenshots, tests through the module).
void setFrameBackend(FrameBackend backend);
FrameBackend frameBackend();

// A frame of width x height pixels as a child of parent (HWND, X11 Window id). With
// the headless back end, or a null parent, a headless frame. Null when the system
// cannot create the window. The caller owns the result; callback outlives it.
IPlatformFrame* createPlatformFrame(void* parent, int32_t width, int32_t height,
                                    IPlatformFrameCallback* callback);

// Dots per inch of the display that parent (HWND, X11 Window id) is on, or with
// a null parent the system's; 96 when unknown or with the headless back end.
int32_t displayDpi(void* parent);

// Per-thread set-up and tear-down of the system's GUI services (OLE on Windows), for
// the editor's life; calls nest.
void beginGuiSession();
void endGuiSession();

} // namespace platform
