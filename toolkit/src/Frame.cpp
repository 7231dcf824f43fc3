// The frame: dirty-region redrawing, event routing, modal view, focus, commands.
#include "toolkit/Frame.h"

#include <cstring>

#include "NativeEmulation.h"
#include "toolkit/Bitmap.h"
#include "toolkit/TooltipSupport.h"

// Joins the view tree to a platform window: input comes in through the platform callbacks, and
// pixels go out through present. Views only mark themselves dirty; update gathers the marks into a
// small set of regions, repaints them into the off-screen context and then presents them. Input is
// offered to the emulated native controls first, except for the wheel, then to the modal view or
// the ordinary views. Focus, mouse-over and modal state is held here as pointers, so a view that
// leaves the tree must be reported through viewRemoved.
CFrame::CFrame(const CRect& size_, void* systemWindow, VSTGUIEditorInterface* editor)
    : CViewContainer(
          CRect(0, 0, size_.width() > 0 ? size_.width() : 0, size_.height() > 0 ? size_.height() : 0),
          nullptr)
    , m_pSystemWindow(systemWindow)
    , m_pEditor(editor)
    , m_context(size_.width(), size_.height())
{
    pParentFrame = this;
    // Must exist before the platform frame, which is given this object for callbacks that use the
    // emulation unchecked.
    m_pEmulation = new CNativeEmulation(this);
    m_pPlatform = platform::createPlatformFrame(systemWindow, size.width(), size.height(), this);
}

CFrame::~CFrame()
{
    // Closing the window is no commit: an open text field closes without a change.
    m_pFocusView = nullptr;
    // Views go while the emulation and platform frame still exist, since emulated controls hold a
    // pointer to the emulation.
    removeAll(true);
    setModalView(nullptr);
    if (m_pTooltipSupport)
    {
        CTooltipSupport* tips = m_pTooltipSupport;
        // Cleared before the release so that viewRemoved no longer reaches the object.
        m_pTooltipSupport = nullptr;
        tips->forget();
    }
    delete m_pEmulation;
    m_pEmulation = nullptr;
    delete m_pPlatform;
    m_pPlatform = nullptr;
}

void CFrame::idle()
{
    // Events come first so that what they change is painted by the update in the same idle call.
    if (m_pPlatform)
        m_pPlatform->processEvents();
    if (m_pTooltipSupport)
        m_pTooltipSupport->idle();
    update();
}

void CFrame::doIdleStuff()
{
    if (m_pEditor)
        m_pEditor->doIdleStuff();
    else
        update();
}

void CFrame::invalidRect(const CRect& area)
{
    CRect r = area;
    r.normalize();
    r.bound(size);
    if (r.isEmpty())
        return;
    // Merge with what it overlaps; the merged rectangle may now overlap others.
    for (int i = 0; i < m_nRegions;)
    {
        if (m_regions[i].rectOverlap(r))
        {
            r.unite(m_regions[i]);
            // The last region fills the freed slot; order in the table has no meaning. The merged
            // r is stored only once it overlaps no entry, so the regions stay disjoint.
            m_regions[i] = m_regions[--m_nRegions];
            i = 0;
            continue;
        }
        ++i;
    }
    if (m_nRegions == kMaxRegions)
    {
        // The table is full: everything collapses into one bounding rectangle. That may repaint
        // more than needed but loses no area.
        for (int i = 1; i < m_nRegions; ++i)
            m_regions[0].unite(m_regions[i]);
        m_regions[0].unite(r);
        m_nRegions = 1;
        return;
    }
    m_regions[m_nRegions++] = r;
}

void CFrame::collectDirty(CView* view, const CPoint& origin, const CRect& clip)
{
    CViewContainer* c = dynamic_cast<CViewContainer*>(view);
    // The qualified call asks for the container's own mark. If that is clear, the walk goes on
    // into the children and only dirty ones are invalidated; a container marked itself is taken
    // whole.
    if (c && !c->CView::isDirty())
    {
        const CRect& r = c->getViewSize();
        // Child positions are relative to their container: a container at (100, 50) puts a child
        // at (10, 10) at (110, 60) in the frame.
        const CPoint inner(origin.h + r.left, origin.v + r.top);
        // Children show only inside their container.
        CRect innerClip = r;
        innerClip.offset(origin.h, origin.v);
        innerClip.bound(clip);
        for (int32_t i = 0; i < c->getNbViews(); ++i)
            collectDirty(c->getView(i), inner, innerClip);
        return;
    }
    if (view->isDirty())
    {
        CRect r = view->getViewSize();
        r.offset(origin.h, origin.v);
        r.bound(clip);
        invalidRect(r);
    }
}

