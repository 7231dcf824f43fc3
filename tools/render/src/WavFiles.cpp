/*
 * Reads audio through libsndfile from a file or standard input, and writes it to a file or as a
 * WAV stream on standard output. The reader gets its frame count and channel layout from the
 * header, and serves standard input through a small stream object that remembers the first bytes.
 * For output, a path and the user's choices become a format, the target is checked, and a writer
 * built from that format takes blocks of float samples. File output goes to a temporary neighbour
 * that replaces the target only in commit; a writer destroyed before that deletes it. Failures are
 * thrown as RenderError.
 */
#include "render/WavFiles.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "render/RenderChoices.h"
#include "render/SystemCalls.h"

namespace render
{

namespace fs = std::filesystem;

namespace
{

SNDFILE* file(void* p)
{
    return static_cast<SNDFILE*>(p);
}

// Gives the last extension with its dot, so "Take.WAV" yields ".wav", and an empty string if there
// is none. The cast to unsigned char matters because tolower is undefined for negative char
// values.
std::string lowerExtension(const std::string& path)
{
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
// matters. The bytes 10 00 00 00 (hex) give 16.
uint32_t littleEndian32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Appends the low bytes of value, lowest first, and drops the rest: 0xFFFE with bytes = 2 appends
// FE FF. Three bytes is a valid width too, which 24-bit samples rely on.
void putLittleEndian(std::vector<unsigned char>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Lengths that streaming writers put into a header they cannot go back to.
bool isStreamingLength(uint64_t bytes)
{
    return bytes == 0 || bytes == 0xFFFFFFFFu || bytes == 0x7FFFF000u;
}

// libsndfile logs the header it read, "data : <bytes>" and "Block Align : <bytes>"
// for the WAV family; the frame count the header announced, or -1.
int64_t announcedFramesFromLog(SNDFILE* f)
{
    // Zero-filled, so the string searches below stay within the buffer even if the command writes
    // nothing.
    char log[8192] = {};
    sf_command(f, SFC_GET_LOG_INFO, log, sizeof(log));
    const char* data = std::strstr(log, "\ndata : ");
    const char* align = std::strstr(log, "Block Align");
    if (!data || !align || !(align = std::strchr(align, ':')))
        return -1;
    // The offset 8 is the length of "\ndata : ". A log with 1152000 data bytes and a block align
    // of 6 gives 192000 frames.
    unsigned long long bytes = std::strtoull(data + 8, nullptr, 10);
    unsigned long blockAlign = std::strtoul(align + 1, nullptr, 10);
    if (blockAlign == 0)
        return -1;
    // Returning 0 rather than -1 tells the constructor that the header was understood but names no
    // length, so it does not fall back on libsndfile's own frame count.
    if (isStreamingLength(bytes))
        return 0;
    return static_cast<int64_t>(bytes / blockAlign);
}

// Only an explicit channel map in the file decides the layout; the channel count alone never does.
// Two channels without a map are Unknown, and so are six in an order other than left, right,
// centre, LFE, left surround, right surround.
ChannelLayout layoutOf(SNDFILE* f, int channels)
{
    std::vector<int> map(static_cast<size_t>(channels));
    if (sf_command(f, SFC_GET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int))) !=
        SF_TRUE)
        return ChannelLayout::Unknown;
    if (channels == 2 && map[0] == SF_CHANNEL_MAP_LEFT && map[1] == SF_CHANNEL_MAP_RIGHT)
        return ChannelLayout::Stereo;
    // Both the rear and the side pair count as surrounds, since files label the last two channels
    // of 5.1 either way.
    auto isLeftSurround = [](int p)
    { return p == SF_CHANNEL_MAP_REAR_LEFT || p == SF_CHANNEL_MAP_SIDE_LEFT; };
    auto isRightSurround = [](int p)
    { return p == SF_CHANNEL_MAP_REAR_RIGHT || p == SF_CHANNEL_MAP_SIDE_RIGHT; };
    if (channels == 6 && map[0] == SF_CHANNEL_MAP_LEFT && map[1] == SF_CHANNEL_MAP_RIGHT &&
        map[2] == SF_CHANNEL_MAP_CENTER && map[3] == SF_CHANNEL_MAP_LFE && isLeftSurround(map[4]) &&
        isRightSurround(map[5]))
        return ChannelLayout::Surround51;
    return ChannelLayout::Unknown;
}

// WAVE_FORMAT_EXTENSIBLE speaker bits.
uint32_t channelMask(ChannelLayout layout)
{
    switch (layout)
    {
    case ChannelLayout::Stereo:
        return 0x3;
    case ChannelLayout::Surround51:
        return 0x3F;
    // A mask of 0 assigns the channels to no particular speakers.
    default:
        return 0;
    }
}

// libsndfile gives RF64 files (and the WAV files they become when small) a PEAK
// chunk whatever it is told, with the time of writing in it. Zeroing that time
// keeps equal renders equal.
bool clearPeakTime(const std::string& path)
{
    // Must run after libsndfile has closed the file, since it patches the bytes in place. It looks
    // only at the first 4096 bytes and stops at the data chunk; finding no PEAK chunk there counts
    // as success.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> head(4096);
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(file.gcount()));
    // A file shorter than the buffer leaves the stream in a failed state at its end, and the later
    // seek and write would then do nothing.
    file.clear();
    // The first chunk follows the 12 bytes of file id, length and "WAVE". Requiring 16 bytes from
    // each chunk's start guarantees that the time field of a PEAK chunk lies inside the buffer.
    size_t at = 12;
    while (at + 16 <= head.size() && std::memcmp(&head[at], "data", 4) != 0)
    {
        const uint32_t size = littleEndian32(reinterpret_cast<const unsigned char*>(&head[at + 4]));
        if (std::memcmp(&head[at], "PEAK", 4) == 0)
        {
            const char zero[4] = {};
            // A PEAK chunk holds its id, size and version in 4 bytes each, so the time starts at
            // offset 12.
            file.seekp(static_cast<std::streamoff>(at + 12));
            file.write(zero, 4);
            return static_cast<bool>(file.flush());
        }
        // Chunks are padded to an even length that their size field leaves out: a size of 17 takes
        // 8 + 17 + 1 = 26 bytes.
        at += 8 + size + (size & 1);
    }
    return true;
}

} // namespace

