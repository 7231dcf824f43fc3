// CEditorBasis: the editor framework. Everything in the window comes from the GUI
// description in the plug-in's resources: the bitmaps, the controls with their
// places, colours, tool tips and parameter bindings, and the parameter descriptors
// it installs into the plug-in's table. It keeps controls and parameters in step
// in both directions.
//
// Threads: setParameter may come from any host thread. On the window thread (the
// one that opens and idles the editor) it moves the controls at once; on any other
// it only leaves the value, and the window thread moves the controls in idle and
// before it draws. Everything else runs on the window thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <thread>

#include "editor/BitmapSet.h"
#include "toolkit/vstgui.h"
#include "vstbinding/AEffGUIEditor.h"

class CAboutBox;
class COpcodesBasis;
class XmlParser;
struct ControlRecord;

// Which description resources the editor reads; copied by the editor.
struct ResourceDescriptor
{
    int32_t first = -1;
    int32_t main = -1;
    int32_t last = -1;
    std::string fileName; // kept, not read
};

// Part flags of loadDescription.
enum DescriptionPart : int32_t
{
    kPartBitmaps = 1,
    kPartControls = 2,
    kPartParameters = 4,
    kPartReplaceValues = 8, // with kPartParameters: installed entries take the description's values
};

class CEditorBasis : public AEffGUIEditor, public CControlListener
{
  public:
    static constexpr int32_t kMaxContainers = 64;

    // descriptor: null for an editor without description.
    CEditorBasis(AudioEffect* effect, COpcodesBasis* parameters, const ResourceDescriptor* descriptor);
    ~CEditorBasis() override;
    CEditorBasis(const CEditorBasis&) = delete;
    CEditorBasis& operator=(const CEditorBasis&) = delete;

    // AEffEditor
    // Reloads bitmaps and controls, opens the frame in parent and builds the views.
    // Raises description::DescriptionError("Resource Not Found") when the
    // description resource is missing.
    bool open(void* parent) override;
    // Deletes the frame and the controls; the records stay.
    void close() override;
    // A requested reload, the meter poll, then redrawing of dirty views.
    void idle() override;
    // Hands the key to the plug-in's key hook; answers its result.
    bool onKeyDown(VstKeyCode& keyCode) override;
    // index, normalised value (raw for editor-only entries): moves every bound control.
    // Any thread; takes no lock and never waits for the window thread.
    void setParameter(int32_t index, float value) override;
    // VSTGUIEditorInterface: the values other threads left reach the controls.
    void prepareDraw() override { applyPendingValues(); }
    // VSTGUIEditorInterface: a right click on the panel's background opens the
    // menu of sizes.
    bool onBackgroundMouseDown(const CPoint& where, int32_t buttons) override;

    // The editor's sizes: scale factors 1, 1.25, 1.5, 1.75 and 2 of the
    // description's places (which stay in 100 % units).
    static constexpr int32_t kScaleCount = 5;
    static float scaleAt(int32_t i);
    // The largest supported scale not above factor (1 for anything below 1).
    static float supportedScale(double factor);
    float getScale() const { return m_fScale; }
    // Sets the scale (rounded down to a supported one). While open, the editor asks
    // the host for the new window size first (audioMasterSizeWindow) and keeps its
    // size when hostMustAgree and the host refuses; then it rebuilds its views.
    bool setScale(float factor, bool hostMustAgree);
    // A host's display scale ('PreS' 'AeCs'); kept for later openings.
    bool setContentScaleFactor(float factor) override;
    // The user's choice from the menu, for every editor of the process from now on.
    void chooseScale(float factor);
    // The menu was clicked: factor is the size picked, 0 for none. The menu closes
    // and the size changes in the next idle, after the frame has let go of the menu.
    void scaleMenuClicked(float factor);
    // The rectangle the host sees (effEditGetRect), at the scale the editor opens at.
    bool getRect(ERect** ppRect) override;

