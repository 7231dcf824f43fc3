// XmlParser: the GUI description reader. Reads the deciphered description text
// (XML without declaration or document type) with expat and keeps three lists:
// parameter records, declared bitmap resources and control records, plus the name
// of the window background.
//
// One reader serves every load of an editor: each parse continues one document
// inside a wrapper root element "start", so declarations accumulate across loads
// (a parameter declared again is overwritten in place, a resource declared again
// keeps its first record) while the control list is rebuilt by every load.
//
// Use from one thread at a time; it has no shared state.
//
//   XmlParser reader;
//   reader.parse(plainText);             // throws description::DescriptionError
//   std::vector<ControlRecord> controls(reader.getControlCount());
//   reader.getControls(controls.data(), int(controls.size()));
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include "description/ControlRecord.h"
#include "description/DescriptionError.h"
#include "description/expatpp.h"
#include "params/OpcodeRecord.h"

class XmlParser : public expatpp
{
  public:
    // Bytes read from the stream and fed to expat per pass.
    static constexpr int kPieceSize = 512;

    // Creates the parser and feeds the wrapper's opening tag "<start>".
    XmlParser();
    // Feeds "</start>" as the final piece (its result is not looked at).
    ~XmlParser() override;

    // Reads the text from the stream's read position in 512-byte pieces up to the
    // first zero byte or the end of the stream, whichever comes first; bytes after
    // a zero byte are never read. Empties the control list first and numbers
    // containers from 1 again. Malformed XML throws description::DescriptionError
    // with expat's message, " at line ", and the line number (lines count through
    // the whole document, across loads). After an error the reader stays failed:
    // every later parse throws the same text at once. What was read before the
    // error is kept.
    void parse(std::istream& in);

    // Resource id of the first resource named by the most recent template's
    // `background`; -1 when no background was named or no such resource exists.
    int32_t getBackgroundId() const;

    // Ids of the declared resources (bitmap, png, cursor, icon) in declaration
    // order. The copying getters copy at most count entries, answer how many they
    // copied, and copy nothing for a null array or a count below 1.
    int getResourceCount() const;
    int getResourceIds(int32_t* ids, int count) const;

    // Control records in list order; record i has index i. A control whose
    // resource names were not declared has -1 there; `container` counts from 1
    // per load and is not bounded here.
    int getControlCount() const;
    int getControls(ControlRecord* records, int count) const;

    // Parameter records, sorted by style (stable) and numbered by position at the
    // last `parameters` end tag; entries declared since then carry index -1. An
    // entry with nTracks n >= 2 is followed by copies named name1 .. name(n-1),
    // at most 1023 of them.
    int getParameterCount() const;
    int getParameters(OpcodeRecord* records, int count) const;

    void onElementStart(const char* name, const char** attributes) override;
    void onElementEnd(const char* name) override;

  private:
    void addParameter(const char** attributes);
    void addResource(const char** attributes);
    void addControl(const char* name, const char** attributes);
    void storeParameter(const OpcodeRecord& record);
    int32_t resourceId(const char* name) const;
    void feedPiece(const char* data, int length, bool isLastOfRun);
    // The reader's one warning, for a control bound to a parameter that does not
    // exist, goes to standard error: standard output belongs to the host (a
    // command-line host may be writing audio there).
    void warn(const std::string& text) const;

    std::string m_background;
    std::vector<std::string> m_elementStack;
    std::vector<ControlRecord> m_controls;
    std::vector<OpcodeRecord> m_parameters;
    std::vector<ResourceRecord> m_resources;
    OpcodeRecord m_defaultParameter;
    int32_t m_depth = 0;
    int32_t m_currentContainer = -1;
    int32_t m_containerCount = 0;

    // Name lookups, so that a long description reads in linear time. Keys are
    // names as their fields hold them; names are unique within each list.
    std::unordered_map<std::string, size_t> m_parameterByName; // position in m_parameters
    std::unordered_map<std::string, size_t> m_resourceByName;  // position in m_resources
    std::unordered_map<std::string, size_t> m_controlByName;   // position in m_controls
    std::unordered_map<std::string, int32_t> m_groupSize;      // controls in m_controls per group
};

// Replaces the tool-tip escape pairs in place (backslash, slash, exclamation mark
// or percent sign followed by a letter, giving Windows-1252 accented letters and
// "\n" a line break); unknown pairs and a lone last character stay.
void replaceToolTipEscapes(char* text);
