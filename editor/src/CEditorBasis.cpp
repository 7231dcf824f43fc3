/*
 * Runs an editor window from a description resource: the text is deciphered and parsed into
 * control records, bitmaps and parameter records, and buildViews() turns the records into controls
 * inside the frame. Values travel two ways: setParameter() leaves a host value in a slot from
 * which the window thread updates the controls, and valueChanged() sends a control's value to the
 * effect. The views live from open() to close(), while records, base size and parser outlast the
 * window. A new scale or description tears the views down and builds them again from the records.
 */
#include "editor/CEditorBasis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "ScaleMenu.h"
#include "controls/VstWButton.h"
#include "description/DescriptionKey.h"
#include "description/DescriptionResource.h"
#include "description/XmlParser.h"
#include "params/COpcodesBasis.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/PlatformFrame.h"
#include "standardLib/Text.h"

namespace
{

constexpr size_t kToolTipBytes = 512;
constexpr uint32_t kToolTipDelayMs = 500;

const char* captionOf(const char* text)
{
    return text && *text ? text : "Assertion";
}

constexpr float kScales[CEditorBasis::kScaleCount] = {1.0f, 1.25f, 1.5f, 1.75f, 2.0f};
// The resources of a scale's drawings lie this far above the 100 % ones per step.
constexpr int32_t kScaledResourceStep = 100;
// The size the user picked from the menu, 0 for none; the plug-in keeps no files,
// so the choice lasts as long as the process.
std::atomic<float> g_userScale{0.0f};

int32_t scaleIndex(float scale)
{
    // Exact comparison works because supportedScale() hands out the table's own values: 1.5 gives
    // 2. A scale outside the table counts as 100 %.
    for (int32_t i = 0; i < CEditorBasis::kScaleCount; ++i)
        if (kScales[i] == scale)
            return i;
    return 0;
}

} // namespace

CEditorBasis::CEditorBasis(AudioEffect* effect_, COpcodesBasis* parameters,
                           const ResourceDescriptor* descriptor)
    : AEffGUIEditor(effect_)
    , m_pParameters(parameters)
    , m_windowThread(std::this_thread::get_id())
{
    // The table's size is fixed: every entry that can change has its slot from the start.
    if (m_pParameters && m_pParameters->getCount() > 0)
    {
        m_nPending = m_pParameters->getCount();
        m_pPending = new PendingValue[static_cast<size_t>(m_nPending)];
    }
    if (descriptor)
    {
        m_bHasResource = true;
        m_nFirstResource = descriptor->first;
        m_nMainResource = descriptor->main;
        m_nLastResource = descriptor->last;
        m_resourceName = descriptor->fileName;
    }
}

CEditorBasis::~CEditorBasis()
{
    // The window goes first, because close() still reads the records and the control table that
    // are freed below.
    if (frame)
        close();
    delete[] m_pRecords;
    delete[] m_ppControls;
    delete m_pParser;
    delete[] m_pPending;
    m_bitmaps.clear();
}

// ---- the description ----

void CEditorBasis::decipherDescription(std::istream& in, std::ostream& out)
{
    description::decipherDescription(in, out);
}

