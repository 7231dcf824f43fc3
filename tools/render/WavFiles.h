// Reading and writing audio files through libsndfile, interleaved 32-bit float.
// The writer works on a temporary file next to the target and renames it only
// when told the file is complete, so a failed run leaves no partial output.
#pragma once

#include <cstdint>
#include <string>

namespace render
{

class WavReader
{
  public:
    // Opens any format libsndfile reads; throws RenderError naming the file.
    explicit WavReader(const std::string& path);
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    int channels() const { return m_nChannels; }
    int sampleRate() const { return m_nSampleRate; }
    int64_t frames() const { return m_nFrames; }

    // Reads up to frames interleaved frames; answers the count read (0 at the end).
    int64_t read(float* interleaved, int64_t frames);

  private:
    void* m_pFile = nullptr;
    std::string m_path;
    int m_nChannels = 0;
    int m_nSampleRate = 0;
    int64_t m_nFrames = 0;
};

class WavWriter
{
  public:
    // Creates the temporary file for a 32-bit float WAV; throws RenderError.
    WavWriter(const std::string& path, int channels, int sampleRate);
    // Removes the temporary file unless commit succeeded.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends interleaved frames; throws RenderError when the disk refuses them.
    void write(const float* interleaved, int64_t frames);
    // Closes the file and moves it to its name; throws RenderError.
    void commit();

    // The temporary name used for path.
    static std::string temporaryPath(const std::string& path);

  private:
    void* m_pFile = nullptr;
    std::string m_path;
    std::string m_tempPath;
    bool m_bCommitted = false;
};

// Renames a finished temporary file to its final name, replacing an earlier file
// (also where rename does not replace). False when it stays where it is.
bool moveIntoPlace(const std::string& temporary, const std::string& path);

} // namespace render
