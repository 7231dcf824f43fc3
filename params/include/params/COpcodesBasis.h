// The parameter table: one descriptor and one live value per entry, in physical
// units, with a change mark per entry that carries changes to whoever consumes them
// (the audio thread, the editor's meters). The records keep the descriptors; the
// live value and mark of each entry are held separately as atomics so that host
// threads and the audio thread can share them without a lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "params/OpcodeRecord.h"

class COpcodesBasis
{
  public:
    // count entries, each a copy of the template record.
    explicit COpcodesBasis(int32_t count);
    virtual ~COpcodesBasis();

    COpcodesBasis(const COpcodesBasis&) = delete;
    COpcodesBasis& operator=(const COpcodesBasis&) = delete;

    // Every operation taking an index does nothing, or answers 0, outside 0..count-1.
    // Values are physical unless the name says normalised (0..1). Any thread.

    // Stores the value; marks the entry changed when it tracks changes.
    virtual void setValue(int32_t index, float value);
    // The value; clears the mark when the entry tracks changes.
    virtual float getValueAndClear(int32_t index);
    virtual float getValue(int32_t index) const;
    // Quantises a normalised value to the entry's step and stores it.
    virtual void setNormalized(int32_t index, float normalized);
    virtual float getNormalizedAndClear(int32_t index);
    virtual float getNormalized(int32_t index) const;

    // Data entries (size above 4): byte copies into and out of the entry's block.
    // byteCount 0 means the whole block; copies are cut at the block's end.
    // Not synchronised: data blocks are written and read from non-audio threads only.
    virtual void setData(int32_t index, const void* source, int32_t byteCount, int32_t byteOffset);
    virtual void getDataAndClear(int32_t index, void* destination, int32_t byteCount, int32_t byteOffset);
    virtual void getData(int32_t index, void* destination, int32_t byteCount, int32_t byteOffset) const;

    virtual void markChanged(int32_t index);
    virtual void clearChanged(int32_t index);

    // Builds a record from the arguments (value = default, mark set; friendlyName
    // falls back to name when null or empty) and installs it.
    virtual void addParameter(int32_t index, float defaultValue, float min, float max, float step,
                              const char* label, const char* name, const char* friendlyName, int32_t style,
                              bool trackChanges, int32_t size);
    // Installs a copy of the record at record.index; records outside the table are ignored.
    virtual void installRecord(const OpcodeRecord& record);

    // Installs the first min(count, table size) records. With keep set, entries keep
    // their current value: a float entry keeps its descriptor as well, a data entry
    // is re-described and keeps as many of its bytes as fit.
    void installRecords(const OpcodeRecord* records, int32_t count, bool keep);

    // Clears every mark, then marks every entry that tracks changes.
    void markAllChanged();
    bool isChanged(int32_t index) const;
    // Physical value to normalised: (value - min) x invRange.
    float toNormalized(int32_t index, float value) const;
    // The physical value setNormalized would store, without storing it. No clamping.
    float quantize(int32_t index, float normalized) const;
    bool isDataEntry(int32_t index) const;
    int32_t getDataSize(int32_t index) const;
    void setControlIndex(int32_t index, int32_t control);
    int32_t getControlIndex(int32_t index) const;
    int32_t getTrackCount(int32_t index) const;
    int32_t getStyle(int32_t index) const;
    float getStepCount(int32_t index) const;
    float getNormalizedDefault(int32_t index) const;
    float getMin(int32_t index) const;
    float getMax(int32_t index) const;

    // A copy of the entry's record with its live value and mark; false outside the table.
    bool getRecord(int32_t index, OpcodeRecord& out) const;
    // The descriptor part of an entry (value and mark fields not live); null outside.
    const OpcodeRecord* descriptor(int32_t index) const;

    int32_t getCount() const { return m_nCount; }
    // Number of entries whose mark is set.
    int32_t getChangedCount() const { return m_nChanged.load(std::memory_order_acquire); }

    // Program loads in progress; while above 0 no value is handed to the algorithm.
    void beginLoad();
    // Lowers the depth unless it is already 0.
    void endLoad();
    int32_t getLoadDepth() const { return m_nLoadDepth.load(std::memory_order_acquire); }

  protected:
    bool inRange(int32_t index) const { return index >= 0 && index < m_nCount; }
    // Bytes a data copy of byteCount (0: all) at byteOffset moves between the data of
    // index and other; 0 when there is nothing to copy or the request is out of range.
    size_t dataSpan(int32_t index, const void* other, int32_t byteCount, int32_t byteOffset) const;

    // Live state of one entry; the record's value and changed fields are only
    // filled in when a record is handed out.
    struct LiveEntry
    {
        std::atomic<float> value{0.0f};
        std::atomic<bool> changed{false};
    };

    OpcodeRecord* m_pRecords = nullptr;
    unsigned char** m_ppData = nullptr;
    int32_t m_nCount = 0;
    std::atomic<int32_t> m_nChanged{0};
    std::atomic<int16_t> m_nLoadDepth{0};
    LiveEntry* m_pLive = nullptr;
};