void CFrame::update()
{
    // Called before the marks are gathered, so views it marks are painted in this pass.
    if (m_pEditor)
        m_pEditor->prepareDraw();
    if (m_bAllDirty)
    {
        m_bAllDirty = false;
        m_nRegions = 0;
        invalidRect(size);
    }
    for (CView* v : children)
        collectDirty(v, CPoint(0, 0), size);
    // The modal view is held apart from the children, so the loop above does not find it.
    if (m_pModalView && m_pModalView->isDirty())
        invalidRect(m_pModalView->getViewSize());
    m_pEmulation->collectDirty();
    if (m_nRegions == 0)
        return;

    CRect limit = size;
    CRect hostArea;
    // The editor may narrow painting to an area of its own; a region wholly outside it becomes
    // empty and is neither drawn nor presented.
    if (m_pEditor && m_pEditor->getUpdateArea(hostArea))
        limit.bound(hostArea);
    for (int i = 0; i < m_nRegions; ++i)
    {
        m_regions[i].bound(limit);
        if (!m_regions[i].isEmpty())
            drawArea(m_regions[i]);
    }
    // Every drawn view cleared its own mark; one that asks to be drawn again (a
    // falling meter) keeps it for the next idle.
    for (int i = 0; i < m_nRegions; ++i)
        if (!m_regions[i].isEmpty())
            present(m_regions[i]);
    m_nRegions = 0;
}

void CFrame::redrawAll()
{
    m_bAllDirty = true;
    update();
}

void CFrame::drawArea(const CRect& area)
{
    // setClipRect adds the current offset, so the offset has to be zero before the area is set.
    // Painting then runs from back to front: views, modal view, emulated controls, tooltip.
    m_context.setOffset(CPoint(0, 0));
    m_context.resetClipRect();
    m_context.setClipRect(area);
    CViewContainer::drawRect(&m_context, area);
    if (m_pModalView && m_pModalView->getViewSize().rectOverlap(area))
    {
        CRect clip = area;
        clip.bound(m_pModalView->getViewSize());
        m_context.setClipRect(clip);
        m_pModalView->drawRect(&m_context, clip);
    }
    // Widens the clip again after the modal view narrowed it; controls and tooltip may lie outside
    // that view.
    m_context.setClipRect(area);
    m_pEmulation->draw(&m_context, area);
    if (m_pTooltipSupport && m_pTooltipSupport->getTipRect().rectOverlap(area))
        m_pTooltipSupport->draw(&m_context);
    m_context.resetClipRect();
}

void CFrame::present(const CRect& area)
{
    if (!m_pPlatform)
        return;
    platform::Rect r;
    r.left = area.left;
    r.top = area.top;
    r.right = area.right;
    r.bottom = area.bottom;
    m_pPlatform->present(m_context.getPixels(), m_context.getWidth(), m_context.getWidth(),
                         m_context.getHeight(), r);
}

void CFrame::draw(CDrawContext* context)
{
    CViewContainer::drawRect(context, size);
}

void CFrame::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    CRect r = rect;
    r.bound(size);
    const CColor old = context->getFillColor();
    // The fill is forced opaque so that old pixels do not show through a translucent background
    // colour or bitmap.
    CColor opaque = backgroundColor;
    opaque.alpha = 255;
    context->setFillColor(opaque);
    context->fillRect(r);
    context->setFillColor(old);
    // The area's own position serves as source offset, which pins the bitmap to the frame: an area
    // starting at column 40 shows bitmap column 40 plus backgroundOffset.h, so partial repaints
    // line up.
    if (pBackground)
        pBackground->draw(context, r, CPoint(r.left + backgroundOffset.h, r.top + backgroundOffset.v));
}

void CFrame::setDirty(bool state)
{
    if (state)
        m_bAllDirty = true;
    else
    {
        m_bAllDirty = false;
        m_nRegions = 0;
        CViewContainer::setDirty(false);
    }
}

bool CFrame::isDirty() const
{
    return m_bAllDirty || m_nRegions > 0 || CViewContainer::isDirty();
}

bool CFrame::setSize(CCoord width, CCoord height)
{
    if (width < 0 || height < 0)
        return false;
    size = CRect(0, 0, width, height);
    mouseableArea = size;
    m_context.resize(width, height);
    if (m_pPlatform)
        m_pPlatform->setSize(width, height);
    // Regions gathered for the old size no longer apply, and the resized surface is blank, so the
    // whole frame is painted next time.
    m_nRegions = 0;
    m_bAllDirty = true;
    return true;
}

void CFrame::setScale(float scale)
{
    m_fScale = scale > 0.0f ? scale : 1.0f;
    m_context.setScale(m_fScale);
    m_bAllDirty = true;
}