// Standard input behind libsndfile's virtual interface: the first bytes are kept
// so the header can be read more than once, and a streamed WAV header's length
// of 0 becomes "unknown", so the data is read to its end.
struct AudioReader::Stream
{
    static constexpr size_t kHeadSize = 65536;
    std::vector<unsigned char> head;
    // The offset libsndfile believes it is at. It falls below consumed after a seek back into the
    // head.
    sf_count_t position = 0;
    sf_count_t consumed = 0; // bytes taken from standard input so far

    Stream()
    {
        // Blocks until 65536 bytes have arrived or the input ends. Standard input must already be
        // in binary mode, and the lengths are patched here, before libsndfile sees any byte.
        head.resize(kHeadSize);
        size_t got = std::fread(head.data(), 1, head.size(), stdin);
        head.resize(got);
        consumed = static_cast<sf_count_t>(got);
        openLengths();
    }

    void openLengths()
    {
        // Anything but a RIFF/WAVE header passes through unchanged, so other formats can be piped
        // in as well.
        if (head.size() < 12 || std::memcmp(head.data(), "RIFF", 4) != 0 ||
            std::memcmp(head.data() + 8, "WAVE", 4) != 0)
            return;
        const uint32_t unknown = 0xFFFFFFFFu;
        if (littleEndian32(&head[4]) == 0)
            std::memcpy(&head[4], &unknown, 4);
        size_t at = 12;
        // Walks the chunks within the kept head. A data chunk that starts beyond it keeps its
        // length as it is.
        while (at + 8 <= head.size())
        {
            uint32_t size = littleEndian32(&head[at + 4]);
            if (std::memcmp(&head[at], "data", 4) == 0)
            {
                if (size == 0)
                    for (int i = 0; i < 4; ++i)
                        head[at + 4 + i] = 0xFF;
                return;
            }
            at += 8 + size + (size & 1);
        }
    }

