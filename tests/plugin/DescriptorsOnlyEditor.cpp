// The shell's tests link no editor: this stand-in for the editor's creator
// (plugin/EditorCreator.h) installs the descriptors of the module's GUI
// description as the editor does when the plug-in is made, and shows nothing.
#include <cstddef>
#include <sstream>
#include <vector>

#include "description/DescriptionError.h"
#include "description/DescriptionResource.h"
#include "description/XmlParser.h"
#include "params/COpcodesBasis.h"
#include "plugin/EditorCreator.h"
#include "plugin/ZarvexPlugIn.h"

namespace
{

class DescriptorsOnlyEditor : public AEffEditor
{
  public:
    DescriptorsOnlyEditor(AudioEffect* effect, COpcodesBasis& table, int32_t descriptionId)
        : AEffEditor(effect)
        , m_table(table)
        , m_nDescriptionId(descriptionId)
    {
    }

    void loadDescription()
    {
        std::stringstream plain;
        description::readDescriptionText(m_nDescriptionId, plain);
        plain.seekg(0);
        XmlParser parser;
        parser.parse(plain);
        std::vector<OpcodeRecord> records(static_cast<size_t>(parser.getParameterCount()));
        const int count = parser.getParameters(records.data(), static_cast<int>(records.size()));
        m_table.installRecords(records.data(), count, false);
    }

  private:
    COpcodesBasis& m_table;
    int32_t m_nDescriptionId;
};

} // namespace

AEffEditor* createZarvexEditor(ZarvexPlugIn& plugin, COpcodesBasis& table, int32_t descriptionId)
{
    return new DescriptorsOnlyEditor(&plugin, table, descriptionId); // registers itself
}

bool loadZarvexEditorDescription(AEffEditor& editor, std::string& error)
{
    try
    {
        static_cast<DescriptorsOnlyEditor&>(editor).loadDescription();
        return true;
    }
    catch (const description::DescriptionError& failure)
    {
        error = failure.what();
        return false;
    }
}