int32_t CFrame::getKnobMode() const
{
    return m_pEditor ? m_pEditor->getKnobMode() : kCircularMode;
}

void CFrame::beginEdit(int32_t tag)
{
    if (m_pEditor)
        m_pEditor->beginEdit(tag);
}

void CFrame::endEdit(int32_t tag)
{
    if (m_pEditor)
        m_pEditor->endEdit(tag);
}

bool CFrame::setModalView(CView* view)
{
    // Setting the same view again succeeds without effect. A different view is refused while one
    // is open; passing null closes the open one.
    if (view == m_pModalView)
        return true;
    // One modal view at a time: clear the old one first.
    if (view && m_pModalView)
        return false;
    m_bModalCapture = false;
    if (m_pModalView)
    {
        CView* old = m_pModalView;
        // Cleared before removed is called, so code run from there already sees no modal view. The
        // area is invalidated first because forget may destroy the view.
        m_pModalView = nullptr;
        invalidRect(old->getViewSize());
        old->removed(this);
        old->forget();
    }
    if (view)
    {
        // The frame takes its own reference, given back by the forget above when the view is
        // closed.
        view->remember();
        m_pModalView = view;
        view->setParentFrame(this);
        view->attached(this);
        invalidRect(view->getViewSize());
    }
    return true;
}

void CFrame::setFocusView(CView* view)
{
    if (view == m_pFocusView)
        return;
    CView* old = m_pFocusView;
    // Switched before looseFocus, so a nested call from there does not notify the old view a
    // second time.
    m_pFocusView = view;
    if (old)
        old->looseFocus();
    if (view && m_pPlatform)
        m_pPlatform->takeKeyboardFocus();
}

void CFrame::setTooltipSupport(CTooltipSupport* support)
{
    if (support == m_pTooltipSupport)
        return;
    CTooltipSupport* old = m_pTooltipSupport;
    // The frame takes over the caller's reference: it adds none here, yet releases the object on
    // replacement or destruction. The equality test above keeps it from releasing one still in
    // use.
    m_pTooltipSupport = support;
    if (old)
        old->forget();
}

void CFrame::viewRemoved(CView* view)
{
    // Drops the pointers to a view that is going away, which would otherwise dangle. Focus ends
    // here without a looseFocus call.
    if (m_pFocusView == view)
        m_pFocusView = nullptr;
    if (m_pMouseOverView == view)
        m_pMouseOverView = nullptr;
    if (m_pTooltipSupport)
        m_pTooltipSupport->targetRemoved(view);
}

intptr_t CFrame::onCommand(const platform::NativeNotification& notification)
{
    // Zero means handled: the view tree is asked first, the modal view only if nobody there took
    // the notification.
    if (CViewContainer::onCommand(notification) == 0)
        return 0;
    if (m_pModalView && m_pModalView->onCommand(notification) == 0)
        return 0;
    return 1;
}

platform::INativeControl* CFrame::createNativeControl(const platform::NativeControlDesc& desc,
                                                      platform::INativeControlOwner* owner)
{
    platform::INativeControl* control = nullptr;
    if (m_pPlatform)
        control = m_pPlatform->createNativeControl(desc, owner);
    // Falls back to an emulated control when there is no platform frame or it supplies no control.
    if (!control)
        control = new CEmulatedControl(m_pEmulation, desc, owner);
    // The places come scaled from the views; the fonts are scaled here for all.
    if (m_fScale != 1.0f)
        control = new CScaledNativeControl(control, m_fScale);
    return control;
}

void CFrame::updateMouseOver(const CPoint& where, int32_t buttons)
{
    const void* target = nullptr;
    const char* tip = nullptr;
    CView* view = nullptr;
    // An emulated control under the pointer hides the views below it: view stays null, so the view
    // entered earlier receives its exit.
    if (CEmulatedControl* c = m_pEmulation->controlAt(where))
    {
        target = c;
        tip = c->toolTip();
    }
    else
    {
        // An open modal view is the target wherever the pointer is, so views behind it get no
        // enter events or tooltips.
        view = m_pModalView ? m_pModalView : getViewAt(where, true);
        target = view;
        if (view)
            tip = view->getAttributeData(kCViewTooltipAttribute);
    }
    if (view != m_pMouseOverView)
    {
        CPoint p = where;
        if (m_pMouseOverView)
        {
            m_pMouseOverView->frameToLocal(p);
            m_pMouseOverView->onMouseExited(p, buttons);
        }
        m_pMouseOverView = view;
        if (view)
        {
            // Starts again from the frame position, since frameToLocal changed p for the old view.
            p = where;
            view->frameToLocal(p);
            view->onMouseEntered(p, buttons);
        }
    }
    if (m_pTooltipSupport)
        m_pTooltipSupport->onMouseMoved(target, tip && *tip ? tip : nullptr, where);
}