    // Serves bytes from the kept head first and then from standard input. A count below the one
    // asked for means the input ended, or that the position is not where standard input can
    // continue.
    sf_count_t read(void* out, sf_count_t count)
    {
        sf_count_t done = 0;
        auto* bytes = static_cast<unsigned char*>(out);
        if (position < static_cast<sf_count_t>(head.size()))
        {
            done = std::min(count, static_cast<sf_count_t>(head.size()) - position);
            std::memcpy(bytes, head.data() + position, static_cast<size_t>(done));
            position += done;
        }
        // Fresh input belongs at offset consumed and nowhere else. After a seek back into the
        // head, with more than the head already consumed, reading on here would deliver later
        // bytes as if they followed the head directly.
        if (done < count && position == consumed)
        {
            size_t got = std::fread(bytes + done, 1, static_cast<size_t>(count - done), stdin);
            done += static_cast<sf_count_t>(got);
            position += static_cast<sf_count_t>(got);
            consumed += static_cast<sf_count_t>(got);
        }
        return done;
    }

    sf_count_t seek(sf_count_t offset, int whence)
    {
        // A seek relative to the end gives -1 and fails, as the end of a pipe is not known.
        sf_count_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? position + offset : -1;
        if (target < 0)
            return -1;
        // Back only into the kept head, never beyond what was read: the header
        // parser's look past the data then fails, as it would on a pipe.
        if (target > consumed || (target < consumed && target > static_cast<sf_count_t>(head.size())))
            return -1;
        // With 200000 bytes consumed, a seek to 1000 or to 200000 succeeds, while 100000 fails
        // because those bytes were not kept.
        position = target;
        return position;
    }

