#include "params/COpcodesBasis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "standardLib/Text.h"

COpcodesBasis::COpcodesBasis(int32_t count)
    : m_nCount(std::max<int32_t>(count, 0))
{
    m_pRecords = new OpcodeRecord[m_nCount];
    m_ppData = new unsigned char*[m_nCount]();
    m_pLive = new LiveEntry[m_nCount];
    // Template entries carry the template's value; their marks are not counted.
    for (int32_t i = 0; i < m_nCount; ++i)
        m_pLive[i].value.store(m_pRecords[i].value, std::memory_order_relaxed);
}

COpcodesBasis::~COpcodesBasis()
{
    for (int32_t i = 0; i < m_nCount; ++i)
        delete[] m_ppData[i];
    delete[] m_ppData;
    delete[] m_pRecords;
    delete[] m_pLive;
}

void COpcodesBasis::setValue(int32_t index, float value)
{
    if (!inRange(index))
        return;
    m_pLive[index].value.store(value, std::memory_order_release);
    if (m_pRecords[index].trackChanges)
        markChanged(index);
}

float COpcodesBasis::getValueAndClear(int32_t index)
{
    if (!inRange(index))
        return 0.0f;
    // Clear before reading: a value stored after the read keeps its mark, so it is
    // never lost between the two steps.
    if (m_pRecords[index].trackChanges)
        clearChanged(index);
    return getValue(index);
}

float COpcodesBasis::getValue(int32_t index) const
{
    return inRange(index) ? m_pLive[index].value.load(std::memory_order_acquire) : 0.0f;
}

void COpcodesBasis::setNormalized(int32_t index, float normalized)
{
    if (!inRange(index))
        return;
    setValue(index, quantize(index, normalized));
}

float COpcodesBasis::getNormalizedAndClear(int32_t index)
{
    if (!inRange(index))
        return 0.0f;
    return (getValueAndClear(index) - m_pRecords[index].min) * m_pRecords[index].invRange;
}

float COpcodesBasis::getNormalized(int32_t index) const
{
    if (!inRange(index))
        return 0.0f;
    return (getValue(index) - m_pRecords[index].min) * m_pRecords[index].invRange;
}

size_t COpcodesBasis::dataSpan(int32_t index, const void* other, int32_t byteCount, int32_t byteOffset) const
{
    if (!inRange(index) || !other || !m_ppData[index])
        return 0;
    const int32_t size = getDataSize(index);
    if (byteOffset < 0 || byteOffset >= size || byteCount < 0)
        return 0;
    if (byteCount == 0)
        byteCount = size;
    return static_cast<size_t>(std::min(byteCount, size - byteOffset));
}

void COpcodesBasis::setData(int32_t index, const void* source, int32_t byteCount, int32_t byteOffset)
{
    const size_t count = dataSpan(index, source, byteCount, byteOffset);
    if (count == 0)
        return;
    std::memcpy(m_ppData[index] + byteOffset, source, count);
    if (m_pRecords[index].trackChanges)
        markChanged(index);
}

void COpcodesBasis::getDataAndClear(int32_t index, void* destination, int32_t byteCount, int32_t byteOffset)
{
    if (!inRange(index))
        return;
    getData(index, destination, byteCount, byteOffset);
    if (m_pRecords[index].trackChanges)
        clearChanged(index);
}

void COpcodesBasis::getData(int32_t index, void* destination, int32_t byteCount, int32_t byteOffset) const
{
    const size_t count = dataSpan(index, destination, byteCount, byteOffset);
    if (count == 0)
        return;
    std::memcpy(destination, m_ppData[index] + byteOffset, count);
}

// The counter is raised before a mark is set and lowered after it is cleared, so
// it never falls below the number of set marks and never below 0, whatever the
// interleaving of threads; a transient surplus only makes a reader test the marks.
void COpcodesBasis::markChanged(int32_t index)
{
    if (!inRange(index))
        return;
    m_nChanged.fetch_add(1, std::memory_order_acq_rel);
    if (m_pLive[index].changed.exchange(true, std::memory_order_acq_rel))
        m_nChanged.fetch_sub(1, std::memory_order_acq_rel);
}

void COpcodesBasis::clearChanged(int32_t index)
{
    if (!inRange(index))
        return;
    if (m_pLive[index].changed.exchange(false, std::memory_order_acq_rel))
        m_nChanged.fetch_sub(1, std::memory_order_acq_rel);
}

void COpcodesBasis::addParameter(int32_t index, float defaultValue, float min, float max, float step,
                                 const char* label, const char* name, const char* friendlyName, int32_t style,
                                 bool trackChanges, int32_t size)
{
    OpcodeRecord record;
    record.index = index;
    record.value = defaultValue;
    record.defaultValue = defaultValue;
    record.min = min;
    record.max = max;
    record.step = step;
    standardLib::copyText(record.label, label);
    standardLib::copyText(record.name, name);
    standardLib::copyText(record.friendlyName, friendlyName && *friendlyName ? friendlyName : name);
    record.style = style;
    record.trackChanges = trackChanges ? 1 : 0;
    record.size = size;
    record.changed = 1;
    installRecord(record);
}

