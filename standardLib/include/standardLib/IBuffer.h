#pragma once

namespace standardLib
{

// A holder of sample storage that hands out its parts by index.
// T is what one part is: a row pointer, or a whole channel-pointer array.
template <typename T> class IBuffer
{
  public:
    virtual ~IBuffer() = default;
    // Part number index; false (and out = null) when the index is out of range.
    virtual bool getBuffer(int index, T& out) = 0;
    // Number of parts this holder hands out.
    virtual bool getCount(int& out) = 0;
};

} // namespace standardLib