    static AudioReader::Stream* self(void* user) { return static_cast<AudioReader::Stream*>(user); }
    // The true length is unknown, so a huge one is reported and the data ends where read comes up
    // short. Half the maximum leaves room to add an offset without overflow.
    static sf_count_t length(void*) { return std::numeric_limits<sf_count_t>::max() / 2; }
    static sf_count_t seekThunk(sf_count_t offset, int whence, void* user)
    {
        return self(user)->seek(offset, whence);
    }
    static sf_count_t readThunk(void* out, sf_count_t count, void* user)
    {
        return self(user)->read(out, count);
    }
    static sf_count_t writeThunk(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tellThunk(void* user) { return self(user)->position; }
};

AudioReader::AudioReader(const std::string& path)
    : m_path(path)
{
    SF_INFO info{};
    SNDFILE* f = nullptr;
    if (path == "-")
    {
        // Has to come before the Stream is made, because its constructor already reads from
        // standard input.
        setBinaryStandardStreams();
        m_pStream = std::make_unique<Stream>();
        // One table can serve every reader: the callbacks find their state through the user
        // pointer given to sf_open_virtual.
        static SF_VIRTUAL_IO io = {Stream::length, Stream::seekThunk, Stream::readThunk, Stream::writeThunk,
                                   Stream::tellThunk};
        f = sf_open_virtual(&io, SFM_READ, &info, m_pStream.get());
        m_path = "standard input";
    }
    else
    {
        // The error code keeps the check from throwing. If the path cannot be examined, sf_open
        // below reports the reason.
        std::error_code error;
        if (fs::is_directory(path, error))
            throw RenderError("cannot read '" + path + "': it is a folder");
        f = sf_open(path.c_str(), SFM_READ, &info);
    }
    // Without a handle, sf_strerror(nullptr) gives the error of the failed open.
    if (!f)
        throw RenderError("cannot read " + (path == "-" ? m_path : "'" + path + "'") + ": " +
                          sf_strerror(nullptr));
    m_pFile = f;
    m_nChannels = info.channels;
    m_nSampleRate = info.samplerate;
    int64_t announced = announcedFramesFromLog(f);
    // A length of 0 stands for unknown. If the log tells nothing, the frame count is trusted for a
    // file but not for standard input, where it could stem from the made-up stream length.
    m_nAnnounced = announced >= 0 ? announced : (m_pStream ? 0 : info.frames);
    m_layout = layoutOf(f, info.channels);
}

AudioReader::~AudioReader()
{
    // Closing here, in the destructor's body, comes before the members are destroyed, so the
    // stream behind the callbacks still exists. The pointer is null if opening never succeeded.
    if (m_pFile)
        sf_close(file(m_pFile));
}

// Returns the number of frames read; fewer than requested without an error is the end of the data,
// not a failure. The buffer must hold frames times the channel count.
int64_t AudioReader::read(float* interleaved, int64_t frames)
{
    sf_count_t n = sf_readf_float(file(m_pFile), interleaved, frames);
    if (n < 0 || (n < frames && sf_error(file(m_pFile)) != SF_ERR_NO_ERROR))
        throw RenderError("cannot read " + (m_pStream ? m_path : "'" + m_path + "'") + ": " +
                          sf_strerror(file(m_pFile)));
    m_nRead += n;
    return n;
}

// Turns a path, a sample size (0 if not chosen) and an encoding into a container and subtype, or
// throws with a message for the user. The checks run before the defaults are filled in, so they
// judge what the user asked for.
OutputFormat outputFormatFor(const std::string& path, int bits, Encoding encoding)
{
    struct Container
    {
        const char* extension;
        int format;
        const char* name;
        bool hasFloat;
        // The largest sample size in bits; 0 marks a format with no sample size at all.
        int maxBits;
    };
    static const Container kContainers[] = {
        {".wav", SF_FORMAT_RF64, "WAV", true, 32},       {".w64", SF_FORMAT_W64, "Wave64", true, 32},
        {".rf64", SF_FORMAT_RF64, "RF64", true, 32},     {".aif", SF_FORMAT_AIFF, "AIFF", true, 32},
        {".aiff", SF_FORMAT_AIFF, "AIFF", true, 32},     {".flac", SF_FORMAT_FLAC, "FLAC", false, 24},
        {".ogg", SF_FORMAT_OGG, "Ogg Vorbis", false, 0}, {".caf", SF_FORMAT_CAF, "CAF", true, 32},
    };
    OutputFormat format;
    const Container* container = nullptr;
    if (path == "-")
    {
        // Container 0 is never handed to libsndfile, as the writer makes the header of a stream
        // itself.
        static const Container kStream = {"", 0, "WAV", true, 32};
        container = &kStream;
    }
    else
    {
        const std::string extension = lowerExtension(path);
        for (const Container& c : kContainers)
            if (extension == c.extension)
                container = &c;
        if (!container)
            throw RenderError("cannot tell the format of '" + path + "' from its extension" +
                              (extension.empty() ? std::string() : " '" + extension + "'") +
                              " (use .wav, .w64, .rf64, .aif, .aiff, .flac, .ogg or .caf)");
    }
    format.container = container->format;
    format.name = container->name;
    // A .wav file is opened as RF64, which can outgrow 4 GB, and is turned into plain WAV on
    // closing if it stayed small enough. A .rf64 file keeps its type.
    format.autoDowngrade = path != "-" && lowerExtension(path) == ".wav";
    if (container->maxBits == 0)
    {
        if (bits != 0 || encoding != Encoding::Default)
            throw RenderError(format.name + " has no sample size or encoding to choose: leave out -b and -e");
        format.subtype = SF_FORMAT_VORBIS;
        format.bits = 0;
        // Makes write pass the samples on as floats, without rounding or dither.
        format.isFloat = true;
        return format;
    }
    if (encoding == Encoding::Float && !container->hasFloat)
        throw RenderError(format.name + " holds no floating-point samples (use -e signed)");
    if (encoding == Encoding::Float && bits != 0 && bits != 32)
        throw RenderError("floating-point samples have 32 bits, not " + std::to_string(bits));
    if (bits > container->maxBits)
        throw RenderError(format.name + " holds at most " + std::to_string(container->maxBits) +
                          "-bit samples, not " + std::to_string(bits));
    // With nothing chosen, .wav becomes 32-bit and .flac 24-bit, since FLAC has no float form;
    // asking for signed samples gives 24 in both.
    if (bits == 0)
        bits = (encoding == Encoding::Signed || !container->hasFloat) ? 24 : 32;
    format.bits = bits;
    // 32 bits without an encoding means float; only an explicit signed choice gives 32-bit
    // integers.
    format.isFloat = encoding == Encoding::Float || (encoding == Encoding::Default && bits == 32);
    format.subtype = format.isFloat ? SF_FORMAT_FLOAT
                     : bits == 16   ? SF_FORMAT_PCM_16
                     : bits == 24   ? SF_FORMAT_PCM_24
                                    : SF_FORMAT_PCM_32;
    return format;
}

// Refuses a target that could not be written, before any output is made. It creates and changes
// nothing.
void checkOutputTarget(const std::string& output, const std::string& input)
{
    if (output == "-")
        return;
    std::error_code error;
    // Resolves links, yet accepts a path whose last parts do not exist, as for a new output file.
    const fs::path target = fs::weakly_canonical(output, error);
    const std::string shown = "'" + output + "'";
    if (error)
        throw RenderError("cannot write " + shown + ": " + error.message());
    if (fs::is_directory(target, error))
        throw RenderError("cannot write " + shown + ": it is a folder");
    const bool exists = fs::exists(target, error);
    // Compares the files themselves rather than their names, so a link or another spelling of the
    // input's path is caught too.
    if (exists && !input.empty() && input != "-" && fs::equivalent(input, target, error))
        throw RenderError("cannot write " + shown + ": it is the input file (choose another output name)");
    if (exists && !mayWrite(target.string()))
        throw RenderError("cannot write " + shown + ": permission denied");
    // A bare new name such as "out.wav" has no parent path and means the current folder.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (!fs::is_directory(folder, error))
        throw RenderError("cannot write " + shown + ": no folder '" + folder.string() + "'");
    // The folder must be writable even if the target exists, because the temporary file is created
    // in it and then renamed.
    if (!mayWrite(folder.string()))
        throw RenderError("cannot write " + shown + ": permission denied in folder '" + folder.string() +
                          "'");
}

// Expects the temporary file to be closed. False means that the finished file is not at path.
bool moveIntoPlace(const std::string& temporary, const std::string& path)
{
    if (std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    // Where rename does not replace an existing file (Windows), remove it first.
    return std::remove(path.c_str()) == 0 && std::rename(temporary.c_str(), path.c_str()) == 0;
}

// The suffix keeps the file in the target's folder, so the final rename does not cross file
// systems: "out.wav" is written as "out.wav.partial".
std::string AudioWriter::temporaryPath(const std::string& path)
{
    return path + ".partial";
}

AudioWriter::AudioWriter(const std::string& path, const OutputFormat& format, int channels, int sampleRate,
                         ChannelLayout layout)
    : m_format(format)
    , m_path(path)
    , m_nChannels(channels)
{
    if (path == "-")
    {
        m_bStream = true;
        setBinaryStandardStreams();
        writeStreamHeader(channels, sampleRate, layout);
        return;
    }
    // A link stays a link: the file it points to is replaced.
    std::error_code error;
    m_target = fs::is_symlink(path, error) ? fs::weakly_canonical(path, error).string() : path;
    m_tempPath = temporaryPath(m_target);
    // The rename will put a new file in place of the old one, so the old permissions are noted
    // here and applied in commit.
    fs::file_status status = fs::status(m_target, error);
    if (!error && fs::is_regular_file(status))
    {
        m_bKeepMode = true;
        m_nMode = static_cast<unsigned>(status.permissions());
    }

    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = format.container | format.subtype;
    // Armed before the file is created, so an interrupt at any moment after that removes it.
    removeOnInterrupt(m_tempPath);
    SNDFILE* f = sf_open(m_tempPath.c_str(), SFM_WRITE, &info);
    if (!f)
    {
        // A constructor that throws gets no destructor call, so the cleanup is done here.
        removeOnInterrupt("");
        std::remove(m_tempPath.c_str());
        throw RenderError("cannot write '" + path + "' as " + format.name + ": " + sf_strerror(nullptr));
    }
    m_pFile = f;
    // No PEAK chunk: its time stamp would make equal renders differ.
    sf_command(f, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (format.autoDowngrade)
        sf_command(f, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    if (layout != ChannelLayout::Unknown)
    {
        std::vector<int> map = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT};
        if (layout == ChannelLayout::Surround51)
            map.insert(map.end(), {SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_LEFT,
                                   SF_CHANNEL_MAP_REAR_RIGHT});
        // The map is set only if it has one entry for each channel; a layout that disagrees with
        // the channel count is left out of the file.
        if (static_cast<int>(map.size()) == channels)
            sf_command(f, SFC_SET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int)));
    }
}

AudioWriter::~AudioWriter()
{
    if (m_pFile)
        sf_close(file(m_pFile));
    // Reached without commit when rendering failed or was given up. The file is closed first, as
    // Windows does not delete open files, and the interrupt handler stays armed until the file is
    // gone.
    if (!m_bStream && !m_bCommitted)
    {
        std::remove(m_tempPath.c_str());
        removeOnInterrupt("");
    }
}

// A WAV stream cannot go back to fill in its lengths: like sox, it announces
// 0x7FFFF000 bytes, which readers of pipes take as "until the data ends".
void AudioWriter::writeStreamHeader(int channels, int sampleRate, ChannelLayout layout)
{
    const uint32_t unknownLength = 0x7FFFF000u;
    // More than two channels, or a known layout, need the extensible form, the only one with room
    // for the speaker mask.
    const bool extensible = channels > 2 || layout != ChannelLayout::Unknown;
    const uint32_t bytesPerSample = static_cast<uint32_t>(m_format.bits / 8);
    const uint32_t blockAlign = bytesPerSample * static_cast<uint32_t>(channels);
    const uint16_t tag = m_format.isFloat ? 3 : 1;
    std::vector<unsigned char> fmt;
    putLittleEndian(fmt, extensible ? 0xFFFE : tag, 2);
    putLittleEndian(fmt, static_cast<uint32_t>(channels), 2);
    putLittleEndian(fmt, static_cast<uint32_t>(sampleRate), 4);
    putLittleEndian(fmt, static_cast<uint32_t>(sampleRate) * blockAlign, 4);
    putLittleEndian(fmt, blockAlign, 2);
    putLittleEndian(fmt, static_cast<uint32_t>(m_format.bits), 2);
    if (extensible)
    {
        // The 22 bytes that follow are the valid bits (2), the speaker mask (4) and the sub-format
        // GUID (16). With the 18 before them, the chunk's content is 40 bytes.
        putLittleEndian(fmt, 22, 2);
        putLittleEndian(fmt, static_cast<uint32_t>(m_format.bits), 2);
        putLittleEndian(fmt, channelMask(layout), 4);
        // The sub-format GUID: the format tag, then 0000-0010-8000-00AA00389B71.
        putLittleEndian(fmt, tag, 4);
        const unsigned char rest[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                        0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), rest, rest + 12);
    }
    else if (m_format.isFloat)
        putLittleEndian(fmt, 0, 2); // the extension size non-PCM formats carry
    std::vector<unsigned char> header = {'R', 'I', 'F', 'F'};
    // The RIFF length counts what follows it: "WAVE" (4), the fmt header (8) and content, the data
    // header (8) and the data. With 40 bytes of content it is 0x7FFFF000 + 60 = 0x7FFFF03C, which
    // still fits 32 bits.
    putLittleEndian(header, unknownLength + 4 + 8 + static_cast<uint32_t>(fmt.size()) + 8, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLittleEndian(header, static_cast<uint32_t>(fmt.size()), 4);
    header.insert(header.end(), fmt.begin(), fmt.end());
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    putLittleEndian(header, unknownLength, 4);
    if (std::fwrite(header.data(), 1, header.size(), stdout) != header.size())
        throw RenderError("cannot write to standard output");
}

// Rounds to the format's integers after adding triangular dither of one step
// peak, as sox does when it reduces the sample size. The noise source is fixed,
// so equal renders give equal files.
void AudioWriter::toIntegers(const float* interleaved, size_t count)
{
    // Full scale for 16 bits is 32768, with 32767 as the largest value. Samples of 32 bits are
    // rounded without dither.
    const int bits = m_format.bits;
    const double scale = std::ldexp(1.0, bits - 1);
    const double top = scale - 1.0;
    const bool dither = bits < 32;
    m_integers.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        double value = static_cast<double>(interleaved[i]) * scale;
        if (dither)
        {
            auto uniform = [this]
            {
                // The state lives in the writer and moves on two steps per sample, so the result
                // does not depend on how the audio is split into write calls.
                m_nDitherState = m_nDitherState * 1664525u + 1013904223u;
                return static_cast<double>(m_nDitherState >> 8) / 16777216.0;
            };
            // The difference of two values in [0, 1) lies between -1 and 1 and is most often near
            // 0, which gives the triangular shape.
            value += uniform() - uniform();
        }
        value = std::floor(value + 0.5);
        // Clamping comes after the dither, which can push a loud sample over the limit. At 16
        // bits, a sample of 1.0 without dither would be 32768; it becomes 32767 and is stored as
        // 32767 * 65536 = 2147418112.
        value = std::min(std::max(value, -scale), top);
        // libsndfile takes integers scaled to 32 bits and keeps the top ones.
        m_integers[i] = static_cast<int32_t>(static_cast<int64_t>(value) * (int64_t{1} << (32 - bits)));
    }
}

