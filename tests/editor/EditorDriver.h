// Drives the test build's editor through the module as a host would: the 'ZvxH'
// calls open it in a memory frame, read its controls and pixels and inject the
// mouse (HeadlessAccess.h).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HostSupport.h"
#include "editor/HeadlessAccess.h"

namespace editor_driver
{

constexpr int32_t kLeft = 1;
constexpr int32_t kRight = 4;

// The host's display-scale call: effVendorSpecific 'PreS' 'AeCs', opt the factor.
inline intptr_t sendScale(hostlib::PluginHost& host, float factor)
{
    return host.dispatch(effVendorSpecific, fourCharCode('P', 'r', 'e', 'S'),
                         fourCharCode('A', 'e', 'C', 's'), nullptr, factor);
}

inline intptr_t vendor(hostlib::PluginHost& host, int32_t command, void* ptr = nullptr)
{
    return host.dispatch(effVendorSpecific, kHeadlessCallIndex, command, ptr);
}

// Width and height effEditGetRect answers; 0 x 0 when it answers nothing.
inline std::pair<int, int> editorRect(hostlib::PluginHost& host)
{
    ERect* rect = nullptr;
    if (host.dispatch(effEditGetRect, 0, 0, &rect) != 1 || !rect)
        return {0, 0};
    return {rect->right - rect->left, rect->bottom - rect->top};
}

inline HeadlessControl control(hostlib::PluginHost& host, const char* name)
{
    HeadlessControlCount count{};
    vendor(host, kHeadlessControlCount, &count);
    for (int32_t i = 0; i < count.records; ++i)
    {
        HeadlessControl c{};
        c.index = i;
        if (vendor(host, kHeadlessControlInfo, &c) == 1 && std::strcmp(c.name, name) == 0)
            return c;
    }
    ADD_FAILURE() << "no control " << name;
    return HeadlessControl{};
}

inline void mouse(hostlib::PluginHost& host, int32_t kind, int32_t x, int32_t y, int32_t buttons)
{
    HeadlessMouse m{kind, x, y, buttons, 0.0f};
    ASSERT_EQ(vendor(host, kHeadlessMouse, &m), 1);
}

// A press and release at x, y, then the host's idle.
inline void click(hostlib::PluginHost& host, int32_t x, int32_t y, int32_t button = kLeft)
{
    mouse(host, kHeadlessMouseDown, x, y, button);
    mouse(host, kHeadlessMouseUp, x, y, 0);
    host.dispatch(effEditIdle);
}

struct Pixels
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> data;
};

inline Pixels pixels(hostlib::PluginHost& host)
{
    HeadlessPixels p{};
    Pixels out;
    if (vendor(host, kHeadlessGetPixels, &p) != 1)
        return out;
    out.width = p.width;
    out.height = p.height;
    out.data.assign(p.pixels, p.pixels + p.width * p.height);
    return out;
}

} // namespace editor_driver