    // First load, right after construction: installs the parameter descriptors and
    // learns the window size; the bitmaps are released again until open.
    // Raises description::DescriptionError("Resource Not Found") when missing.
    virtual void initDescription();
    virtual void setParameterData(int32_t index, const void* data, int32_t size, int32_t offset) override;
    // Takes a copy of count records (count below 0 counts as 0).
    virtual void setControlRecords(const ControlRecord* records, int32_t count);
    // Takes a built control out of its frame or container without deleting it.
    virtual void hideControl(int32_t index);
    // Puts it back and marks it dirty.
    virtual void showControl(int32_t index);
    virtual void sampleRateChanged(double sampleRate);
    // Reads description resource id with the part flags (DescriptionPart). A text
    // that does not parse shows "Error 21" and applies nothing. Raises
    // description::DescriptionError("Resource Not Found") when it is missing.
    virtual void loadDescription(int32_t id, int32_t parts);
    // Value to text for display and number controls (text has kTextSize bytes).
    virtual void formatValue(float value, char* text, int32_t tag);
    // Typed text to shown text for plain text controls (both kTextSize bytes).
    virtual void convertEditText(const char* input, char* output, int32_t tag);
    // The bound parameter of a control for host-visible parameters, else -1.
    virtual int32_t parameterOfControl(int32_t index) const;
    // An edit gesture on control index: the host's audioMasterBeginEdit/EndEdit for
    // its parameter, nothing for a control without host parameter.
    virtual void beginParameterEdit(int32_t index);
    virtual void endParameterEdit(int32_t index);
    // Code-placed controls, for editors that place controls by code: the editor is
    // their listener, and with addToFrame they go into the open frame. The overloads
    // with a position take their bitmaps by resource identifier from the loaded
    // bitmaps (-1 for none) and their size from the first bitmap.
    // A bitmap button that is 1 while held (two images, one above the other).
    virtual CKickButton* createKickButton(const CRect& size, int32_t tag, CBitmap* bitmap, bool addToFrame);
    // A bitmap button that toggles between 0 and 1.
    virtual COnOffButton* createOnOffButton(const CRect& size, int32_t tag, CBitmap* bitmap, bool addToFrame);
    // A knob drawing its handle over background (offset: source offset into it).
    virtual CKnob* createKnob(const CRect& size, int32_t tag, CBitmap* background, CBitmap* handle,
                              const CPoint& offset, bool addToFrame);
    virtual CKnob* createKnob(const CPoint& position, int32_t tag, int32_t backgroundId, int32_t handleId,
                              bool addToFrame);
    // A filmstrip knob of frames background.height / height.
    virtual CAnimKnob* createAnimKnob(const CRect& size, int32_t tag, CBitmap* filmstrip, bool addToFrame);
    // Sliders whose handle travels the whole rectangle; style: kBottom or kTop,
    // kLeft or kRight, the end of value 0.
    virtual CVerticalSlider* createVerticalSlider(const CRect& size, int32_t tag, CBitmap* handle,
                                                  CBitmap* background, const CPoint& offset, int32_t style,
                                                  bool addToFrame);
    virtual CHorizontalSlider* createHorizontalSlider(const CRect& size, int32_t tag, CBitmap* handle,
                                                      CBitmap* background, const CPoint& offset,
                                                      int32_t style, bool addToFrame);
    // A text display of the value through formatValue, in the editor's text look.
    virtual CParamDisplay* createParamDisplay(const CRect& size, int32_t tag, CBitmap* background,
                                              int32_t style, bool addToFrame);
    virtual CParamDisplay* createParamDisplay(const CPoint& position, int32_t tag, int32_t backgroundId,
                                              bool addToFrame);
    // A text field whose typed text goes through convertEditText.
    virtual CTextEdit* createTextEdit(const CRect& size, int32_t tag, CBitmap* background, int32_t style,
                                      bool addToFrame);
    // A click area that shows bitmap over the whole window; tag -1, so it never
    // changes a parameter. Remembered as the editor's about box.
    virtual CAboutBox* createAboutBox(const CRect& size, CBitmap* bitmap, bool addToFrame);
    virtual CAboutBox* createAboutBox(const CPoint& position, int32_t bitmapId, bool addToFrame);
    // Builds every record's control into the frame (or its container).
    virtual void buildViews();
    // One record's control (the control factory). False for "User" and unknown
    // types, and for containers, which are no control.
    virtual bool createControl(int32_t x, int32_t y, int32_t width, int32_t height, int32_t index,
                               int32_t parameter, CBitmap* background, CBitmap* handle);
    // Index offset for multi-track parameters; refreshes those controls.
    virtual void setTrackOffset(int32_t offset);
    // Turns the enciphered description bytes into its plain text.
    virtual void decipherDescription(std::istream& in, std::ostream& out);

    // CControlListener
    void valueChanged(CControl* control) override;
    int32_t controlModifierClicked(CControl*, int32_t) override { return 0; }
    // Every gesture of a control built here reaches the host through these, named
    // by the control's parameter (beginParameterEdit).
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;