// Takes interleaved samples, frames times the channel count of them, and may be called repeatedly
// until commit. Zero or fewer frames are ignored.
void AudioWriter::write(const float* interleaved, int64_t frames)
{
    if (frames <= 0)
        return;
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(m_nChannels);
    if (!m_format.isFloat)
        toIntegers(interleaved, count);
    if (m_bStream)
    {
        const int bytesPerSample = m_format.bits / 8;
        m_bytes.clear();
        m_bytes.reserve(count * static_cast<size_t>(bytesPerSample));
        for (size_t i = 0; i < count; ++i)
        {
            // Float samples keep their bit pattern. Integers are moved back down from the top of
            // the 32 bits: 0x7FFF0000 at 16 bits becomes 0x7FFF, of which the two low bytes are
            // sent. The cast to unsigned makes the shift the same for negative samples.
            uint32_t word;
            if (m_format.isFloat)
                std::memcpy(&word, &interleaved[i], 4);
            else
                word = static_cast<uint32_t>(m_integers[i]) >> (32 - m_format.bits);
            putLittleEndian(m_bytes, word, bytesPerSample);
        }
        if (std::fwrite(m_bytes.data(), 1, m_bytes.size(), stdout) != m_bytes.size())
            throw RenderError("cannot write to standard output");
        return;
    }
    SNDFILE* f = file(m_pFile);
    sf_count_t done = m_format.isFloat ? sf_writef_float(f, interleaved, frames)
                                       : sf_writef_int(f, m_integers.data(), frames);
    if (done != frames)
        throw RenderError("cannot write '" + m_path + "': " + sf_strerror(f));
}

