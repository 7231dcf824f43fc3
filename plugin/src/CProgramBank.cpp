#include "plugin/CProgramBank.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "standardLib/Text.h"

bool CProgramBank::build(int32_t programs, const int32_t* fieldSizes, int32_t fields, int32_t nameSize)
{
    if (m_pRecords || programs <= 0 || fields < 0 || (fields > 0 && !fieldSizes) || nameSize < 1)
        return false;
    m_fieldSizes.assign(fieldSizes, fieldSizes + fields);
    m_fieldOffsets.resize(static_cast<size_t>(fields));
    int32_t offset = 0;
    for (int32_t i = 0; i < fields; ++i)
    {
        m_fieldOffsets[static_cast<size_t>(i)] = offset;
        offset += fieldSizes[i];
    }
    m_nNameSize = nameSize;
    m_nRecordSize = offset + nameSize;
    m_nPrograms = programs;

    const size_t bankSize = static_cast<size_t>(getBankSize());
    const size_t slotsPerProgram = static_cast<size_t>(fields) + 1;
    m_pStaged.reset(new unsigned char[bankSize]());
    m_pProgramSlots.reset(new unsigned char*[static_cast<size_t>(programs) * slotsPerProgram]);
    m_pRecords.reset(new unsigned char[bankSize]());
    for (int32_t p = 0; p < programs; ++p)
    {
        unsigned char** slots = m_pProgramSlots.get() + static_cast<size_t>(p) * slotsPerProgram;
        for (int32_t i = 0; i < fields; ++i)
            slots[i] = fieldOf(record(p), i);
        slots[fields] = record(p) + offset;
    }
    return true;
}

unsigned char* CProgramBank::record(int32_t program) const
{
    return m_pRecords.get() + static_cast<size_t>(program) * static_cast<size_t>(m_nRecordSize);
}

unsigned char* CProgramBank::field(int32_t program, int32_t field) const
{
    return m_pProgramSlots[static_cast<size_t>(program) * (m_fieldSizes.size() + 1) +
                           static_cast<size_t>(field)];
}

unsigned char* CProgramBank::nameOf(int32_t program) const
{
    return field(program, static_cast<int32_t>(m_fieldSizes.size()));
}

void CProgramBank::setName(int32_t program, const char* name)
{
    if (!name || !holdsProgram(program))
        return;
    unsigned char* target = nameOf(program);
    size_t n = strnlen(name, static_cast<size_t>(m_nNameSize - 1));
    std::memset(target, 0, static_cast<size_t>(m_nNameSize));
    std::memcpy(target, name, n);
}

void CProgramBank::getName(int32_t program, char* text, size_t textSize) const
{
    if (!text || textSize == 0)
        return;
    *text = 0;
    if (!holdsProgram(program))
        return;
    // A name from a chunk may lack its terminator: stop at the field's last byte.
    const char* name = reinterpret_cast<const char*>(nameOf(program));
    size_t n = strnlen(name, std::min(static_cast<size_t>(m_nNameSize - 1), textSize - 1));
    std::memcpy(text, name, n);
    text[n] = 0;
}

// ---- byte order ----

bool CProgramBank::isLittleEndian()
{
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

void CProgramBank::swapBytes32(void* word)
{
    if (!word)
        return;
    auto* b = static_cast<unsigned char*>(word);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}

void CProgramBank::swapBytes32Array(void* data, int32_t byteCount)
{
    if (!data || byteCount <= 0 || byteCount % 4 != 0)
        return;
    auto* b = static_cast<unsigned char*>(data);
    for (int32_t i = 0; i < byteCount; i += 4)
        swapBytes32(b + i);
}

void CProgramBank::storeFloat(unsigned char* field, float value)
{
    // Swapped before it is stored: a record never holds a native-order word.
    unsigned char word[4];
    std::memcpy(word, &value, 4);
    if (isLittleEndian())
        swapBytes32(word);
    std::memcpy(field, word, 4);
}

float CProgramBank::loadFloat(const unsigned char* field)
{
    unsigned char word[4];
    std::memcpy(word, field, 4);
    if (isLittleEndian())
        swapBytes32(word);
    float value;
    std::memcpy(&value, word, 4);
    return value;
}

// ---- chunks ----

unsigned char* CProgramBank::copyOut(bool oneProgram, int32_t program)
{
    if (!holdsProgram(program))
        return nullptr;
    const std::thread::id self = std::this_thread::get_id();
    ChunkAnswer* answer = nullptr;
    for (ChunkAnswer& a : m_chunkAnswers)
        if (a.bytes && a.thread == self)
            answer = &a;
    for (int k = 0; !answer && k < kChunkAnswers; ++k)
        if (!m_chunkAnswers[k].bytes)
            answer = &m_chunkAnswers[k];
    if (!answer)
    {
        answer = &m_chunkAnswers[m_nNextChunkAnswer];
        m_nNextChunkAnswer = (m_nNextChunkAnswer + 1) % kChunkAnswers;
    }
    if (!answer->bytes)
        answer->bytes.reset(new unsigned char[static_cast<size_t>(getBankSize())]);
    answer->thread = self;
    if (oneProgram)
        std::memcpy(answer->bytes.get(), record(program), static_cast<size_t>(m_nRecordSize));
    else
        std::memcpy(answer->bytes.get(), m_pRecords.get(), static_cast<size_t>(getBankSize()));
    return answer->bytes.get();
}

unsigned char* CProgramBank::stage(const void* data, int32_t byteSize, bool oneProgram, int32_t program)
{
    if (!data || byteSize <= 0 || !holdsProgram(program))
        return nullptr;
    const size_t offset = oneProgram ? static_cast<size_t>(program) * static_cast<size_t>(m_nRecordSize) : 0;
    const int32_t limit = oneProgram ? m_nRecordSize : getBankSize();
    // Staged in a copy: the bank only ever holds what the fix let through.
    unsigned char* staged = m_pStaged.get();
    std::memcpy(staged, m_pRecords.get(), static_cast<size_t>(getBankSize()));
    std::memmove(staged + offset, data, static_cast<size_t>(std::min(byteSize, limit)));
    return staged + offset;
}

void CProgramBank::commitStaged()
{
    std::memcpy(m_pRecords.get(), m_pStaged.get(), static_cast<size_t>(getBankSize()));
}

bool CProgramBank::decodeHex(const char* text, unsigned char* out, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
    {
        int high = standardLib::hexDigit(text[2 * i]);
        int low = standardLib::hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        out[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}