    // VSTGUIEditorInterface: the frame passes gestures on with the control's tag,
    // which here is a record index, not a parameter; controlBeginEdit already told
    // the host, so nothing more goes out.
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}

    // The plug-in's key hook (the editor is below the plug-in layer).
    using KeyHook = bool (*)(void* user, VstKeyCode& key);
    void setKeyHook(KeyHook hook, void* user)
    {
        m_pKeyHook = hook;
        m_pKeyHookUser = user;
    }

    // Read access for tests and hosts of ours.
    int32_t getControlCount() const { return m_nControls; }
    int32_t getControlRecordCount() const { return m_nControlRecords; }
    CControl* getControl(int32_t index) const;
    const ControlRecord* getControlRecord(int32_t index) const;
    CViewContainer* getContainer(int32_t slot) const;
    int32_t getBackgroundId() const { return m_nBackgroundId; }
    bool areControlsLive() const { return m_bControlsLive; }
    void requestReload() { m_bReloadRequested = true; }
    const BitmapSet& getBitmaps() const { return m_bitmaps; }

    // The conversion callbacks the text controls call (user data: the control).
    static void displayConvert(float value, char* text, void* control);
    static void editConvert(char* input, char* output, void* control);

  protected:
    // Builds a colour from "r,g,b,a" (missing numbers keep fallback's); empty: fallback.
    static CColor readColor(const char* text, const CColor& fallback);
    // The record's tool tip as UTF-8 into out (512 bytes).
    void toolTipUtf8(const ControlRecord& record, char* out) const;
    // The parameter bound to record i, plus the track offset for multi-track ones.
    int32_t effectiveParameter(int32_t i) const;
    // Sets the window rectangle from the background bitmap at the current scale.
    void setRectFromBackground();
    // The scale an opening in parent takes: the user's choice, else the host's,
    // else the display's DPI.
    float openingScale(void* parent) const;
    // A description length at the current scale (-1, "from the bitmap", stays).
    int32_t scaled(int32_t length) const;
    // Loads the bitmaps the parsed description names, in the current scale's drawings.
    void loadBitmaps();
    // Removes and forgets every view of the frame, the containers included.
    void clearFrame();
    void setControlsLive(bool live) { m_bControlsLive = live; }
    // Window thread: moves every control bound to index to value.
    void applyValue(int32_t index, float value);
    // Window thread: applies the values setParameter left on other threads.
    void applyPendingValues();

    XmlParser* m_pParser = nullptr;
    BitmapSet m_bitmaps;
    COpcodesBasis* m_pParameters = nullptr;
    CControl* m_pAboutBox = nullptr;
    int32_t m_nVstParameters = 0;
    int32_t m_nControls = 0;
    int32_t m_nControlRecords = 0;
    int32_t m_nTrackOffset = 0;
    bool m_bControlsLive = false;
    ControlRecord* m_pRecords = nullptr;
    CControl** m_ppControls = nullptr;
    CViewContainer* m_pContainers[kMaxContainers] = {};
    CColor m_fontColor = MakeCColor(255, 255, 255, 255);
    CColor m_backColor = MakeCColor(0, 0, 0, 255);
    int32_t m_nBackgroundId = -1;
    bool m_bKeepDescription = false;
    bool m_bPeakHoldMeters = false;
    bool m_bReloadRequested = false;
    bool m_bTransparent = true;
    bool m_bBitmapAlpha = true;
    bool m_bDescriptionLoaded = false;
    bool m_bHasResource = false;
    int32_t m_nFirstResource = -1;
    int32_t m_nMainResource = -1;
    int32_t m_nLastResource = -1;
    std::string m_resourceName;
    void* m_hParentWindow = nullptr;
    // Caption of the "Error 21" box: the plug-in's internal name ("Assertion" when empty).
    std::string m_internalName;
    // Width and height of the background at the last load with bitmaps.
    int32_t m_nWindowWidth = 0;
    int32_t m_nWindowHeight = 0;
    // The same at 100 %.
    int32_t m_nBaseWidth = 0;
    int32_t m_nBaseHeight = 0;
    float m_fScale = 1.0f;
    // The host's display scale, 0 until it sends one.
    float m_fHostScale = 0.0f;
    // The menu of sizes while it is open (owned by the frame as its modal view).
    CView* m_pScaleMenu = nullptr;
    // A size picked from the menu, applied in idle (the menu goes with the old views).
    float m_fPickedScale = 0.0f;
    bool m_bCloseScaleMenu = false;

  private:
    // One record's build by the control factory, with one creator per type.
    struct ControlBuild;
    // Puts a code-placed control into the open frame when asked to.
    template <typename T> T* place(T* control, bool addToFrame);
    // The size of a code-placed control at position: its bitmap's.
    CRect sizeAt(const CPoint& position, CBitmap* bitmap) const;
    // The editor's default colours and small font on a text control.
    void applyTextLook(CParamDisplay* display) const;

    KeyHook m_pKeyHook = nullptr;
    void* m_pKeyHookUser = nullptr;

    // One value per parameter-table entry, left by setParameter on a thread other than
    // the window thread; the latest one wins.
    struct PendingValue
    {
        std::atomic<float> value{0.0f};
        std::atomic<bool> pending{false};
    };
    PendingValue* m_pPending = nullptr;
    int32_t m_nPending = 0;
    std::atomic<bool> m_bAnyPending{false};
    // The thread that last opened or idled the editor.
    std::atomic<std::thread::id> m_windowThread;
};