// The bits in parts select what is taken over from the parsed text. With 0 and no window, only the
// parser and the background id change. Without a window the records are just stored, and open()
// builds the views later.
void CEditorBasis::loadDescription(int32_t id, int32_t parts)
{
    std::stringstream enciphered;
    description::readResourceBytes(id, enciphered); // raises "Resource Not Found"
    std::stringstream plain;
    decipherDescription(enciphered, plain);
    plain.seekg(0);

    if (!m_pParser)
        m_pParser = new XmlParser;
    try
    {
        m_pParser->parse(plain);
    }
    catch (const std::exception&)
    {
        // A text that does not parse ends the call before the frame is cleared and before records
        // are replaced.
        platform::showErrorBox("Error 21", captionOf(m_internalName.c_str()));
        return;
    }
    m_nBackgroundId = m_pParser->getBackgroundId();

    // The old controls go before their records and bitmaps are replaced.
    if (frame)
        clearFrame();

    // Bitmaps come before the views, since buildViews() looks them up by id.
    if (parts & kPartBitmaps)
        loadBitmaps();
    if (parts & kPartControls)
    {
        std::vector<ControlRecord> records(static_cast<size_t>(m_pParser->getControlCount()));
        int n = m_pParser->getControls(records.data(), static_cast<int>(records.size()));
        setControlRecords(records.data(), n);
    }
    if ((parts & kPartParameters) && m_pParameters)
    {
        std::vector<OpcodeRecord> records(static_cast<size_t>(m_pParser->getParameterCount()));
        int n = m_pParser->getParameters(records.data(), static_cast<int>(records.size()));
        // The last argument is true when kPartReplaceValues is absent, as in the reload from
        // idle().
        m_pParameters->installRecords(records.data(), n, (parts & kPartReplaceValues) == 0);
    }
    if (frame)
    {
        // clearFrame() has emptied the frame, so it is filled again from the records whatever
        // parts asked for.
        buildViews();
        frame->setDirty();
    }
}

void CEditorBasis::initDescription()
{
    if (!m_bHasResource)
        return;
    // Each description sets m_nBackgroundId, so the main one is loaded after the whole range and
    // its background is the one that stays.
    for (int32_t id = m_nFirstResource; id <= m_nLastResource; ++id)
        loadDescription(id, 0);
    loadDescription(m_nMainResource, kPartBitmaps | kPartControls | kPartParameters | kPartReplaceValues);
    // The size must be read while the background is still loaded. Once the bitmaps are cleared,
    // setRectFromBackground() works from the stored base size, which lets getRect() answer before
    // the window opens.
    setRectFromBackground();
    m_bitmaps.clear(); // reloaded at open
}

void CEditorBasis::loadBitmaps()
{
    if (!m_pParser)
        return;
    std::vector<int32_t> ids(static_cast<size_t>(m_pParser->getResourceCount()));
    int n = m_pParser->getResourceIds(ids.data(), static_cast<int>(ids.size()));
    // The scale selects the drawings: 1.5 has index 2 in the table, so the offset is 200. At 100 %
    // the offset is 0 and no second drawings are loaded.
    m_bitmaps.build(ids.data(), n, m_nBackgroundId, m_bBitmapAlpha,
                    scaleIndex(m_fScale) * kScaledResourceStep);
    setRectFromBackground();
}

int32_t CEditorBasis::scaled(int32_t length) const
{
    // -1 tells createControl() to take the length from a bitmap, so it must pass through unscaled.
    // Other lengths are rounded to the nearest pixel: 30 at 1.25 is 37.5 and becomes 38.
    if (length == -1 || m_fScale == 1.0f)
        return length;
    return static_cast<int32_t>(std::lround(length * static_cast<double>(m_fScale)));
}

void CEditorBasis::setRectFromBackground()
{
    // The base size comes from the 100 % drawing because the scale is applied below; measuring a
    // scaled drawing would apply it twice. If the background is not loaded, the previous base size
    // stands.
    if (CBitmap* background = m_bitmaps.getUnscaled(m_nBackgroundId))
    {
        m_nBaseWidth = background->getWidth();
        m_nBaseHeight = background->getHeight();
    }
    m_nWindowWidth = scaled(m_nBaseWidth);
    m_nWindowHeight = scaled(m_nBaseHeight);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<int16_t>(m_nWindowHeight);
    rect.right = static_cast<int16_t>(m_nWindowWidth);
}

void CEditorBasis::setControlRecords(const ControlRecord* records, int32_t count)
{
    if (count < 0 || !records)
        count = 0;
    // Only the pointer table is freed here, not the controls. The frame owns those, so it has to
    // be emptied first, as loadDescription() does.
    delete[] m_pRecords;
    delete[] m_ppControls;
    // One element more than needed, so both arrays exist even for an empty description. The
    // control pointers start as null.
    m_pRecords = new ControlRecord[static_cast<size_t>(count) + 1];
    m_ppControls = new CControl*[static_cast<size_t>(count) + 1]();
    for (int32_t i = 0; i < count; ++i)
    {
        m_pRecords[i] = records[i];
        // Starting values only: the creators rewrite these flags when the control is built. A
        // display clears isNormalised, a meter also sets isMeter.
        m_pRecords[i].isNormalised = true;
        m_pRecords[i].isMeter = false;
    }
    m_nControlRecords = count;
    m_nControls = 0;
}

