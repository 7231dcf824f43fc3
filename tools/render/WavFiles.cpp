/*
 * Wraps libsndfile handles in a reader and a writer that turn its failures into RenderError. The
 * writer fills a temporary file, and commit closes it and renames it to the target. Without a
 * successful commit the destructor deletes the temporary file.
 */
#include "tools/render/WavFiles.h"

#include <sndfile.h>

#include <cstdio>

#include "tools/render/RenderChoices.h"

namespace render
{

namespace
{

// The header stores the handle as void*, so its users need not include sndfile.h.
SNDFILE* file(void* p)
{
    return static_cast<SNDFILE*>(p);
}

} // namespace

WavReader::WavReader(const std::string& path)
    : m_path(path)
{
    // libsndfile expects the format field to be zero when opening for reading.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    // No handle exists yet, so libsndfile is asked with null for the reason of the failed open.
    if (!f)
        throw RenderError("cannot read '" + path + "': " + sf_strerror(nullptr));
    m_pFile = f;
    m_nChannels = info.channels;
    m_nSampleRate = info.samplerate;
    m_nFrames = info.frames;
}

WavReader::~WavReader()
{
    if (m_pFile)
        sf_close(file(m_pFile));
}

int64_t WavReader::read(float* interleaved, int64_t frames)
{
    sf_count_t n = sf_readf_float(file(m_pFile), interleaved, frames);
    // A short count is normal at the end of the file; only the error state tells it from a
    // failure.
    if (n < 0 || (n < frames && sf_error(file(m_pFile)) != SF_ERR_NO_ERROR))
        throw RenderError("cannot read '" + m_path + "': " + sf_strerror(file(m_pFile)));
    return n;
}

bool moveIntoPlace(const std::string& temporary, const std::string& path)
{
    if (std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    // Where rename does not replace an existing file (Windows), remove it first.
    return std::remove(path.c_str()) == 0 && std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::string WavWriter::temporaryPath(const std::string& path)
{
    return path + ".partial";
}

WavWriter::WavWriter(const std::string& path, int channels, int sampleRate)
    : m_path(path)
    , m_tempPath(temporaryPath(path))
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    // Float samples keep values beyond 1.0 unclipped.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(m_tempPath.c_str(), SFM_WRITE, &info);
    if (!f)
        throw RenderError("cannot write '" + path + "': " + sf_strerror(nullptr));
    // No PEAK chunk: its time stamp would make equal renders differ.
    sf_command(f, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    m_pFile = f;
}

WavWriter::~WavWriter()
{
    if (m_pFile)
        sf_close(file(m_pFile));
    if (!m_bCommitted)
        std::remove(m_tempPath.c_str());
}

void WavWriter::write(const float* interleaved, int64_t frames)
{
    if (frames > 0 && sf_writef_float(file(m_pFile), interleaved, frames) != frames)
        throw RenderError("cannot write '" + m_path + "': " + sf_strerror(file(m_pFile)));
}

void WavWriter::commit()
{
    int closed = sf_close(file(m_pFile));
    // Cleared at once, even if closing failed, so the destructor does not close the handle again.
    m_pFile = nullptr;
    if (closed != 0)
        throw RenderError("cannot write '" + m_path + "': " + sf_error_number(closed));
    if (!moveIntoPlace(m_tempPath, m_path))
        throw RenderError("cannot write '" + m_path + "': the finished file could not be moved into place");
    // Set only after the move, so a failed one still gets its temporary file removed.
    m_bCommitted = true;
}

} // namespace render