void CFrame::platformDrawRect(const platform::Rect& area)
{
    update();
    // The requested area is presented even if nothing was dirty, because the window itself asked
    // for those pixels.
    present(CRect(area.left, area.top, area.right, area.bottom).bound(size));
}

void CFrame::platformOnMouseDown(int32_t x, int32_t y, int32_t buttons)
{
    CPoint where(x, y);
    if (m_pTooltipSupport)
        m_pTooltipSupport->onMouseDown();
    if (m_pEmulation->mouseDown(where, buttons))
    {
        if (m_pPlatform)
            m_pPlatform->captureMouse(true);
        return;
    }
    if (m_pModalView)
    {
        CPoint p = where;
        // The modal view receives the press even outside its bounds, and views behind it get none.
        // The flag records whether it also wants the moves and the release.
        m_bModalCapture = m_pModalView->onMouseDown(p, buttons) == kMouseEventHandled;
        return;
    }
    // A press elsewhere takes the keyboard focus away (a text edit commits).
    if (m_pFocusView && getViewAt(where, true) != m_pFocusView)
        setFocusView(nullptr);
    CPoint p = where;
    const CMouseEventResult result = CViewContainer::onMouseDown(p, buttons);
    // Capture is taken only if a view wants the rest of the drag. The editor hears of a press only
    // where no view lies, not where a view declined it.
    if (result == kMouseEventHandled && m_pPlatform)
        m_pPlatform->captureMouse(true);
    else if (result == kMouseEventNotHandled && m_pEditor && !getViewAt(where, true))
        m_pEditor->onBackgroundMouseDown(where, buttons);
}

void CFrame::platformOnMouseUp(int32_t x, int32_t y, int32_t buttons)
{
    CPoint where(x, y);
    if (m_pPlatform)
        m_pPlatform->captureMouse(false);
    if (m_pEmulation->mouseUp(where))
        return;
    if (m_pModalView)
    {
        // A release is passed on only if the modal view took the press before it.
        if (m_bModalCapture)
        {
            m_bModalCapture = false;
            m_pModalView->onMouseUp(where, buttons);
        }
        return;
    }
    CViewContainer::onMouseUp(where, buttons);
}

void CFrame::platformOnMouseMoved(int32_t x, int32_t y, int32_t buttons)
{
    CPoint where(x, y);
    if (!m_pEmulation->mouseMoved(where))
    {
        CPoint p = where;
        if (m_pModalView)
        {
            // During a capture the modal view gets moves from anywhere, otherwise only where its
            // hit test succeeds.
            if (m_bModalCapture || m_pModalView->hitTest(p, buttons))
                m_pModalView->onMouseMoved(p, buttons);
        }
        else
            CViewContainer::onMouseMoved(p, buttons);
    }
    // Runs even if an emulated control took the move, so hover state and tooltips stay current.
    updateMouseOver(where, buttons);
}

void CFrame::platformOnMouseExited()
{
    if (m_pMouseOverView)
    {
        CPoint p(-1, -1);
        CView* old = m_pMouseOverView;
        // Cleared before the callback, so the frame no longer names the view while it handles its
        // exit.
        m_pMouseOverView = nullptr;
        old->onMouseExited(p, 0);
    }
    if (m_pTooltipSupport)
        m_pTooltipSupport->onMouseExited();
}

void CFrame::platformOnMouseWheel(int32_t x, int32_t y, float distance, int32_t buttons)
{
    CPoint where(x, y);
    if (m_pModalView)
    {
        m_pModalView->onWheel(where, distance, buttons);
        return;
    }
    CViewContainer::onWheel(where, distance, buttons);
}

bool CFrame::platformOnKeyDown(const platform::KeyEvent& key)
{
    // Keys go to emulated controls, then the focus view, then the modal view. Only a return of 1
    // stops the search; the -1 of an unhandled key passes it on.
    if (m_pEmulation->keyDown(key))
        return true;
    CKeyCode code{key.character, key.virt, key.modifier};
    if (m_pFocusView && m_pFocusView->onKeyDown(code) == 1)
        return true;
    if (m_pModalView && m_pModalView->onKeyDown(code) == 1)
        return true;
    return false;
}

bool CFrame::platformOnKeyUp(const platform::KeyEvent& key)
{
    CKeyCode code{key.character, key.virt, key.modifier};
    if (m_pFocusView && m_pFocusView->onKeyUp(code) == 1)
        return true;
    return false;
}

intptr_t CFrame::platformOnNotify(const platform::NativeNotification& notification)
{
    return onCommand(notification);
}

bool CFrame::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CFrame") == 0) || CViewContainer::isTypeOf(type);
}
