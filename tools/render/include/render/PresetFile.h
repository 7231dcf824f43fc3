// VST preset files in the chunk-based layout hosts exchange: .fxp holds one
// program, .fxb a bank. Every number is a big-endian int32.
//   'CcnK', byte size (of what follows it), 'FPCh' or 'FBCh', format version,
//   plug-in id, plug-in version, count (fxb: programs; fxp: parameters),
//   fxp: program name (28 bytes);  fxb: current program (int32) + 124 reserved,
//   chunk size, chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render
{

struct PresetData
{
    bool isBank = false;
    int32_t pluginId = 0;
    int32_t pluginVersion = 0;
    int32_t count = 0;           // banks: programs; programs: parameters (informative)
    int32_t currentProgram = -1; // banks of format version 2; -1 when absent
    std::string name;            // programs only; at most 27 characters are stored
    std::vector<unsigned char> chunk;
};

constexpr size_t kProgramHeaderSize = 60;
constexpr size_t kBankHeaderSize = 160;

// The bytes of a preset file.
std::vector<unsigned char> encodePreset(const PresetData& preset);

// Checks and reads the bytes of a preset file for the plug-in with id expectedId.
// Throws RenderError naming what is wrong (another format, another plug-in, a
// truncated or overlong file); fileName is used in the message.
PresetData decodePreset(const std::vector<unsigned char>& bytes, int32_t expectedId,
                        const std::string& fileName);

PresetData readPresetFile(const std::string& path, int32_t expectedId);
// Writes through a temporary file, so a failure leaves no partial file.
void writePresetFile(const std::string& path, const PresetData& preset);

// True for a .fxb name, false for .fxp (any case); throws RenderError otherwise.
bool presetFileIsBank(const std::string& path);

} // namespace render
