// The tests' build of the module: the shipped module's objects, plus the private
// 'ZvxH' calls (editor/HeadlessAccess.h) that open the editor in a memory frame,
// read it and drive it. Never part of Zarvex.so or Zarvex.dll.
#include "editor/CEditorBasis.h"
#include "editor/HeadlessAccess.h"
#include "plugin/PlugInFactory.h"

namespace
{

class TestHookPlugIn : public ZarvexPlugIn
{
  public:
    using ZarvexPlugIn::ZarvexPlugIn;

    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override
    {
        if (index != kHeadlessCallIndex)
            return ZarvexPlugIn::vendorSpecific(index, value, ptr, opt);
        auto* zarvexEditor = dynamic_cast<CEditorBasis*>(editor);
        return zarvexEditor ? headlessCall(*zarvexEditor, value, ptr) : 0;
    }
};

} // namespace

ZarvexPlugIn* createPlugIn(audioMasterCallback host)
{
    return new TestHookPlugIn(host);
}
