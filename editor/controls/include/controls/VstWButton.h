// A control that puts a native button (push button, check box or radio button) with
// its own tool tip into the editor window, through the frame's native-control
// interface (the system's "BUTTON" window on Windows, a drawn one elsewhere). The
// button's clicks arrive as commands through the frame's command hook; every click
// toggles the value between 0 and 1 and tells the listener.
// Window thread; setValue may come from any thread (it only sends to the button).
#pragma once

#include <cstdint>

#include "platform/PlatformFrame.h"
#include "toolkit/Control.h"

class CFrame;

class CVstWButton : public CControl
{
  public:
    // Kinds as the factory passes them; any other kind is a push button.
    enum Kind : int32_t
    {
        kPushButton = 0,  // "WinButton": the pushed look follows the value
        kCheckBox = 1,    // "WinCheckBox": the check mark follows the value
        kRadioButton = 2, // "WinRadioButton": the check mark follows the value
        kKickButton = 3,  // "WinKickButton": shows no state
    };

    // frame: the open frame whose window becomes the button's parent (null: no
    // native button). caption and toolTip: UTF-8 (null: empty). The command id is tag.
    CVstWButton(const CRect& size, CControlListener* listener, CFrame* frame, int32_t tag,
                const char* caption, int32_t kind, const char* toolTip);
    ~CVstWButton() override;
    CVstWButton(const CVstWButton&) = delete;
    CVstWButton& operator=(const CVstWButton&) = delete;

    // Nothing: the native button draws itself.
    void draw(CDrawContext* context) override;
    // The view's own dirty mark only (the value is shown by the button at once).
    bool isDirty() const override;
    // Hides the native button.
    bool removed(CView* parent) override;
    // Shows the native button.
    bool attached(CView* parent) override;
    bool isTypeOf(const char* type) const override;
    // A copy, with a native button of its own while this one is in a frame.
    CView* newCopy() const override;
    // A click of this button (id = tag, notification 0) toggles the value and tells
    // the listener inside an edit gesture: answers 0. Other notifications of this
    // button: 0, no action. Commands for other ids: 1 (not mine).
    intptr_t onCommand(const platform::NativeNotification& notification) override;
    // Stores val; the pushed look or check mark shows its integer part at once.
    void setValue(float val) override;
    // The gesture reaches the listener only: a button is not a parameter edit of the
    // frame's editor.
    void beginEdit() override;
    void endEdit() override;

    // Font by face name and pixel height and width (0: the face's own), normal weight.
    virtual void setNativeFont(const char* face, int32_t height, int32_t width);
    // Enables or disables the native button.
    virtual void setEnabled(bool on);

    int32_t getKind() const { return m_nKind; }
    bool showsState() const { return m_bShowsState; }
    bool showsCheck() const { return m_bShowsCheck; }
    // The native button (null when none could be made).
    platform::INativeControl* getNativeButton() const { return m_hButton; }
    // False when the tool tip could not be registered (the button works without).
    bool hasToolTip() const { return m_bHasToolTip; }

  protected:
    // Pushed look and check mark from the value.
    void showValue();

    bool m_bShowsState = true;
    bool m_bShowsCheck = false;
    // The native button window; owned.
    platform::INativeControl* m_hButton = nullptr;

  private:
    int32_t m_nKind;
    bool m_bHasToolTip = false;
    char m_caption[256] = {};
    char m_toolTip[512] = {};
    char m_fontFace[64] = {};
    int32_t m_nFontHeight = 0;
    int32_t m_nFontWidth = 0;
    bool m_bEnabled = true;
};
