/*
 * Adapts the general editor to one plug-in: it finds the tags of a few named controls, formats
 * their values with units and turns the reset control into host automation. The tags are looked up
 * in the control records each time the views are built, and the formatting and change handlers
 * then compare against them. All three overrides also run the base version, which handles the
 * remaining controls.
 */
#include "editor/ZarvexEditor.h"

#include <cstdio>

#include "description/ControlRecord.h"
#include "params/COpcodesBasis.h"
#include "standardLib/Text.h"

namespace
{

// Parameter entries of the plug-in, and the order the reset sends their defaults.
constexpr int32_t kResetOrder[] = {1, 0, 2, 3, 4, 5};
constexpr int32_t kHostParameters = 6;

} // namespace

ZarvexEditor::ZarvexEditor(AudioEffect* effect_, COpcodesBasis* parameters,
                           const ResourceDescriptor* descriptor)
    : CEditorBasis(effect_, parameters, descriptor)
{
    setKnobMode(kLinearMode);
    m_bKeepDescription = false;
    m_nVstParameters = kHostParameters;
    m_internalName = "Zarvex66";
    // The common controls the native buttons need are set up by the Windows frame.
}

ZarvexEditor::~ZarvexEditor() = default;

void ZarvexEditor::formatValue(float value, char* text, int32_t tag)
{
    // The base version writes its text first and stays in effect for tags not matched below. A
    // delay of 12.34 then reads "12.3 ms".
    CEditorBasis::formatValue(value, text, tag);
    if (!text)
        return;
    const double v = value;
    if (tag == m_nTagEditLfoRate)
        std::snprintf(text, kTextSize, "%.2f", v);
    else if (tag == m_nTagEditLfoDepth)
        std::snprintf(text, kTextSize, "%.1f %%", v);
    else if (tag == m_nTagEditWet || tag == m_nTagEditFeedBack)
        std::snprintf(text, kTextSize, "%.1f", v);
    else if (tag == m_nTagEditDelay)
        std::snprintf(text, kTextSize, "%.1f ms", v);
}

void ZarvexEditor::buildViews()
{
    struct Lookup
    {
        const char* name;
        int32_t* tag;
    };
    const Lookup lookups[] = {
        {"EditDelay", &m_nTagEditDelay},       {"EditLfoRate", &m_nTagEditLfoRate},
        {"EditLfoDepth", &m_nTagEditLfoDepth}, {"EditWet", &m_nTagEditWet},
        {"EditFeedBack", &m_nTagEditFeedBack}, {"Reset", &m_nTagReset},
    };
    // Each tag is reset before its search, so a name missing from the records leaves kNoTag and
    // not a value from an earlier build. Among duplicate names the first record wins.
    for (const Lookup& lookup : lookups)
    {
        *lookup.tag = kNoTag;
        for (int32_t i = 0; i < m_nControlRecords; ++i)
            if (standardLib::equalsIgnoringCase(m_pRecords[i].name, lookup.name))
            {
                *lookup.tag = m_pRecords[i].index;
                break;
            }
    }
    // Runs after the lookup so that formatting or change calls made while the views are built
    // already see the right tags.
    CEditorBasis::buildViews();
}

void ZarvexEditor::valueChanged(CControl* control)
{
    if (control && effect && m_pParameters && control->getTag() == m_nTagReset)
    {
        for (int32_t index : kResetOrder)
        {
            const OpcodeRecord* d = m_pParameters->descriptor(index);
            // An entry missing from the table is skipped and the others are still sent.
            if (!d)
                continue;
            // One gesture per parameter, so that touch automation writes each one.
            effect->beginEdit(index);
            // Defaults are held in physical units while the host takes 0..1: with a range of 0 to
            // 100, a default of 25 is sent as 0.25.
            effect->setParameterAutomated(index, m_pParameters->toNormalized(index, d->defaultValue));
            effect->endEdit(index);
        }
    }
    // Reached after a reset too, so the base class sees the change of every control.
    CEditorBasis::valueChanged(control);
}
