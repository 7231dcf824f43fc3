// The flanger's editor: the window is all description; this class adds the number
// of host-visible parameters, the linear knob mode, the texts of the five number
// fields and the reset button.
#pragma once

#include <cstdint>

#include "editor/CEditorBasis.h"

class ZarvexEditor : public CEditorBasis
{
  public:
    // Tag of a record name the description lacks: matches no control.
    static constexpr int32_t kNoTag = -2;

    ZarvexEditor(AudioEffect* effect, COpcodesBasis* parameters, const ResourceDescriptor* descriptor);
    ~ZarvexEditor() override;

    // The base text, then by tag: rate "%.2f", depth "%.1f %", wet and feedback
    // "%.1f", delay "%.1f ms". value: the field's physical value.
    void formatValue(float value, char* text, int32_t tag) override;
    // Finds the six named records (any letter case), then builds the views.
    void buildViews() override;
    // The reset button sends the six defaults (order 1, 0, 2, 3, 4, 5) as automated
    // changes; every control then goes through the base.
    void valueChanged(CControl* control) override;

    int32_t getTagEditDelay() const { return m_nTagEditDelay; }
    int32_t getTagReset() const { return m_nTagReset; }

  protected:
    int32_t m_nTagEditDelay = kNoTag;
    int32_t m_nTagEditLfoRate = kNoTag;
    int32_t m_nTagEditLfoDepth = kNoTag;
    int32_t m_nTagEditWet = kNoTag;
    int32_t m_nTagEditFeedBack = kNoTag;
    int32_t m_nTagReset = kNoTag;
};