void CEditorBasis::setParameterData(int32_t, const void*, int32_t, int32_t) {}

void CEditorBasis::sampleRateChanged(double) {}

// ---- window ----

bool CEditorBasis::open(void* parent)
{
    if (frame)
        close();
    // The opening thread counts as the window thread, the one on which setParameter() may touch
    // controls directly.
    m_windowThread.store(std::this_thread::get_id());
    m_hParentWindow = parent;
    // The scale has to be settled before the description is loaded, because it decides which
    // drawings loadBitmaps() fetches.
    m_fScale = openingScale(parent);
    if (m_bHasResource)
    {
        // Parameter records are not among the parts, so opening the window leaves the parameter
        // table alone.
        int32_t parts = kPartBitmaps | kPartControls;
        // Kept bitmaps serve only at the scale they were drawn for.
        if (m_bKeepDescription && m_bDescriptionLoaded &&
            m_bitmaps.getScaledOffset() == scaleIndex(m_fScale) * kScaledResourceStep)
            parts = kPartControls;
        m_bDescriptionLoaded = true;
        loadDescription(m_nMainResource, parts);
    }
    setRectFromBackground();
    AEffGUIEditor::open(parent);

    frame = new CFrame(CRect(0, 0, m_nWindowWidth, m_nWindowHeight), parent, this);
    if (!frame->isOpen())
    {
        // A frame that did not open is discarded and the base is closed again, so frame is null as
        // it was before the call.
        delete frame;
        frame = nullptr;
        AEffGUIEditor::close();
        return false;
    }
    frame->setTransparency(m_bTransparent);
    frame->setScale(m_fScale);
    buildViews();
    return true;
}

float CEditorBasis::scaleAt(int32_t i)
{
    return i >= 0 && i < kScaleCount ? kScales[i] : 1.0f;
}

// Picks the largest table scale that does not exceed the factor: 1.6 gives 1.5. Anything below 1
// gives 1, anything above 2 gives 2. The small addend lets a factor that rounding left just under
// a step still reach it.
float CEditorBasis::supportedScale(double factor)
{
    float chosen = kScales[0];
    for (float scale : kScales)
        if (factor + 1e-6 >= scale)
            chosen = scale;
    return chosen;
}

float CEditorBasis::openingScale(void* parent) const
{
    // Order of precedence: the user's pick, then the scale the host announced, then the display's
    // resolution, where 120 dpi / 96 gives 1.25.
    const float user = g_userScale.load();
    if (user > 0.0f)
        return user;
    if (m_fHostScale > 0.0f)
        return m_fHostScale;
    return supportedScale(platform::displayDpi(parent) / 96.0);
}

bool CEditorBasis::getRect(ERect** ppRect)
{
    // Hosts ask before opening, to size their window for the editor.
    if (!frame)
    {
        // Worked out anew on each request while no window is open, since the user's pick or the
        // host's factor may have changed. With a window open, the size belongs to the scale in
        // use.
        m_fScale = openingScale(m_hParentWindow);
        setRectFromBackground();
    }
    return AEffGUIEditor::getRect(ppRect);
}

