#pragma once

#include "standardLib/IBuffer.h"

#include <new>

namespace standardLib
{

// An owned matrix of samples, one row per channel.
template <typename T> class CBuffer2D : public IBuffer<T*>
{
  public:
    CBuffer2D(int rows, int columns) { allocate(rows, columns); }
    ~CBuffer2D() override { release(); }
    CBuffer2D(const CBuffer2D&) = delete;
    CBuffer2D& operator=(const CBuffer2D&) = delete;

    // Replaces the storage by rows x columns zeros. When any row cannot be
    // allocated the buffer ends up holding no storage at all.
    void allocate(int rows, int columns)
    {
        release();
        m_nRows = rows > 0 ? rows : 0;
        m_nColumns = columns > 0 ? columns : 0;
        m_ppRows = new (std::nothrow) T*[m_nRows > 0 ? m_nRows : 1];
        if (m_ppRows == nullptr)
        {
            m_nRows = m_nColumns = 0;
            return;
        }
        for (int r = 0; r < m_nRows; ++r)
            m_ppRows[r] = nullptr;
        for (int r = 0; r < m_nRows; ++r)
        {
            m_ppRows[r] = new (std::nothrow) T[m_nColumns > 0 ? m_nColumns : 1]();
            if (m_ppRows[r] == nullptr)
            {
                release();
                return;
            }
        }
    }

    // Writes value into every sample; nothing without storage.
    void fill(T value)
    {
        if (m_ppRows == nullptr)
            return;
        for (int r = 0; r < m_nRows; ++r)
            for (int i = 0; i < m_nColumns; ++i)
                m_ppRows[r][i] = value;
    }

    // Row index for 0 <= index < rows; otherwise null and false.
    bool getBuffer(int index, T*& out) override
    {
        if (m_ppRows == nullptr || index < 0 || index >= m_nRows)
        {
            out = nullptr;
            return false;
        }
        out = m_ppRows[index];
        return true;
    }

    bool getCount(int& out) override
    {
        out = m_nRows;
        return true;
    }

    // False after an allocation failed: the buffer then holds no storage at all.
    bool hasStorage() const { return m_ppRows != nullptr; }

    // The row pointers as a channel-pointer array (null without storage).
    T** rows() { return m_ppRows; }
    T* row(int r) { return m_ppRows[r]; }
    int rowCount() const { return m_nRows; }
    int columnCount() const { return m_nColumns; }

  private:
    void release()
    {
        if (m_ppRows != nullptr)
        {
            for (int r = 0; r < m_nRows; ++r)
                delete[] m_ppRows[r];
            delete[] m_ppRows;
        }
        m_ppRows = nullptr;
        m_nRows = m_nColumns = 0;
    }

    T** m_ppRows = nullptr;
    int m_nRows = 0;
    int m_nColumns = 0;
};

} // namespace standardLib
