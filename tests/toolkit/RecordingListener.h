// A control listener that records every call a control makes, in order: "begin",
// "change", "end", with the value the control gave at each change (through
// getValue, as the editor reads it). Shared by the toolkit and control tests.
#pragma once

#include <string>
#include <vector>

#include "toolkit/Control.h"

class RecordingListener : public CControlListener
{
  public:
    void valueChanged(CControl* control) override
    {
        events.push_back("change");
        values.push_back(control->getValue());
    }
    void controlBeginEdit(CControl*) override { events.push_back("begin"); }
    void controlEndEdit(CControl*) override { events.push_back("end"); }

    int count(const std::string& what) const
    {
        int n = 0;
        for (const std::string& e : events)
            n += e == what;
        return n;
    }
    void clear()
    {
        events.clear();
        values.clear();
    }

    std::vector<std::string> events;
    std::vector<float> values;
};