// hostMustAgree decides what a refused window size means. For a pick from the menu the call
// returns false with nothing changed; for a scale announced by the host the editor goes ahead
// anyway. Without a window only the reported size changes.
bool CEditorBasis::setScale(float factor, bool hostMustAgree)
{
    const float scale = supportedScale(factor);
    if (!frame)
    {
        m_fScale = scale;
        setRectFromBackground();
        return true;
    }
    if (scale == m_fScale)
        return true;
    // scaled() cannot be used here, as it works with m_fScale, which keeps the old scale until the
    // host has answered.
    const auto width = static_cast<int32_t>(std::lround(m_nBaseWidth * static_cast<double>(scale)));
    const auto height = static_cast<int32_t>(std::lround(m_nBaseHeight * static_cast<double>(scale)));
    // The host's window first: one that refuses leaves the editor as it was.
    const bool resized = effect && effect->sizeWindow(width, height);
    if (!resized && hostMustAgree)
        return false;
    if (m_pScaleMenu)
    {
        frame->setModalView(nullptr);
        m_pScaleMenu = nullptr;
    }
    // The controls go before loadBitmaps() replaces the bitmaps they were built with, and m_fScale
    // changes in between because it selects the new drawings.
    clearFrame();
    m_fScale = scale;
    if (m_bHasResource || !m_bitmaps.empty())
        loadBitmaps();
    setRectFromBackground();
    frame->setScale(m_fScale);
    buildViews();
    frame->setDirty();
    return true;
}

bool CEditorBasis::setContentScaleFactor(float factor)
{
    // The negated comparison turns away NaN as well as zero and negative factors.
    if (!(factor > 0.0f))
        return false;
    m_fHostScale = supportedScale(factor);
    // The user's pick from the menu outranks the host's display scale.
    if (g_userScale.load() > 0.0f)
        return true;
    setScale(m_fHostScale, false);
    return true;
}

void CEditorBasis::chooseScale(float factor)
{
    const float scale = supportedScale(factor);
    // A pick is remembered only once it has been carried out; otherwise openingScale() would bring
    // a refused size back at the next opening.
    if (setScale(scale, true))
        g_userScale.store(scale);
}

bool CEditorBasis::onBackgroundMouseDown(const CPoint& where, int32_t buttons)
{
    // Right button only, and not while this menu or any other modal view is up.
    if (!frame || !(buttons & kRButton) || m_pScaleMenu || frame->getModalView())
        return false;
    auto* menu = new CScaleMenu(this, where);
    // Native buttons are windows of their own, above anything the frame draws: the
    // menu moves up until none of them covers it.
    CRect place = menu->getViewSize();
    for (bool moved = true; moved;)
    {
        moved = false;
        for (int32_t i = 0; i < m_nControlRecords; ++i)
        {
            auto* button = dynamic_cast<CVstWButton*>(m_ppControls[i]);
            if (!button || !place.rectOverlap(button->getViewSize()) || place.top <= 0)
                continue;
            // Moves the menu's bottom edge to the button's top: a menu from 100 to 180 over a
            // button starting at 150 goes up by 30, to 70 to 150. The smaller of the two distances
            // keeps it from leaving the window at the top. After a move the buttons are checked
            // again, as the new place may touch another one.
            const CCoord up = place.bottom - button->getViewSize().top;
            place.offset(0, -std::min(up, place.top));
            moved = true;
        }
    }
    menu->setViewSize(place, false);
    if (!frame->setModalView(menu))
    {
        menu->forget();
        return false;
    }
    menu->forget(); // the frame holds it
    m_pScaleMenu = menu;
    m_bCloseScaleMenu = false;
    m_fPickedScale = 0.0f;
    return true;
}

// Only notes the pick. idle() removes the menu and rebuilds the views, so this call itself
// destroys nothing. A factor of 0 closes the menu and keeps the scale.
void CEditorBasis::scaleMenuClicked(float factor)
{
    m_fPickedScale = factor;
    m_bCloseScaleMenu = true;
}

void CEditorBasis::close()
{
    m_pScaleMenu = nullptr; // the frame forgets it
    m_bCloseScaleMenu = false;
    m_fPickedScale = 0.0f;
    // Hidden controls are outside the frame and would not be deleted with it, so they are put back
    // first.
    for (int32_t i = 0; i < m_nControlRecords; ++i)
        showControl(i);
    setControlsLive(false);
    if (!m_bKeepDescription)
        m_bitmaps.clear();
    delete frame; // deletes the controls and containers
    frame = nullptr;
    // The views are gone with the frame. Null entries make getControl() and the loops over the
    // table pass over them until the next build.
    for (int32_t i = 0; i < m_nControlRecords; ++i)
        m_ppControls[i] = nullptr;
    for (CViewContainer*& container : m_pContainers)
        container = nullptr;
    m_pAboutBox = nullptr;
    m_nControls = 0;
    AEffGUIEditor::close();
}

