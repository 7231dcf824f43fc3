// The program bank's storage: records of one layout back to back (a field per
// stored value, then the name), the address of every field, the big-endian byte
// order the fields are kept in, the lock that serialises host threads on it, and
// the copies chunks are handed out and staged in. It knows nothing of parameters:
// the plug-in reads the live values into the fields and applies them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CProgramBank
{
  public:
    CProgramBank() = default;
    CProgramBank(const CProgramBank&) = delete;
    CProgramBank& operator=(const CProgramBank&) = delete;

    // Lays out `programs` zero-filled records of the given field sizes (one per
    // stored value, in bytes) and a name field of nameSize bytes. Once: answers
    // false when already built or there is nothing to build.
    bool build(int32_t programs, const int32_t* fieldSizes, int32_t fields, int32_t nameSize);
    bool isBuilt() const { return m_pRecords != nullptr; }
    // Built, and program is one of its records.
    bool holdsProgram(int32_t program) const { return m_pRecords && program >= 0 && program < m_nPrograms; }

    int32_t getRecordSize() const { return m_nRecordSize; }
    int32_t getBankSize() const { return m_nPrograms * m_nRecordSize; }
    int32_t getFieldSize(int32_t field) const { return m_fieldSizes[static_cast<size_t>(field)]; }
    // Value field `field` of a record laid out as the bank's (the bank's own or a copy).
    unsigned char* fieldOf(unsigned char* record, int32_t field) const
    {
        return record + m_fieldOffsets[static_cast<size_t>(field)];
    }
    // The bank's own storage; program must be one of its records.
    unsigned char* record(int32_t program) const;
    unsigned char* field(int32_t program, int32_t field) const;

    // The name field: at most nameSize - 1 characters, the rest zero.
    void setName(int32_t program, const char* name);
    // The name, cut at the field's last byte and at textSize - 1; empty for a bad program.
    void getName(int32_t program, char* text, size_t textSize) const;

    // Held by every reader and writer of the bank on host threads; never taken on
    // the audio thread. Recursive: a chunk load applies a program while holding it.
    std::unique_lock<std::recursive_mutex> hold() { return std::unique_lock<std::recursive_mutex>(m_lock); }

    // Byte order: every 32-bit word is stored big-endian, whatever the machine's.
    static bool isLittleEndian();
    static void swapBytes32(void* word);
    // Every 32-bit word of the block; nothing when byteCount is not a multiple of 4.
    static void swapBytes32Array(void* data, int32_t byteCount);
    static void storeFloat(unsigned char* field, float value);
    static float loadFloat(const unsigned char* field);

    // A copy of the bank, or of one program's record, in a buffer of the calling
    // thread's own (bytes valid until the same thread asks again). With the lock
    // held. The first copy a thread asks for allocates (std::bad_alloc).
    unsigned char* copyOut(bool oneProgram, int32_t program);

    // Copies at most a record (over program's) or the bank from data into a staged
    // copy of the bank, lets fix(records, count) hold the copied records to what
    // the bank may contain, and stores the copy. With the lock held; answers false,
    // changing nothing, before the bank is built.
    template <typename F>
    bool copyIn(const void* data, int32_t byteSize, bool oneProgram, int32_t program, F fix)
    {
        unsigned char* staged = stage(data, byteSize, oneProgram, program);
        if (!staged)
            return false;
        fix(staged, oneProgram ? 1 : m_nPrograms);
        commitStaged();
        return true;
    }

    // Two hexadecimal digits per byte, first digit high, upper or lower case;
    // false (out partly written) at the first character that is no digit.
    static bool decodeHex(const char* text, unsigned char* out, size_t bytes);

  private:
    // The staged bank with the data copied in; answers the first copied record.
    unsigned char* stage(const void* data, int32_t byteSize, bool oneProgram, int32_t program);
    void commitStaged();
    unsigned char* nameOf(int32_t program) const;

    int32_t m_nPrograms = 0;
    int32_t m_nRecordSize = 0;
    int32_t m_nNameSize = 0;
    std::vector<int32_t> m_fieldSizes;
    std::vector<int32_t> m_fieldOffsets;
    std::unique_ptr<unsigned char[]> m_pRecords;
    // Per program: the address of each value field, then that of the name.
    std::unique_ptr<unsigned char*[]> m_pProgramSlots;
    // A bank-sized copy a chunk is staged in before it is stored.
    std::unique_ptr<unsigned char[]> m_pStaged;
    std::recursive_mutex m_lock;

    // Answer buffers of the threads that asked for chunks, reused from the oldest on
    // when more threads ask.
    struct ChunkAnswer
    {
        std::thread::id thread;
        std::unique_ptr<unsigned char[]> bytes;
    };
    static constexpr int kChunkAnswers = 8;
    ChunkAnswer m_chunkAnswers[kChunkAnswers];
    int m_nNextChunkAnswer = 0;
};
