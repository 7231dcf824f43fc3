#pragma once

#include "standardLib/IBuffer.h"

#include <new>

namespace standardLib
{

template <typename T> class CBuffer;

// One owned array of channel pointers. The arrays the pointers point to are never owned.
template <typename T> class CBuffer<T*> : public IBuffer<T**>
{
  public:
    explicit CBuffer(int count) { resize(count); }
    ~CBuffer() override { delete[] m_ppBuffers; }
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    // Replaces the array by one of count null entries.
    void resize(int count)
    {
        delete[] m_ppBuffers;
        m_nCount = count > 0 ? count : 0;
        m_ppBuffers = new (std::nothrow) T*[m_nCount > 0 ? m_nCount : 1];
        if (m_ppBuffers == nullptr)
        {
            m_nCount = 0;
            return;
        }
        for (int i = 0; i < m_nCount; ++i)
            m_ppBuffers[i] = nullptr;
    }

    // Stores p in every entry.
    void fill(T* p)
    {
        for (int i = 0; i < m_nCount; ++i)
            m_ppBuffers[i] = p;
    }

    // Index 0 yields the whole pointer array; any other index yields null.
    bool getBuffer(int index, T**& out) override
    {
        if (index != 0)
        {
            out = nullptr;
            return false;
        }
        out = m_ppBuffers;
        return true;
    }

    bool getCount(int& out) override
    {
        out = 1;
        return true;
    }

    // False after the allocation failed.
    bool hasStorage() const { return m_ppBuffers != nullptr; }

    T*& operator[](int i) { return m_ppBuffers[i]; }
    T** data() { return m_ppBuffers; }
    int size() const { return m_nCount; }

  private:
    T** m_ppBuffers = nullptr;
    int m_nCount = 0;
};

} // namespace standardLib
