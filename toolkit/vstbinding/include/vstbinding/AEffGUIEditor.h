// The binding of a toolkit frame to the VST 2.4 editor interface: the editor's
// rectangle, idle redrawing, edit gestures to the effect, the knob mode.
// Window thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "toolkit/Frame.h"
#include "vst/AudioEffect.h"

class AEffGUIEditor : public AEffEditor, public VSTGUIEditorInterface
{
  public:
    // Registers with the effect (has-editor flag), takes the tick count, begins the
    // platform's GUI session (OLE on Windows).
    explicit AEffGUIEditor(AudioEffect* effect);
    // Ends the GUI session. A derived editor deletes its frame in close.
    ~AEffGUIEditor() override;

    // The editor's rectangle (top, left, bottom, right).
    bool getRect(ERect** ppRect) override;
    // Stores the system window; the derived editor creates the frame.
    bool open(void* ptr) override;
    // Redraws the frame's dirty views, unless called from inside doIdleStuff.
    void idle() override;
    // Sets the static knob mode all frames read.
    bool setKnobMode(int32_t val) override;
    // Redraws the whole frame now (rect: ignored, the frame redraws all).
    virtual void draw(ERect* rect);

    // VSTGUIEditorInterface
    // Redraw from inside a control: at most every 100 ms (waits 4 ms when a little
    // early, gives up when still more than 50 ms early); idles the frame, shows it,
    // then lets the host idle (masterIdle).
    void doIdleStuff() override;
    int32_t getKnobMode() const override { return knobMode.load(std::memory_order_relaxed); }
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;
    // The clip rectangle the host handed to the effect (private opcode 1025).
    bool getUpdateArea(CRect& area) override;

    // Milliseconds of the platform clock.
    uint32_t getTicks() const;

  protected:
    ERect rect{};
    uint32_t lLastTicks = 0; // next allowed doIdleStuff time
    bool inIdleStuff = false;
    // Shared by every editor of the process, which may be built on different threads.
    static std::atomic<int32_t> knobMode;
};
