// Views and view containers.
#include "toolkit/View.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "toolkit/Bitmap.h"
#include "toolkit/DrawContext.h"
#include "toolkit/Frame.h"

// Implements the basic view and the container that nests views. A view's rectangle is relative to
// its parent, so containers shift coordinates on the way down, for drawing and for mouse events
// alike. Children are drawn first to last and searched last to first, so the topmost one gets the
// mouse. A container holds one reference to each child and passes its frame pointer through the
// subtree when attached or removed. While a button is held, the child that accepted the press
// receives the moves and the release.
CView::CView(const CRect& size_)
    : size(size_)
    , mouseableArea(size_)
{
    size.normalize();
    mouseableArea.normalize();
}

CView::~CView()
{
    if (pBackground)
        pBackground->forget();
}

void CView::draw(CDrawContext* context)
{
    drawBackgroundBitmap(context, size);
    setDirty(false);
}

void CView::drawBackgroundBitmap(CDrawContext* context, const CRect& rect, const CPoint& source) const
{
    if (!pBackground)
        return;
    if (bTransparencyEnabled)
        pBackground->drawTransparent(context, rect, source);
    else
        pBackground->draw(context, rect, source);
}

// A plain view repaints itself in full; the clip set by the container limits what reaches the
// screen.
void CView::drawRect(CDrawContext* context, const CRect& /*updateRect*/)
{
    draw(context);
}