// Empties the frame but leaves the window open, for a rebuild. As in close(), hidden controls
// return first so that removeAll() releases them too. A frame is required.
void CEditorBasis::clearFrame()
{
    for (int32_t i = 0; i < m_nControlRecords; ++i)
        showControl(i);
    setControlsLive(false);
    frame->removeAll(true);
    for (int32_t i = 0; i < m_nControlRecords; ++i)
        m_ppControls[i] = nullptr;
    for (CViewContainer*& container : m_pContainers)
        container = nullptr;
    m_pAboutBox = nullptr;
    m_nControls = 0;
}

void CEditorBasis::buildViews()
{
    if (!frame)
        return;
    CBitmap* background = m_bitmaps.get(m_nBackgroundId);
    frame->setBackground(background);
    if (background)
        frame->setSize(m_nWindowWidth, m_nWindowHeight);
    m_pAboutBox = nullptr;
    for (CViewContainer*& container : m_pContainers)
        container = nullptr;

    int32_t skipped = 0;
    // Order matters: a container record fills its slot when its turn comes, so it must stand
    // before the controls that name the slot. A control that comes earlier finds the slot empty
    // and lands in the frame itself.
    for (int32_t i = 0; i < m_nControlRecords; ++i)
    {
        ControlRecord& r = m_pRecords[i];
        m_ppControls[i] = nullptr;
        // The position in the table becomes the control's tag, by which valueChanged() finds the
        // record again. A differing index is reported, but the position still counts.
        if (r.index != i)
            platform::showErrorBox("iControlTag!=i", captionOf(r.name));
        CBitmap* own = r.background >= 0 ? m_bitmaps.get(r.background) : nullptr;
        CBitmap* handle = r.handle >= 0 ? m_bitmaps.get(r.handle) : nullptr;
        if (m_pParameters)
            m_pParameters->setControlIndex(r.parameter, i);
        // The records keep the description's 100 % places; the views get the scale's.
        if (!createControl(scaled(r.x), scaled(r.y), scaled(r.width), scaled(r.height), i, r.parameter, own,
                           handle) ||
            !m_ppControls[i])
        {
            // User and Container records also arrive here, since neither yields a control, so they
            // count as skipped along with real failures.
            m_ppControls[i] = nullptr;
            ++skipped;
            continue;
        }
        CViewContainer* target = getContainer(r.container);
        (target ? target : frame)->addView(m_ppControls[i]);
    }

    for (int32_t i = 0; i < m_nControlRecords; ++i)
    {
        if (!m_ppControls[i] || !m_pRecords[i].hasToolTip)
            continue;
        char text[kToolTipBytes];
        toolTipUtf8(m_pRecords[i], text);
        m_ppControls[i]->setAttribute(kCViewTooltipAttribute, static_cast<int32_t>(std::strlen(text) + 1),
                                      text);
    }

    m_nControls = m_nControlRecords - skipped;
    // The controls must be live before the values are sent below, because applyValue() does
    // nothing until then.
    setControlsLive(true);
    new CTooltipSupport(frame, nullptr, kToolTipDelayMs); // the frame keeps it

    // The new controls do not know the parameters' values yet, so each current value is sent
    // through the same path as a change from the host.
    if (m_pParameters)
        for (int32_t p = 0; p < m_pParameters->getCount(); ++p)
            setParameter(p, m_pParameters->getNormalized(p));
}

void CEditorBasis::toolTipUtf8(const ControlRecord& record, char* out) const
{
    out[0] = 0;
    // The flag of the first parameter record stands for the tool tips as well: if it says UTF-8,
    // the tip is copied without conversion.
    OpcodeRecord first;
    if (m_pParameters && m_pParameters->getRecord(0, first) && first.isUtf8)
    {
        standardLib::copyText(out, kToolTipBytes, record.ToolTip);
        return;
    }
    // The escape pairs give Windows-1252 letters; where the system's ANSI code page
    // is UTF-8 (not Windows) they are read as Windows-1252 so that they survive.
    int codePage = platform::ansiCodePage();
    if (codePage == platform::kCodePageUtf8)
        codePage = platform::kCodePageWestern;
    platform::codePageToUtf8(codePage, record.ToolTip, out, kToolTipBytes);
}

