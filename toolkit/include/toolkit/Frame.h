// The frame: the top view of an editor window. It owns the views added to it, an
// off-screen surface it draws them into, and the platform window that shows the
// surface and delivers events. Window thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/PlatformFrame.h"
#include "toolkit/DrawContext.h"
#include "toolkit/View.h"

class CTooltipSupport;
class CNativeEmulation;

// What the frame needs of the editor that owns it.
class VSTGUIEditorInterface
{
  public:
    virtual ~VSTGUIEditorInterface() = default;
    // Redraw now, from inside a control's mouse loop.
    virtual void doIdleStuff() {}
    // kCircularMode, kRelativCircularMode or kLinearMode.
    virtual int32_t getKnobMode() const { return kCircularMode; }
    // Edit gestures of the control with this tag.
    virtual void beginEdit(int32_t /*index*/) {}
    virtual void endEdit(int32_t /*index*/) {}
    // The area the host shows of the editor; redrawing is limited to it. False: all.
    virtual bool getUpdateArea(CRect& /*area*/) { return false; }
    // The frame is about to draw: the editor brings its views up to date first.
    virtual void prepareDraw() {}
    // A press no view took, on the frame's own background; true when used.
    virtual bool onBackgroundMouseDown(const CPoint& /*where*/, int32_t /*buttons*/) { return false; }
    virtual CFrame* getFrame() const { return frame; }

  protected:
    CFrame* frame = nullptr;
};

class CFrame : public CViewContainer, public platform::IPlatformFrameCallback
{
  public:
    // Opens a child window of systemWindow (null, or the headless back end: a memory
    // frame) of the size of rect. editor may be null.
    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
    // Forgets every view, the modal view and the tool-tip support, closes the window.
    ~CFrame() override;

    // True when a window (or a headless frame) could be opened.
    bool isOpen() const { return m_pPlatform != nullptr; }
    platform::IPlatformFrame* getPlatformFrame() const { return m_pPlatform; }
    void* getSystemWindow() const { return m_pSystemWindow; }
    VSTGUIEditorInterface* getEditor() const { return m_pEditor; }
    // The off-screen surface the views are drawn into.
    CDrawContext* getBackBuffer() { return &m_context; }

    // Draws every dirty view (only the dirty regions) and shows them; drains the
    // window's events first. Called from the editor's idle. Allocates nothing.
    void idle();
    // Draws the dirty regions and shows them, without draining events.
    void update();
    // Redraws and shows the whole frame at once.
    void redrawAll();
    // Marks area (frame coordinates) for redrawing.
    void invalidRect(const CRect& area);
    // true: the whole frame is redrawn at the next idle.
    void setDirty(bool state = true) override;
    bool isDirty() const override;

    // New window and surface size in pixels.
    bool setSize(CCoord width, CCoord height);

    // The editor's scale (1 to 2): the views are built at its places; the frame
    // draws text and native-control fonts this much larger, and pointer drags
    // that count pixels (linear knobs) count them at 100 %.
    void setScale(float scale);
    float getScale() const { return m_fScale; }

    int32_t getKnobMode() const;
    // The editor's doIdleStuff: controls call it to redraw from inside a gesture.
    void doIdleStuff();
    void beginEdit(int32_t tag);
    void endEdit(int32_t tag);

    // A view drawn above everything that gets every mouse event; null clears it. The
    // frame takes a reference to it while it is modal.
    bool setModalView(CView* view);
    CView* getModalView() const { return m_pModalView; }

    // The view that gets the keys (null: none). The old one loses the focus.
    void setFocusView(CView* view);
    CView* getFocusView() const { return m_pFocusView; }

    // Takes over the tool-tip support (its construction calls this); the frame
    // forgets it on destruction or replacement.
    void setTooltipSupport(CTooltipSupport* support);
    CTooltipSupport* getTooltipSupport() const { return m_pTooltipSupport; }

    // Offers a command to every view (depth first, in order) until one answers 0;
    // answers 0 when someone took it, else 1.
    intptr_t onCommand(const platform::NativeNotification& notification) override;

    // A native child control: the system's own when the window back end makes one,
    // otherwise one the toolkit draws in the look of a plain desktop control. The
    // caller deletes it. Null before the frame is open.
    platform::INativeControl* createNativeControl(const platform::NativeControlDesc& desc,
                                                  platform::INativeControlOwner* owner);

    // Events in frame coordinates, as the window delivers them.
    void platformDrawRect(const platform::Rect& area) override;
    void platformOnMouseDown(int32_t x, int32_t y, int32_t buttons) override;
    void platformOnMouseUp(int32_t x, int32_t y, int32_t buttons) override;
    void platformOnMouseMoved(int32_t x, int32_t y, int32_t buttons) override;
    void platformOnMouseExited() override;
    void platformOnMouseWheel(int32_t x, int32_t y, float distance, int32_t buttons) override;
    bool platformOnKeyDown(const platform::KeyEvent& key) override;
    bool platformOnKeyUp(const platform::KeyEvent& key) override;
    intptr_t platformOnNotify(const platform::NativeNotification& notification) override;

    bool isTypeOf(const char* type) const override;
    void draw(CDrawContext* context) override;
    // The frame is the bottom of the window: its background colour first, then its
    // bitmap blended over it, whatever its transparency (else a redrawn area would
    // blend over its own last image).
    void drawBackgroundRect(CDrawContext* context, const CRect& rect) override;
    // The view currently under the pointer (deepest), or null.
    CView* getMouseOverView() const { return m_pMouseOverView; }

    // Toolkit internals: a view leaves the frame (drops focus, pointer and tool-tip
    // references to it).
    void viewRemoved(CView* view);
    // Drawn native controls register here.
    CNativeEmulation* getNativeEmulation() const { return m_pEmulation; }

  private:
    void collectDirty(CView* view, const CPoint& origin, const CRect& clip);
    void drawArea(const CRect& area);
    void present(const CRect& area);
    CView* deepViewAt(const CPoint& framePoint, CPoint& origin) const;
    void updateMouseOver(const CPoint& where, int32_t buttons);

    platform::IPlatformFrame* m_pPlatform = nullptr;
    void* m_pSystemWindow = nullptr;
    VSTGUIEditorInterface* m_pEditor = nullptr;
    CDrawContext m_context;
    CView* m_pModalView = nullptr;
    CView* m_pFocusView = nullptr;
    CView* m_pMouseOverView = nullptr;
    CTooltipSupport* m_pTooltipSupport = nullptr;
    CNativeEmulation* m_pEmulation = nullptr;
    float m_fScale = 1.0f;
    bool m_bAllDirty = true;
    bool m_bModalCapture = false; // the modal view took the current press
    static constexpr int kMaxRegions = 16;
    CRect m_regions[kMaxRegions];
    int m_nRegions = 0;
};
