/*
 * Converts between a PresetData and the bytes of a VST 2 chunk preset, and reads and writes those
 * bytes as files. A program and a bank share the first 28 bytes, then differ: a name for the one,
 * the current program and reserved zeros for the other, followed in both by the chunk's size and
 * the chunk. encodePreset and decodePreset must agree on these offsets. Decoding refuses whatever
 * does not fit exactly, so the caller gets either a complete preset or a RenderError naming the
 * file.
 */
#include "render/PresetFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "render/RenderChoices.h"
#include "render/WavFiles.h"
#include "vst/AEffect.h"

namespace render
{

namespace
{

constexpr int32_t kChunkMagic = fourCharCode('C', 'c', 'n', 'K');
constexpr int32_t kProgramChunkMagic = fourCharCode('F', 'P', 'C', 'h');
constexpr int32_t kBankChunkMagic = fourCharCode('F', 'B', 'C', 'h');
// The two parameter kinds are recognised only to give a clearer refusal; they are neither read nor
// written.
constexpr int32_t kProgramParamsMagic = fourCharCode('F', 'x', 'C', 'k');
constexpr int32_t kBankParamsMagic = fourCharCode('F', 'x', 'B', 'k');
constexpr size_t kNameSize = 28;

// Most significant byte first, whatever the machine's own order: 258 becomes 0, 0, 1, 2. The
// unsigned copy keeps the shifts well defined for negative values.
void putInt(std::vector<unsigned char>& out, int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// Does no bounds check: the caller must know that offset + 4 bytes are there.
int32_t getInt(const std::vector<unsigned char>& in, size_t offset)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | in[offset + i];
    return static_cast<int32_t>(v);
}

// For error messages: bytes outside printable ASCII show as '?', so a damaged id cannot garble the
// line.
std::string fourCharText(int32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        char c = static_cast<char>((static_cast<uint32_t>(code) >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

} // namespace

std::vector<unsigned char> encodePreset(const PresetData& preset)
{
    std::vector<unsigned char> out;
    // The fields written before the chunk take 60 bytes for a program and 160 for a bank; the two
    // header constants have to match that.
    const size_t header = preset.isBank ? kBankHeaderSize : kProgramHeaderSize;
    out.reserve(header + preset.chunk.size());
    putInt(out, kChunkMagic);
    // This size leaves out the magic and itself, 8 bytes in all: a program with a 100-byte chunk
    // stores 60 - 8 + 100 = 152.
    putInt(out, static_cast<int32_t>(header - 8 + preset.chunk.size()));
    putInt(out, preset.isBank ? kBankChunkMagic : kProgramChunkMagic);
    // Banks use version 2 because they store the current program, which decodePreset reads only
    // from version 2 on.
    putInt(out, preset.isBank ? 2 : 1);
    putInt(out, preset.pluginId);
    putInt(out, preset.pluginVersion);
    putInt(out, preset.count);
    if (preset.isBank)
    {
        putInt(out, preset.currentProgram < 0 ? 0 : preset.currentProgram);
        out.insert(out.end(), 124, 0);
    }
    else
    {
        // Cut to 27 bytes, so that at least one zero ends the name. "Slow" is stored as 4 letters
        // and 24 zeros.
        std::string name = preset.name.substr(0, kNameSize - 1);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), kNameSize - name.size(), 0);
    }
    putInt(out, static_cast<int32_t>(preset.chunk.size()));
    out.insert(out.end(), preset.chunk.begin(), preset.chunk.end());
    return out;
}

PresetData decodePreset(const std::vector<unsigned char>& bytes, int32_t expectedId,
                        const std::string& fileName)
{
    const std::string file = "'" + fileName + "'";
    // Twelve bytes cover the magic, the size and the kind, which is all that is read before the
    // header length is known.
    if (bytes.size() < 12 || getInt(bytes, 0) != kChunkMagic)
        throw RenderError(file + " is not a VST preset file");
    const int32_t kind = getInt(bytes, 8);
    if (kind == kProgramParamsMagic || kind == kBankParamsMagic)
        throw RenderError(file + " stores single parameter values; this plug-in reads only chunk presets");
    if (kind != kProgramChunkMagic && kind != kBankChunkMagic)
        throw RenderError(file + " is not a VST preset file (unknown kind '" + fourCharText(kind) + "')");

    PresetData preset;
    preset.isBank = kind == kBankChunkMagic;
    const size_t header = preset.isBank ? kBankHeaderSize : kProgramHeaderSize;
    // From here on all header offsets are within the data.
    if (bytes.size() < header)
        throw RenderError(file + " is truncated (" + std::to_string(bytes.size()) + " bytes)");
    preset.pluginId = getInt(bytes, 16);
    if (preset.pluginId != expectedId)
        throw RenderError(file + " is a preset for another plug-in (id '" + fourCharText(preset.pluginId) +
                          "', this one is '" + fourCharText(expectedId) + "')");
    const int32_t version = getInt(bytes, 12);
    if (version < 1 || version > 2)
        throw RenderError(file + " has an unknown format version " + std::to_string(version));
    preset.pluginVersion = getInt(bytes, 20);
    preset.count = getInt(bytes, 24);
    if (preset.isBank)
    {
        // A version 1 bank has no such field, so currentProgram keeps its initial value.
        if (version >= 2)
            preset.currentProgram = getInt(bytes, 28);
    }
    else
    {
        const char* name = reinterpret_cast<const char*>(&bytes[28]);
        size_t length = 0;
        // The name may fill all 28 bytes without a zero, so the length is bounded as well.
        while (length < kNameSize && name[length])
            ++length;
        preset.name.assign(name, length);
    }
    // Compared in 64 bits, so a huge or negative size in the file cannot wrap. The subtraction
    // cannot either, as the header is known to be present.
    const int64_t chunkSize = getInt(bytes, header - 4);
    const int64_t present = static_cast<int64_t>(bytes.size() - header);
    if (chunkSize < 0 || chunkSize > present)
        throw RenderError(file + " is truncated (its chunk needs " + std::to_string(chunkSize) + " bytes, " +
                          std::to_string(present) + " are there)");
    // Surplus bytes are refused too, and the size field must equal the file's length less 8.
    if (chunkSize < present || getInt(bytes, 4) != static_cast<int32_t>(bytes.size() - 8))
        throw RenderError(file + " has the wrong size (" + std::to_string(bytes.size()) +
                          " bytes for a chunk of " + std::to_string(chunkSize) + ")");
    preset.chunk.assign(bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end());
    return preset;
}

PresetData readPresetFile(const std::string& path, int32_t expectedId)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw RenderError("cannot read '" + path + "': no such file");
    // On some systems a folder opens like a file and fails only when read, so it is caught by name
    // first.
    if (std::filesystem::is_directory(path, error))
        throw RenderError("cannot read '" + path + "': it is a folder");
    // Cleared so that the message below cannot quote an error left by an earlier call.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw RenderError("cannot read '" + path + "': " +
                          (errno != 0 ? std::string(std::strerror(errno)) : std::string("cannot open it")));
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw RenderError("cannot read '" + path + "'");
    return decodePreset(bytes, expectedId, path);
}

void writePresetFile(const std::string& path, const PresetData& preset)
{
    std::vector<unsigned char> bytes = encodePreset(preset);
    // The bytes go to a neighbouring name first, so a failed write does not touch an existing
    // preset at path.
    const std::string temp = path + ".partial";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, because buffered bytes may fail only when they are flushed. A
        // failed open shows up here as well.
        out.close();
        if (!out)
        {
            std::remove(temp.c_str());
            throw RenderError("cannot write '" + path + "'");
        }
    }
    if (!moveIntoPlace(temp, path))
    {
        std::remove(temp.c_str());
        throw RenderError("cannot write '" + path + "'");
    }
}

// The ending alone decides, in either case of letters; other endings throw instead of falling back
// to one kind.
bool presetFileIsBank(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    if (equalsIgnoringCase(extension, ".fxb"))
        return true;
    if (equalsIgnoringCase(extension, ".fxp"))
        return false;
    throw RenderError("preset file '" + path + "' must end in .fxp (one program) or .fxb (bank)");
}

} // namespace render