CViewContainer* CEditorBasis::getContainer(int32_t slot) const
{
    return slot >= 0 && slot < kMaxContainers ? m_pContainers[slot] : nullptr;
}

CControl* CEditorBasis::getControl(int32_t index) const
{
    return index >= 0 && index < m_nControlRecords ? m_ppControls[index] : nullptr;
}

const ControlRecord* CEditorBasis::getControlRecord(int32_t index) const
{
    return index >= 0 && index < m_nControlRecords ? &m_pRecords[index] : nullptr;
}

void CEditorBasis::hideControl(int32_t index)
{
    CControl* control = getControl(index);
    if (!control)
        return;
    // Passing false takes the control out without releasing it. The table keeps the pointer, and
    // showControl() or close() hands the control back to the frame.
    if (auto* parent = dynamic_cast<CViewContainer*>(control->getParentView()))
        parent->removeView(control, false);
}

void CEditorBasis::showControl(int32_t index)
{
    CControl* control = getControl(index);
    // An attached control is already in place, which lets close() and clearFrame() call this for
    // the whole table.
    if (!control || control->isAttached() || !frame)
        return;
    CViewContainer* target = getContainer(m_pRecords[index].container);
    (target ? target : frame)->addView(control);
    control->setDirty();
}

// ---- parameters ----

int32_t CEditorBasis::effectiveParameter(int32_t i) const
{
    // A parameter with tracks follows the current track: parameter 5 at offset 3 becomes 8. One
    // without tracks keeps its number, and a negative one stays negative. The index must be valid,
    // as it is not checked.
    int32_t p = m_pRecords[i].parameter;
    if (p >= 0 && m_pParameters && m_pParameters->getTrackCount(p) > 0)
        p += m_nTrackOffset;
    return p;
}

void CEditorBasis::setParameter(int32_t index, float value)
{
    const bool windowThread = std::this_thread::get_id() == m_windowThread.load();
    if (index < 0 || index >= m_nPending)
    {
        // Not a table entry (a track offset beyond it): only the window thread can show it.
        if (windowThread)
            applyValue(index, value);
        return;
    }
    // The controls, their texts and native windows belong to the window thread, and
    // a lock here would make a host thread wait for it (or it for the host thread).
    // So the value is left in its slot, and the window thread takes the latest one.
    PendingValue& slot = m_pPending[index];
    // The value goes in before the flag is released, so whoever takes the flag sees this value or
    // a later one.
    slot.value.store(value, std::memory_order_relaxed);
    slot.pending.store(true, std::memory_order_release);
    if (!windowThread)
    {
        m_bAnyPending.store(true, std::memory_order_release);
        return;
    }
    // Taking the flag here keeps idle() from applying the same value a second time.
    if (slot.pending.exchange(false, std::memory_order_acq_rel))
        applyValue(index, slot.value.load(std::memory_order_relaxed));
}

void CEditorBasis::applyPendingValues()
{
    // The common flag is cleared before the slots are scanned. A value that arrives during the
    // scan raises it again, so it is picked up by the next idle() at the latest; clearing it
    // afterwards could lose that value.
    if (!m_bAnyPending.exchange(false, std::memory_order_acq_rel))
        return;
    for (int32_t i = 0; i < m_nPending; ++i)
        if (m_pPending[i].pending.exchange(false, std::memory_order_acq_rel))
            applyValue(i, m_pPending[i].value.load(std::memory_order_relaxed));
}

