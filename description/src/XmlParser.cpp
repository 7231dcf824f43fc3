/*
 * Turns expat's element events into lists of parameters, resources and controls. parse feeds the
 * stream in pieces; onElementStart picks the add method from the element's name and its parent's,
 * and onElementEnd sorts and numbers the parameters. Controls refer to resources and parameters by
 * name and are resolved as they are read, so those declarations must come earlier in the text or
 * in an earlier load. The name maps hold positions in the vectors, so a change to a vector's order
 * must be matched in its map.
 */
#include "description/XmlParser.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <istream>
#include <system_error>

#include "description/DescriptionError.h"
#include "standardLib/Text.h"

namespace
{

using standardLib::copyText;

// Track copies made for one parameter entry at most; a hostile track count must
// not fill memory with copies.
constexpr int32_t kMaxTracks = 1024;

// An XML document may have just one root element. This wrapper stays open between loads, so the
// top-level elements of several texts can follow one another.
constexpr const char kRootOpen[] = "<start>";
constexpr const char kRootClose[] = "</start>";

bool equals(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// A value as a field of N bytes holds it: cut to N - 1 bytes, so that a long
// name still finds its own record.
template <size_t N> std::string fieldKey(const char* value)
{
    // With N = 64, a name of 70 characters is looked up by its first 63, which is what the
    // record's field holds.
    return std::string(value, std::min(std::strlen(value), N - 1));
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Base-10 integer after optional white space and sign, saturated to 32 bits.
// False when no digit follows; end is set past the number otherwise.
bool scanInt(const char* p, int32_t& out, const char*& end)
{
    while (isSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!isDigit(*p))
        return false;
    int64_t v = 0;
    // Once v exceeds 32 bits it stops growing, so it cannot overflow 64 bits, yet the remaining
    // digits are still skipped and end lands behind them. "99999999999" stops at 9999999999 and is
    // clamped to 2147483647.
    for (; isDigit(*p); ++p)
        if (v <= INT64_C(0xFFFFFFFF))
            v = v * 10 + (*p - '0');
    v = negative ? -v : v;
    out = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    end = p;
    return true;
}

int32_t readInt(const char* text)
{
    int32_t v = 0;
    const char* end = nullptr;
    // Trailing text is ignored, so "12px" reads as 12; text without a leading number reads as 0.
    return scanInt(text, v, end) ? v : 0;
}

// Decimal number with "." as the decimal point whatever the locale: optional
// sign, digits, fraction, exponent. No number, or one a float cannot hold, is 0.
float readFloat(const char* text)
{
    const char* p = text;
    while (isSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // The sign is taken off first because from_chars rejects a leading plus. Checking for digits
    // by hand also keeps out words such as "inf" and "nan", which from_chars would accept.
    const char* start = p;
    bool digits = false;
    for (; isDigit(*p); ++p)
        digits = true;
    if (*p == '.')
        for (++p; isDigit(*p); ++p)
            digits = true;
    if (!digits)
        return 0.0f;
    if (*p == 'e' || *p == 'E')
    {
        // The exponent counts only when a digit follows, so "2e" and "2e+" both read as 2.
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (isDigit(*q))
        {
            while (isDigit(*q))
                ++q;
            p = q;
        }
    }
    double v = 0.0;
    const auto result = std::from_chars(start, p, v, std::chars_format::general);
    // The value has no sign yet, so one upper bound is enough. 1e39 fits a double but not a float
    // and therefore gives 0.
    if (result.ec != std::errc() || v > static_cast<double>(FLT_MAX))
        return 0.0f;
    return negative ? -static_cast<float>(v) : static_cast<float>(v);
}

// "%d,%d,%d,%d" into x, y, width, height; numbers that are not there stay -1.
void readSize(const char* text, ControlRecord& r)
{
    // Stops at the first gap: "10,20" sets x and y and leaves width and height at -1, while
    // "10,,5" sets x alone.
    int32_t* fields[4] = {&r.x, &r.y, &r.width, &r.height};
    const char* p = text;
    for (int k = 0; k < 4; ++k)
    {
        if (k > 0)
        {
            if (*p != ',')
                break;
            ++p;
        }
        int32_t v = 0;
        // p is both the start and the end argument; scanInt works on its own copy and moves p only
        // on success.
        if (!scanInt(p, v, p))
            break;
        *fields[k] = v;
    }
}

// The numeric order of these constants decides the order of the parameter list, since onElementEnd
// sorts by style.
int32_t readStyle(const char* text)
{
    if (equals(text, "automatable"))
        return kStyleAutomatable;
    if (equals(text, "controlable"))
        return kStyleControlable;
    if (equals(text, "external"))
        return kStyleExternal;
    return kStyleOther;
}

struct EscapePair
{
    char first;
    char second;
    // Unsigned, so that 0xE8 comes out of escapeByte as 232 and cannot be confused with the -1 for
    // no match.
    unsigned char byte; // Windows-1252
};

// Tool-tip escape pairs: line break and the accented letters of French and German.
constexpr EscapePair kEscapes[] = {
    {'\\', 'n', 0x0A}, {'\\', 'e', 0xE8}, {'\\', 'E', 0xC8}, {'\\', 'a', 0xE0}, {'\\', 'A', 0xC0},
    {'\\', 'u', 0xF9}, {'\\', 'U', 0xD9}, {'/', 'e', 0xE9},  {'/', 'E', 0xC9},  {'/', 'a', 0xE1},
    {'/', 'A', 0xC1},  {'/', 'u', 0xFB},  {'/', 'U', 0xDB},  {'/', 'o', 0xF4},  {'/', 'O', 0xD4},
    {'/', 'c', 0xE7},  {'/', 'C', 0xC7},  {'!', 'e', 0xEA},  {'!', 'E', 0xCA},  {'%', 'e', 0xEB},
    {'%', 'E', 0xCB},  {'%', 'i', 0xEF},  {'%', 'I', 0xCF},  {'%', 'a', 0xE4},  {'%', 'A', 0xC4},
    {'%', 'o', 0xF6},  {'%', 'O', 0xD6},  {'%', 'u', 0xFC},  {'%', 'U', 0xDC},
};

// The byte of one escape pair, -1 when the two characters are no pair.
int escapeByte(char first, char second)
{
    for (const EscapePair& e : kEscapes)
        if (e.first == first && e.second == second)
            return e.byte;
    return -1;
}

// Up to one piece, cut at the first zero byte.
int readPiece(std::istream& in, char* piece)
{
    in.read(piece, XmlParser::kPieceSize);
    // A short read still reports its count here. A result below kPieceSize tells parse that the
    // text ends with this piece, whether by a zero byte or by the end of the stream.
    const int n = static_cast<int>(in.gcount());
    if (const void* zero = std::memchr(piece, 0, static_cast<size_t>(n)))
        return static_cast<int>(static_cast<const char*>(zero) - piece);
    return n;
}

} // namespace

void replaceToolTipEscapes(char* text)
{
    if (!text)
        return;
    size_t length = std::strlen(text);
    // The replacement byte is not looked at again, as i moves past it. In "a/eb" the pair at i = 1
    // becomes one byte, then "b" and the NUL move down by one and length drops from 4 to 3.
    for (size_t i = 0; i + 1 < length; ++i)
    {
        const int byte = escapeByte(text[i], text[i + 1]);
        if (byte < 0)
            continue;
        text[i] = static_cast<char>(byte);
        // Drop the second character; the terminator moves along.
        std::memmove(text + i + 1, text + i + 2, length - i - 1);
        --length;
    }
}

XmlParser::XmlParser()
{
    feed(kRootOpen, static_cast<int>(sizeof kRootOpen - 1), false);
}

XmlParser::~XmlParser()
{
    // Has to run here and not in the base destructor: the end-tag event calls onElementEnd, which
    // reaches this class and its lists only while they still exist.
    feed(kRootClose, static_cast<int>(sizeof kRootClose - 1), true);
}

void XmlParser::warn(const std::string& text) const
{
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void XmlParser::feedPiece(const char* data, int length, bool isLastOfRun)
{
    if (!feed(data, length, false, isLastOfRun))
    {
        // An exception thrown in a handler also makes feed return false, so it is passed on first.
        // Past this call the failure is expat's own.
        rethrowHandlerError();
        throw description::DescriptionError(std::string(errorMessage()) + " at line " +
                                            std::to_string(errorLine()));
    }
}

void XmlParser::parse(std::istream& in)
{
    if (hasFailed())
        throw description::DescriptionError(std::string(errorMessage()) + " at line " +
                                            std::to_string(errorLine()));
    // The control list, its name map and the group counts describe the same records and must be
    // emptied together. Parameters, resources and the background name are kept for the next load.
    m_controls.clear();
    m_controlByName.clear();
    m_groupSize.clear();
    m_containerCount = 0;

    // One piece is read ahead so that the last non-empty piece of the text is
    // known when it is fed; the bytes read are those of reading piece by piece.
    char piece[kPieceSize];
    char next[kPieceSize];
    int n = readPiece(in, piece);
    for (;;)
    {
        // A piece that is not full has already met the end of the text, so nothing more may be
        // read from the stream. An empty text gives n = 0 and is fed once with length 0.
        bool last = n < kPieceSize;
        int nextLength = 0;
        if (!last)
        {
            nextLength = readPiece(in, next);
            // A text of exactly 1024 bytes fills two pieces; the third read gives 0, which marks
            // the second piece as the last.
            last = nextLength == 0;
        }
        feedPiece(piece, n, last);
        if (last)
            break;
        std::memcpy(piece, next, static_cast<size_t>(nextLength));
        n = nextLength;
    }
}

void XmlParser::onElementStart(const char* name, const char** attributes)
{
    // Pushed before the parent is looked up, so the parent is the second entry from the top. The
    // pointer stays valid because nothing below pushes again.
    m_elementStack.emplace_back(name);
    ++m_depth;
    const std::string* parent =
        m_elementStack.size() >= 2 ? &m_elementStack[m_elementStack.size() - 2] : nullptr;
    auto parentIs = [parent](const char* text) { return parent && *parent == text; };

    // Changes the template record that addParameter starts from, so it affects parameters declared
    // later and not those already stored.
    if (equals(name, "encoding"))
    {
        for (const char** a = attributes; a && a[0]; a += 2)
        {
            if (equals(a[0], "format") && equals(a[1], "UTF8"))
                m_defaultParameter.isUtf8 = true;
            else if (equals(a[0], "locale"))
                copyText(m_defaultParameter.encoding, a[1]);
        }
    }
    // Any child of "parameters" counts as a parameter whatever its element name, whereas children
    // of "resources" must have one of four names.
    if (parentIs("parameters"))
        addParameter(attributes);
    if (parentIs("resources") &&
        (equals(name, "bitmap") || equals(name, "png") || equals(name, "cursor") || equals(name, "icon")))
        addResource(attributes);
    if (equals(name, "template"))
    {
        for (const char** a = attributes; a && a[0]; a += 2)
            if (equals(a[0], "background"))
                m_background = a[1];
    }
    // Direct children of a template become controls, so controls inside a container are picked up
    // when they sit in a template nested within it.
    if (parentIs("template"))
        addControl(name, attributes);
}

void XmlParser::onElementEnd(const char* name)
{
    if (equals(name, "parameters"))
    {
        // Track copies share their entry's style, so a stable sort keeps a run that was stored
        // together in one piece. addControl depends on this when it walks the tracks by position.
        std::stable_sort(m_parameters.begin(), m_parameters.end(),
                         [](const OpcodeRecord& a, const OpcodeRecord& b) { return a.style < b.style; });
        // Sorting moves records, so the old positions in the map are void. It is rebuilt in the
        // same pass that renumbers the entries.
        m_parameterByName.clear();
        for (size_t i = 0; i < m_parameters.size(); ++i)
        {
            m_parameters[i].index = static_cast<int32_t>(i);
            m_parameterByName.emplace(m_parameters[i].name, i);
        }
    }
    if (equals(name, "container"))
        m_currentContainer = -1;
    if (m_depth != 0 && !m_elementStack.empty())
    {
        m_elementStack.pop_back();
        --m_depth;
    }
}

void XmlParser::storeParameter(const OpcodeRecord& record)
{
    const auto found = m_parameterByName.find(record.name);
    if (found != m_parameterByName.end())
    {
        // The whole record is replaced while its position stays. Its index returns to the default
        // until the next "parameters" end tag numbers the list again.
        m_parameters[found->second] = record;
        return;
    }
    m_parameterByName.emplace(record.name, m_parameters.size());
    m_parameters.push_back(record);
}

void XmlParser::addParameter(const char** attributes)
{
    OpcodeRecord r = m_defaultParameter;
    for (const char** a = attributes; a && a[0]; a += 2)
    {
        const char* key = a[0];
        const char* value = a[1];
        if (equals(key, "name"))
            copyText(r.name, value);
        else if (equals(key, "friendlyName"))
            copyText(r.friendlyName, value);
        else if (equals(key, "label"))
            copyText(r.label, value);
        else if (equals(key, "min"))
            r.min = readFloat(value);
        else if (equals(key, "max"))
            r.max = readFloat(value);
        else if (equals(key, "default"))
            r.value = r.defaultValue = readFloat(value);
        else if (equals(key, "step"))
            r.step = readFloat(value);
        else if (equals(key, "size"))
            r.size = readInt(value);
        else if (equals(key, "nTracks"))
            r.nTracks = readInt(value);
        else if (equals(key, "style"))
            r.style = readStyle(value);
    }
    // Done after the loop, because attributes may come in any order, and before the copies are
    // made, so these take over the first entry's friendly name.
    if (!r.friendlyName[0])
        copyText(r.friendlyName, r.name);
    storeParameter(r);

    if (r.nTracks >= 2)
    {
        // Saved first, since r.name is overwritten on every pass. "gain" with nTracks 3 gives
        // gain, gain1 and gain2, and the copies keep nTracks 3 as well.
        const std::string base = r.name;
        const int32_t tracks = std::min(r.nTracks, kMaxTracks);
        for (int32_t t = 1; t < tracks; ++t)
        {
            const std::string copyName = base + std::to_string(t);
            copyText(r.name, copyName.c_str());
            storeParameter(r);
        }
    }
}

void XmlParser::addResource(const char** attributes)
{
    ResourceRecord r;
    for (const char** a = attributes; a && a[0]; a += 2)
    {
        if (equals(a[0], "name"))
            copyText(r.name, a[1]);
        else if (equals(a[0], "id"))
            r.id = readInt(a[1]);
    }
    if (m_resourceByName.count(r.name))
        return; // the first declaration stays
    // Without a usable id the resource is numbered by position from 1001. The third one declared
    // gets 1003, even if the first two brought ids of their own.
    if (r.id < 0)
        r.id = static_cast<int32_t>(1001 + m_resources.size());
    m_resourceByName.emplace(r.name, m_resources.size());
    m_resources.push_back(r);
}

int32_t XmlParser::resourceId(const char* name) const
{
    // The name is cut as the stored one was; otherwise an overlong reference would miss its
    // resource.
    const auto found = m_resourceByName.find(fieldKey<sizeof(ResourceRecord::name)>(name));
    return found == m_resourceByName.end() ? -1 : m_resources[found->second].id;
}

void XmlParser::addControl(const char* name, const char** attributes)
{
    // Counted up before the record is filled, so a container's own record already carries its new
    // number.
    if (equals(name, "container"))
        m_currentContainer = ++m_containerCount;

    ControlRecord r;
    r.container = m_currentContainer;
    copyText(r.type, name);
    // Just remembered inside the loop. Binding needs r.index, which depends on the name, and that
    // attribute may come after this one.
    const char* parameterName = nullptr;
    for (const char** a = attributes; a && a[0]; a += 2)
    {
        const char* key = a[0];
        const char* value = a[1];
        if (equals(key, "name"))
            copyText(r.name, value);
        else if (equals(key, "style"))
            copyText(r.style, value);
        else if (equals(key, "size"))
            readSize(value, r);
        else if (equals(key, "parameter"))
            parameterName = value;
        else if (equals(key, "background"))
            r.background = *value ? resourceId(value) : -1;
        else if (equals(key, "handle"))
            r.handle = *value ? resourceId(value) : -1;
        else if (equals(key, "group"))
        {
            if (*value)
            {
                copyText(r.group, value);
                const auto size = m_groupSize.find(r.group);
                // Takes the number of controls already counted in the group, so the third new
                // member gets 2. The control itself is counted further down.
                r.switchValue = size == m_groupSize.end() ? 0 : size->second;
            }
        }
        else if (equals(key, "ButtonText"))
            copyText(r.ButtonText, value);
        else if (equals(key, "ToolTip"))
        {
            if (*value)
            {
                copyText(r.ToolTip, value);
                replaceToolTipEscapes(r.ToolTip);
                r.hasToolTip = true;
            }
        }
        else if (equals(key, "base"))
            r.base = readFloat(value);
        else if (equals(key, "fgColor"))
            copyText(r.fgColor, value);
        else if (equals(key, "bgColor"))
            copyText(r.bgColor, value);
    }

    // A control with the name of an earlier one takes its place.
    const auto earlier = m_controlByName.find(r.name);
    // A replacement keeps the earlier position, so the indices of all other controls stay valid; a
    // new name goes to the end.
    const size_t position = earlier == m_controlByName.end() ? m_controls.size() : earlier->second;
    r.index = static_cast<int32_t>(position);

    if (parameterName)
    {
        const auto found = m_parameterByName.find(fieldKey<sizeof(OpcodeRecord::name)>(parameterName));
        if (found == m_parameterByName.end())
        {
            warn(std::string("\nWarning: Parameter \"") + parameterName + "\" not found!\n");
        }
        else
        {
            OpcodeRecord& entry = m_parameters[found->second];
            // The index is assigned at the "parameters" end tag. A control that binds before that
            // tag gets -1, although the name is found.
            r.parameter = entry.index;
            entry.controlIndex = r.index;
            // The entry and its track copies, as far as the list goes.
            const size_t first = found->second;
            // With nTracks 3 at position 5, entries 5, 6 and 7 all point to this control. A
            // negative count becomes 0 before the cast, which would otherwise turn it into a huge
            // number.
            const size_t tracks = entry.nTracks > 0 ? static_cast<size_t>(entry.nTracks) : 0;
            for (size_t k = 0; k < tracks && first + k < m_parameters.size(); ++k)
                m_parameters[first + k].controlIndex = r.index;
        }
    }

    // The new member is added before the replaced one is taken off, so a replacement within the
    // same group leaves the count unchanged, as in 1, 2, 1.
    if (r.group[0])
        ++m_groupSize[r.group];
    if (position < m_controls.size())
    {
        if (m_controls[position].group[0])
            --m_groupSize[m_controls[position].group];
        m_controls[position] = r;
    }
    else
    {
        m_controlByName.emplace(r.name, position);
        m_controls.push_back(r);
    }
}

int32_t XmlParser::getBackgroundId() const
{
    // Resolved when asked and not when read, so the template may name its background before the
    // resource is declared.
    return m_background.empty() ? -1 : resourceId(m_background.c_str());
}

int XmlParser::getResourceCount() const
{
    return static_cast<int>(m_resources.size());
}

int XmlParser::getResourceIds(int32_t* ids, int count) const
{
    if (!ids || count < 1)
        return 0;
    const int n = std::min(count, getResourceCount());
    for (int i = 0; i < n; ++i)
        ids[i] = m_resources[static_cast<size_t>(i)].id;
    return n;
}

int XmlParser::getControlCount() const
{
    return static_cast<int>(m_controls.size());
}

int XmlParser::getControls(ControlRecord* records, int count) const
{
    if (!records || count < 1)
        return 0;
    // A smaller array receives the leading records. In a larger one, the entries from n on are
    // left as they were.
    const int n = std::min(count, getControlCount());
    std::copy(m_controls.begin(), m_controls.begin() + n, records);
    return n;
}

int XmlParser::getParameterCount() const
{
    return static_cast<int>(m_parameters.size());
}

int XmlParser::getParameters(OpcodeRecord* records, int count) const
{
    if (!records || count < 1)
        return 0;
    // Entries come in list order, which is the sorted order just for those present at the last
    // "parameters" end tag; later ones follow in order of declaration.
    const int n = std::min(count, getParameterCount());
    std::copy(m_parameters.begin(), m_parameters.begin() + n, records);
    return n;
}
