// Reading and writing audio files through libsndfile, interleaved 32-bit float.
// "-" stands for standard input or output. A file is written to a partial file
// next to its target and moved into place only when told it is complete, so a
// failed or interrupted run leaves no partial output and the earlier file intact.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace render
{

// Speaker positions of a file's channels, as far as zarvex-render tells them apart.
enum class ChannelLayout
{
    Unknown, // no positions, or positions of another layout
    Stereo,  // L, R
    Surround51
};

class AudioReader
{
  public:
    // Opens any format libsndfile reads; "-" reads standard input to its end,
    // whatever length its header gives. Throws RenderError naming the file.
    explicit AudioReader(const std::string& path);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    int channels() const { return m_nChannels; }
    int sampleRate() const { return m_nSampleRate; }
    // Frames the header announces; 0 when it does not tell (a stream).
    int64_t announcedFrames() const { return m_nAnnounced; }
    ChannelLayout layout() const { return m_layout; }

    // Reads up to frames interleaved frames; answers the count read (0 at the end).
    int64_t read(float* interleaved, int64_t frames);
    int64_t framesRead() const { return m_nRead; }

  private:
    struct Stream;
    std::unique_ptr<Stream> m_pStream;
    void* m_pFile = nullptr;
    std::string m_path;
    int m_nChannels = 0;
    int m_nSampleRate = 0;
    int64_t m_nAnnounced = 0;
    int64_t m_nRead = 0;
    ChannelLayout m_layout = ChannelLayout::Unknown;
};

// The sample format the user asked for: 0 bits and Default encoding leave the choice
// to the container (32-bit float where it has it, 24-bit integers otherwise).
enum class Encoding
{
    Default,
    Float,
    Signed
};

struct OutputFormat
{
    int container = 0; // libsndfile's major format; 0 for the standard output stream
    int subtype = 0;   // libsndfile's sample format
    int bits = 32;     // bits per sample (Vorbis: 0)
    bool isFloat = true;
    bool autoDowngrade = false; // RF64 that becomes plain WAV when small enough
    std::string name;           // for messages: "WAV", "FLAC", ...
};

// The format for an output name (by its extension, as sox does) and the sample
// size and encoding asked for. Throws RenderError for an unknown extension or a
// sample format the container cannot hold.
OutputFormat outputFormatFor(const std::string& path, int bits, Encoding encoding);

class AudioWriter
{
  public:
    // Checks the target and creates the partial file (or starts the stream on
    // standard output for "-"); throws RenderError.
    AudioWriter(const std::string& path, const OutputFormat& format, int channels, int sampleRate,
                ChannelLayout layout);
    // Removes the partial file unless commit succeeded.
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // Appends interleaved frames (reduced to integers with TPDF dither where the
    // format asks for 16 or 24 bits); throws RenderError when the disk refuses them.
    void write(const float* interleaved, int64_t frames);
    // Closes the file and moves it to its name; throws RenderError.
    void commit();

    // The partial file's name for a target.
    static std::string temporaryPath(const std::string& path);

  private:
    void writeStreamHeader(int channels, int sampleRate, ChannelLayout layout);
    void toIntegers(const float* interleaved, size_t count);

    OutputFormat m_format;
    void* m_pFile = nullptr;
    bool m_bStream = false;
    std::string m_path; // as the user gave it
    int m_nChannels = 0;
    std::string m_target; // the file written: a link's target
    std::string m_tempPath;
    bool m_bKeepMode = false;
    unsigned m_nMode = 0;
    bool m_bCommitted = false;
    uint32_t m_nDitherState = 0x9E3779B9u;
    std::vector<int32_t> m_integers;
    std::vector<unsigned char> m_bytes;
};

// Refuses an output that would destroy a file: the input itself (after links),
// a folder, a file or folder the user may not write. Throws RenderError.
void checkOutputTarget(const std::string& output, const std::string& input);

// Renames a finished temporary file to its final name, replacing an earlier file
// (also where rename does not replace). False when it stays where it is.
bool moveIntoPlace(const std::string& temporary, const std::string& path);

} // namespace render