void CEditorBasis::applyValue(int32_t index, float value)
{
    if (!m_bControlsLive || !m_pParameters)
        return;
    // Several controls may show one parameter, so the search goes on after a match.
    for (int32_t i = 0; i < m_nControlRecords; ++i)
    {
        CControl* control = m_ppControls[i];
        if (!control || m_pRecords[i].parameter < 0 || effectiveParameter(i) != index)
            continue;
        const ControlRecord& r = m_pRecords[i];
        // Such a control stands for one value of the parameter: with switchValue 2 it shows 1
        // while the parameter is at 2 and 0 otherwise. The comparison uses the physical value from
        // the table, not the value passed in.
        if (r.switchValue >= 0)
            control->setValue(m_pParameters->getValue(index) == static_cast<float>(r.switchValue) ? 1.0f
                                                                                                  : 0.0f);
        else if (r.isNormalised)
            control->setValue(value);
        else
            control->setValue(m_pParameters->quantize(index, value));
        control->setDirty();
    }
}

void CEditorBasis::setTrackOffset(int32_t offset)
{
    // Stored before the values are sent, because applyValue() matches controls through
    // effectiveParameter(), which adds this offset.
    m_nTrackOffset = offset;
    if (!m_pParameters)
        return;
    for (int32_t i = 0; i < m_nControlRecords; ++i)
    {
        int32_t p = m_pRecords[i].parameter;
        if (m_ppControls[i] && p >= 0 && m_pParameters->getTrackCount(p) > 0)
            setParameter(p + offset, m_pParameters->getNormalized(p + offset));
    }
}

void CEditorBasis::valueChanged(CControl* control)
{
    if (!control || !effect)
        return;
    int32_t tag = control->getTag();
    // A tag within range is not enough: the table must hold this very control. Otherwise a control
    // placed by code with a tag of its own would change the parameter of an unrelated record.
    if (tag < 0 || tag >= m_nControlRecords || m_ppControls[tag] != control)
        return;
    const ControlRecord& r = m_pRecords[tag];
    int32_t p = effectiveParameter(tag);
    if (r.parameter < 0)
        return;
    float x = control->getValue();
    // Reverses applyValue(): the control sends the value it stands for, whatever its own state.
    // Physical values are converted, as the effect is given normalised ones.
    if (r.switchValue >= 0)
        x = m_pParameters ? m_pParameters->toNormalized(p, static_cast<float>(r.switchValue)) : 0.0f;
    else if (!r.isNormalised)
        x = m_pParameters ? m_pParameters->toNormalized(p, x) : x;
    // Numbers from m_nVstParameters upward are not visible to the host, so they are set without
    // automation.
    if (p < m_nVstParameters)
        effect->setParameterAutomated(p, x);
    else
        effect->setParameter(p, x);
    if (m_nVstParameters == 0)
        platform::showErrorBox(
            "m_nVstParameters not set. \n Please set m_nVstParameters = kNumControlsVST in "
            "Editor\n or call 20 ;)",
            "Warning!");
}

int32_t CEditorBasis::parameterOfControl(int32_t index) const
{
    const ControlRecord* r = getControlRecord(index);
    // Parameters the host does not see give -1, and no edit is announced for them.
    if (!r || r->parameter < 0 || r->parameter >= m_nVstParameters)
        return -1;
    return r->parameter;
}

void CEditorBasis::beginParameterEdit(int32_t index)
{
    int32_t p = parameterOfControl(index);
    if (p >= 0 && effect)
        effect->beginEdit(p);
}

void CEditorBasis::endParameterEdit(int32_t index)
{
    int32_t p = parameterOfControl(index);
    if (p >= 0 && effect)
        effect->endEdit(p);
}

void CEditorBasis::controlBeginEdit(CControl* control)
{
    // A null control gives tag -1, for which getControl() returns null as well, so the comparison
    // below holds. parameterOfControl() then finds no record and nothing is sent.
    int32_t tag = control ? control->getTag() : -1;
    if (getControl(tag) == control)
        beginParameterEdit(tag);
}

void CEditorBasis::controlEndEdit(CControl* control)
{
    int32_t tag = control ? control->getTag() : -1;
    if (getControl(tag) == control)
        endParameterEdit(tag);
}

// ---- idle, keys, texts ----