void COpcodesBasis::installRecord(const OpcodeRecord& source)
{
    if (!inRange(source.index))
        return;
    int32_t index = source.index;
    OpcodeRecord& r = m_pRecords[index];
    r = source;

    delete[] m_ppData[index];
    m_ppData[index] = r.size > 4 ? new unsigned char[static_cast<size_t>(r.size)]() : nullptr;

    float range = r.max - r.min;
    // An empty range has no normalised form; 0 keeps every normalised value at 0
    // instead of dividing by zero.
    r.invRange = range == 1.0f ? 1.0f : (range != 0.0f ? 1.0f / range : 0.0f);
    r.stepCount = r.step > 0.0f ? range / r.step : 0.0f;
    r.name[sizeof(r.name) - 1] = 0;
    r.friendlyName[sizeof(r.friendlyName) - 1] = 0;
    r.label[sizeof(r.label) - 1] = 0;

    m_pLive[index].value.store(r.value, std::memory_order_release);
    // The record arrives marked; the counter always equals the number of set marks.
    clearChanged(index);
    if (r.trackChanges)
        markChanged(index);
}

void COpcodesBasis::installRecords(const OpcodeRecord* records, int32_t count, bool keep)
{
    if (!records)
        return;
    count = std::min(count, m_nCount);
    for (int32_t i = 0; i < count; ++i)
    {
        if (!keep)
        {
            installRecord(records[i]);
            continue;
        }
        OpcodeRecord record = records[i];
        int32_t index = record.index;
        if (!inRange(index))
            continue;
        record.value = getValueAndClear(index);
        if (!isDataEntry(index))
            continue;
        int32_t oldSize = getDataSize(index);
        int32_t keptSize = std::min(oldSize, std::max<int32_t>(record.size, 0));
        unsigned char* kept = keptSize > 0 ? new unsigned char[static_cast<size_t>(keptSize)] : nullptr;
        if (kept)
            getDataAndClear(index, kept, keptSize, 0);
        installRecord(record);
        if (kept)
            setData(index, kept, keptSize, 0);
        delete[] kept;
    }
}

// Same end state as clearing everything and marking the tracked entries, but entry
// by entry, so a concurrent setValue cannot unbalance the counter.
void COpcodesBasis::markAllChanged()
{
    for (int32_t i = 0; i < m_nCount; ++i)
    {
        if (m_pRecords[i].trackChanges)
            markChanged(i);
        else
            clearChanged(i);
    }
}

bool COpcodesBasis::isChanged(int32_t index) const
{
    return inRange(index) && m_pLive[index].changed.load(std::memory_order_acquire);
}

float COpcodesBasis::toNormalized(int32_t index, float value) const
{
    if (!inRange(index))
        return 0.0f;
    return (value - m_pRecords[index].min) * m_pRecords[index].invRange;
}

float COpcodesBasis::quantize(int32_t index, float normalized) const
{
    if (!inRange(index))
        return 0.0f;
    const OpcodeRecord& r = m_pRecords[index];
    if (r.stepCount > 0.0f)
    {
        double steps = std::floor(static_cast<double>(r.stepCount) * static_cast<double>(normalized) + 0.5);
        float v = static_cast<float>(steps * static_cast<double>(r.step) + static_cast<double>(r.min));
        // Rounding residue next to zero becomes a clean zero.
        if (r.min == 0.0f && r.step - std::fabs(v) > 1e-6f)
            v = 0.0f;
        return v;
    }
    return (r.max - r.min) * normalized + r.min;
}

bool COpcodesBasis::isDataEntry(int32_t index) const
{
    return inRange(index) && m_pRecords[index].size != 4;
}

int32_t COpcodesBasis::getDataSize(int32_t index) const
{
    return inRange(index) ? std::max<int32_t>(m_pRecords[index].size, 0) : 0;
}

void COpcodesBasis::setControlIndex(int32_t index, int32_t control)
{
    if (inRange(index))
        m_pRecords[index].controlIndex = control;
}

int32_t COpcodesBasis::getControlIndex(int32_t index) const
{
    return inRange(index) ? m_pRecords[index].controlIndex : -1;
}

int32_t COpcodesBasis::getTrackCount(int32_t index) const
{
    return inRange(index) ? m_pRecords[index].nTracks : 0;
}

int32_t COpcodesBasis::getStyle(int32_t index) const
{
    return inRange(index) ? m_pRecords[index].style : 0;
}

float COpcodesBasis::getStepCount(int32_t index) const
{
    return inRange(index) ? m_pRecords[index].stepCount : 0.0f;
}

float COpcodesBasis::getNormalizedDefault(int32_t index) const
{
    if (!inRange(index))
        return 0.0f;
    return (m_pRecords[index].defaultValue - m_pRecords[index].min) * m_pRecords[index].invRange;
}

float COpcodesBasis::getMin(int32_t index) const
{
    return inRange(index) ? m_pRecords[index].min : 0.0f;
}

float COpcodesBasis::getMax(int32_t index) const
{
    return inRange(index) ? m_pRecords[index].max : 0.0f;
}

bool COpcodesBasis::getRecord(int32_t index, OpcodeRecord& out) const
{
    if (!inRange(index))
        return false;
    out = m_pRecords[index];
    out.value = getValue(index);
    out.changed = isChanged(index) ? 1 : 0;
    return true;
}

const OpcodeRecord* COpcodesBasis::descriptor(int32_t index) const
{
    return inRange(index) ? &m_pRecords[index] : nullptr;
}

void COpcodesBasis::beginLoad()
{
    m_nLoadDepth.fetch_add(1, std::memory_order_acq_rel);
}

void COpcodesBasis::endLoad()
{
    int16_t depth = m_nLoadDepth.load(std::memory_order_acquire);
    while (depth > 0 && !m_nLoadDepth.compare_exchange_weak(depth, static_cast<int16_t>(depth - 1),
                                                            std::memory_order_acq_rel))
    {
    }
}