// Must be called once, after the last write; without it a file output is discarded by the
// destructor.
void AudioWriter::commit()
{
    if (m_bStream)
    {
        // Output may still sit in the stdio buffer, so a full disk or closed pipe can show up only
        // here.
        if (std::fflush(stdout) != 0)
            throw RenderError("cannot write to standard output");
        m_bCommitted = true;
        return;
    }
    int closed = sf_close(file(m_pFile));
    // Cleared before the result is checked, so that the destructor does not close the handle again
    // when this throws.
    m_pFile = nullptr;
    if (closed != 0)
        throw RenderError("cannot write '" + m_path + "': " + sf_error_number(closed));
    // Only float files are patched, as libsndfile writes the PEAK chunk for floating-point samples
    // alone.
    if (m_format.container == SF_FORMAT_RF64 && m_format.isFloat && !clearPeakTime(m_tempPath))
        throw RenderError("cannot write '" + m_path + "'");
    std::error_code error;
    // The error is not looked at: failing to carry over the permissions does not discard a
    // finished render.
    if (m_bKeepMode)
        fs::permissions(m_tempPath, static_cast<fs::perms>(m_nMode), fs::perm_options::replace, error);
    if (!moveIntoPlace(m_tempPath, m_target))
        throw RenderError("cannot write '" + m_path + "': the finished file could not be moved into place");
    // Set only after the move, so every earlier throw still leads the destructor to delete the
    // temporary file.
    m_bCommitted = true;
    removeOnInterrupt("");
}

} // namespace render