void CEditorBasis::idle()
{
    m_windowThread.store(std::this_thread::get_id());
    if (m_bCloseScaleMenu)
    {
        m_bCloseScaleMenu = false;
        if (frame && m_pScaleMenu)
            frame->setModalView(nullptr);
        m_pScaleMenu = nullptr;
        const float picked = m_fPickedScale;
        m_fPickedScale = 0.0f;
        if (picked > 0.0f)
            chooseScale(picked);
    }
    if (m_bReloadRequested)
    {
        // Cleared before loading, so an exception from a resource that is not found does not
        // repeat the attempt at each idle().
        m_bReloadRequested = false;
        setControlsLive(false);
        m_bitmaps.clear();
        loadDescription(m_nMainResource, 0xff & ~kPartReplaceValues);
        // A text that did not parse left the old controls in place: they stay live.
        if (frame && m_nControls > 0)
            setControlsLive(true);
    }
    applyPendingValues();
    if (m_bControlsLive && m_pParameters)
    {
        for (int32_t i = 0; i < m_nControlRecords; ++i)
        {
            const ControlRecord& r = m_pRecords[i];
            int32_t p = r.parameter;
            // Meters are polled here instead of waiting for setParameter(). Reading with
            // "AndClear" resets the change mark, so an unchanged meter is left alone next time.
            if (!r.isMeter || !m_ppControls[i] || p < 0 || !m_pParameters->isChanged(p))
                continue;
            if (!r.isNormalised && m_pParameters->getStyle(p) != 0)
                m_ppControls[i]->setValue(m_pParameters->getValueAndClear(p));
            else
                m_ppControls[i]->setValue(m_pParameters->getNormalizedAndClear(p));
        }
    }
    AEffGUIEditor::idle();
}

bool CEditorBasis::onKeyDown(VstKeyCode& keyCode)
{
    return m_pKeyHook ? m_pKeyHook(m_pKeyHookUser, keyCode) : false;
}

void CEditorBasis::formatValue(float value, char* text, int32_t)
{
    // The buffer must hold kTextSize bytes; longer texts are cut off.
    if (text)
        std::snprintf(text, kTextSize, "%.1f", static_cast<double>(value));
}

void CEditorBasis::convertEditText(const char* input, char* output, int32_t)
{
    standardLib::copyText(output, kTextSize, input);
}

namespace
{

CEditorBasis* editorOf(CControl* control)
{
    CFrame* f = control ? control->getFrame() : nullptr;
    return f ? dynamic_cast<CEditorBasis*>(f->getEditor()) : nullptr;
}

} // namespace

void CEditorBasis::displayConvert(float value, char* text, void* userData)
{
    // The control passes itself as user data, and the editor is found through its frame. A control
    // that is not yet in a frame has no editor, so its text gets the plain format.
    auto* control = static_cast<CControl*>(userData);
    if (CEditorBasis* editor = editorOf(control))
        editor->formatValue(value, text, control->getTag());
    else if (text)
        std::snprintf(text, kTextSize, "%.1f", static_cast<double>(value));
}

void CEditorBasis::editConvert(char* input, char* output, void* userData)
{
    auto* control = static_cast<CControl*>(userData);
    if (CEditorBasis* editor = editorOf(control))
        editor->convertEditText(input, output, control->getTag());
    else
        standardLib::copyText(output, kTextSize, input);
}

CColor CEditorBasis::readColor(const char* text, const CColor& fallback)
{
    if (!text || !*text)
        return fallback;
    // Numbers the text lacks keep the fallback: "10,20" sets red and green only. Each number is
    // cut to its low 8 bits, so 300 becomes 44.
    int c[4] = {fallback.red, fallback.green, fallback.blue, fallback.alpha};
    std::sscanf(text, "%d,%d,%d,%d", &c[0], &c[1], &c[2], &c[3]);
    return MakeCColor(static_cast<uint8_t>(c[0] & 0xff), static_cast<uint8_t>(c[1] & 0xff),
                      static_cast<uint8_t>(c[2] & 0xff), static_cast<uint8_t>(c[3] & 0xff));
}