CMouseEventResult CView::onMouseDown(CPoint&, const int32_t&)
{
    // Containers treat this like an unhandled press and offer it to the next view below.
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseUp(CPoint&, const int32_t&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseMoved(CPoint&, const int32_t&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseEntered(CPoint&, const int32_t&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseExited(CPoint&, const int32_t&)
{
    return kMouseEventNotImplemented;
}

bool CView::onWheel(const CPoint&, const float&, const int32_t&)
{
    return false;
}

int32_t CView::onKeyDown(CKeyCode&)
{
    return -1;
}

int32_t CView::onKeyUp(CKeyCode&)
{
    return -1;
}

intptr_t CView::onCommand(const platform::NativeNotification&)
{
    return 1;
}

bool CView::hitTest(const CPoint& where, const int32_t)
{
    // Tests the mouse area, which may differ from the drawn rectangle. The point is in the
    // parent's coordinates.
    return mouseableArea.pointInside(where);
}

void CView::redraw()
{
    if (!pParentFrame)
        return;
    CRect r = size;
    // Works on a copy, since the conversion changes its argument and size must stay relative to
    // the parent.
    localToFrame(r);
    pParentFrame->invalidRect(r);
    pParentFrame->update();
}

bool CView::isTypeOf(const char* type) const
{
    return type && std::strcmp(type, "CView") == 0;
}

bool CView::attached(CView* parent)
{
    pParentView = parent;
    if (parent)
        pParentFrame = parent->getFrame();
    setDirty(true);
    return true;
}

bool CView::removed(CView* /*parent*/)
{
    if (pParentFrame)
    {
        pParentFrame->viewRemoved(this);
        CRect r = size;
        localToFrame(r);
        pParentFrame->invalidRect(r);
    }
    pParentView = nullptr;
    pParentFrame = nullptr;
    return true;
}

void CView::setViewSize(const CRect& rect, bool invalidate)
{
    if (invalidate && pParentFrame)
    {
        // The area being left must be invalidated before size changes; the new one is covered by
        // the dirty flag.
        CRect old = size;
        localToFrame(old);
        pParentFrame->invalidRect(old);
    }
    size = rect;
    size.normalize();
    // Resets the mouse area to the full view, so a custom one has to be set again after a resize.
    mouseableArea = size;
    if (invalidate)
        setDirty(true);
}

void CView::setBackground(CBitmap* background)
{
    exchangeReference(pBackground, background);
    setDirty(true);
}

// The stored bytes carry one hidden zero after them, so text attributes stored
// without their terminator still read as terminated text.
bool CView::setAttribute(CViewAttributeID id, int32_t byteSize, const void* data)
{
    if (byteSize < 0 || (byteSize > 0 && !data))
        return false;
    const char* bytes = static_cast<const char*>(data);
    std::vector<char> stored(bytes, bytes + byteSize);
    stored.push_back(0);
    for (Attribute& a : attributes)
    {
        if (a.id == id)
        {
            a.bytes.swap(stored);
            return true;
        }
    }
    attributes.push_back(Attribute{id, std::move(stored)});
    return true;
}

bool CView::getAttributeSize(CViewAttributeID id, int32_t& outSize) const
{
    for (const Attribute& a : attributes)
    {
        if (a.id == id)
        {
            outSize = static_cast<int32_t>(a.bytes.size() - 1);
            return true;
        }
    }
    return false;
}

bool CView::getAttribute(CViewAttributeID id, int32_t byteSize, void* data, int32_t& outSize) const
{
    for (const Attribute& a : attributes)
    {
        if (a.id == id)
        {
            const size_t stored = a.bytes.size() - 1;
            if (!data || byteSize < 0 || static_cast<size_t>(byteSize) < stored)
                return false;
            std::copy(a.bytes.begin(), a.bytes.begin() + static_cast<std::ptrdiff_t>(stored),
                      static_cast<char*>(data));
            outSize = static_cast<int32_t>(stored);
            return true;
        }
    }
    return false;
}

const char* CView::getAttributeData(CViewAttributeID id) const
{
    for (const Attribute& a : attributes)
        if (a.id == id)
            return a.bytes.data();
    return nullptr;
}

bool CView::removeAttribute(CViewAttributeID id)
{
    for (size_t i = 0; i < attributes.size(); ++i)
    {
        if (attributes[i].id == id)
        {
            attributes.erase(attributes.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

CPoint& CView::localToFrame(CPoint& point) const
{
    for (const CView* p = pParentView; p && p->pParentView; p = p->pParentView)
        point.offset(p->size.left, p->size.top);
    return point;
}

CPoint& CView::frameToLocal(CPoint& point) const
{
    for (const CView* p = pParentView; p && p->pParentView; p = p->pParentView)
        point.offset(-p->size.left, -p->size.top);
    return point;
}

CRect& CView::localToFrame(CRect& rect) const
{
    // Converting the origin yields the total shift; the rectangle keeps its size.
    CPoint o(0, 0);
    localToFrame(o);
    rect.offset(o.h, o.v);
    return rect;
}

// ---- CViewContainer ----

CViewContainer::CViewContainer(const CRect& size_, CFrame* frame, CBitmap* background)
    : CView(size_)
{
    pParentFrame = frame;
    if (background)
        setBackground(background);
}

CViewContainer::~CViewContainer()
{
    // Releases the children while the container part of the object still exists.
    removeAll(true);
}

bool CViewContainer::addView(CView* view)
{
    if (!view || isChild(view))
        return false;
    children.push_back(view);
    view->setParentFrame(pParentFrame);
    view->attached(this);
    if (CViewContainer* c = dynamic_cast<CViewContainer*>(view))
        c->propagateFrame(pParentFrame);
    return true;
}

bool CViewContainer::addView(CView* view, const CRect& area, bool mouseEnabled)
{
    if (!addView(view))
        return false;
    view->setMouseableArea(area);
    view->setMouseEnabled(mouseEnabled);
    return true;
}

bool CViewContainer::removeView(CView* view, bool withForget)
{
    auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end())
        return false;
    children.erase(it);
    if (pMouseDownView == view)
        pMouseDownView = nullptr;
    view->removed(this);
    if (CViewContainer* c = dynamic_cast<CViewContainer*>(view))
        c->propagateFrame(nullptr);
    if (withForget)
        view->forget();
    return true;
}

bool CViewContainer::removeAll(bool withForget)
{
    while (!children.empty())
        removeView(children.back(), withForget);
    return true;
}

bool CViewContainer::isChild(CView* view) const
{
    return view && std::find(children.begin(), children.end(), view) != children.end();
}

CView* CViewContainer::getView(int32_t index) const
{
    if (index < 0 || index >= getNbViews())
        return nullptr;
    return children[static_cast<size_t>(index)];
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        CView* v = *it;
        if (!v->getMouseEnabled() || !v->hitTest(where, -1))
            continue;
        if (deep)
        {
            if (CViewContainer* c = dynamic_cast<CViewContainer*>(v))
            {
                CPoint local(where.h - c->size.left, where.v - c->size.top);
                if (CView* inner = c->getViewAt(local, true))
                    return inner;
            }
        }
        return v;
    }
    return nullptr;
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    CRect r = rect;
    r.bound(CRect(0, 0, size.width(), size.height()));
    if (pBackground)
        drawBackgroundBitmap(context, r, CPoint(r.left + backgroundOffset.h, r.top + backgroundOffset.v));
    else if (!bTransparencyEnabled)
    {
        CColor old = context->getFillColor();
        context->setFillColor(backgroundColor);
        context->fillRect(r);
        context->setFillColor(old);
    }
}

void CViewContainer::draw(CDrawContext* context)
{
    drawRect(context, size);
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    // Children use coordinates relative to this container.
    CRect oldClip;
    context->getClipRect(oldClip);
    const CPoint oldOffset = context->getOffset();
    CRect area = updateRect;
    area.bound(size);
    area.bound(oldClip);
    if (!area.isEmpty())
    {
        context->setOffset(CPoint(oldOffset.h + size.left, oldOffset.v + size.top));
        CRect local = area;
        local.offset(-size.left, -size.top);
        context->setClipRect(local);
        drawBackgroundRect(context, local);
        for (CView* v : children)
        {
            if (v->getViewSize().rectOverlap(local))
            {
                CRect clip = local;
                clip.bound(v->getViewSize());
                context->setClipRect(clip);
                v->drawRect(context, clip);
            }
        }
        context->setOffset(oldOffset);
        context->setClipRect(oldClip);
    }
    CView::setDirty(false);
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const int32_t& buttons)
{
    CPoint local(where.h - size.left, where.v - size.top);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        CView* v = *it;
        if (!v->getMouseEnabled() || !v->hitTest(local, buttons))
            continue;
        CMouseEventResult r = v->onMouseDown(local, buttons);
        if (r == kMouseEventNotHandled || r == kMouseEventNotImplemented)
            continue;
        // The view may have been removed from inside its handler.
        if (r == kMouseEventHandled && isChild(v))
            pMouseDownView = v;
        return r;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const int32_t& buttons)
{
    CView* v = pMouseDownView;
    pMouseDownView = nullptr;
    if (!v)
        return kMouseEventNotHandled;
    CPoint local(where.h - size.left, where.v - size.top);
    return v->onMouseUp(local, buttons);
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const int32_t& buttons)
{
    CPoint local(where.h - size.left, where.v - size.top);
    if (pMouseDownView)
        return pMouseDownView->onMouseMoved(local, buttons);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        CView* v = *it;
        if (v->getMouseEnabled() && v->hitTest(local, buttons))
            return v->onMouseMoved(local, buttons);
    }
    return kMouseEventNotHandled;
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const int32_t& buttons)
{
    CPoint local(where.h - size.left, where.v - size.top);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        CView* v = *it;
        if (v->getMouseEnabled() && v->hitTest(local, -1))
            return v->onWheel(local, distance, buttons);
    }
    return false;
}

intptr_t CViewContainer::onCommand(const platform::NativeNotification& notification)
{
    // A handler may remove views: walk by index and re-check the bound.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->onCommand(notification) == 0)
            return 0;
    return 1;
}

bool CViewContainer::isDirty() const
{
    if (CView::isDirty())
        return true;
    for (CView* v : children)
        if (v->isDirty())
            return true;
    return false;
}

void CViewContainer::setDirty(bool state)
{
    CView::setDirty(state);
    if (!state)
        for (CView* v : children)
            v->setDirty(false);
}

bool CViewContainer::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CViewContainer") == 0) || CView::isTypeOf(type);
}

bool CViewContainer::attached(CView* parent)
{
    CView::attached(parent);
    propagateFrame(pParentFrame);
    return true;
}

namespace
{
// The frame must not keep pointers to views that leave it with their container.
void dropFrameReferences(CView* view, CFrame* frame)
{
    // Goes through the entire subtree, since the frame may hold a pointer to a deeply nested view.
    frame->viewRemoved(view);
    if (CViewContainer* c = dynamic_cast<CViewContainer*>(view))
        for (int32_t i = 0; i < c->getNbViews(); ++i)
            dropFrameReferences(c->getView(i), frame);
}
} // namespace

bool CViewContainer::removed(CView* parent)
{
    if (pParentFrame)
        for (CView* v : children)
            dropFrameReferences(v, pParentFrame);
    pMouseDownView = nullptr;
    CView::removed(parent);
    propagateFrame(nullptr);
    return true;
}

void CViewContainer::propagateFrame(CFrame* frame)
{
    pParentFrame = frame;
    for (CView* v : children)
    {
        v->setParentFrame(frame);
        if (CViewContainer* c = dynamic_cast<CViewContainer*>(v))
            c->propagateFrame(frame);
    }
}
