/*
 * Exercises a one-dimensional pointer buffer and a two-dimensional matrix buffer. Lookups report
 * success as a bool and hand the pointer back through a reference argument, so the tests look at
 * both. Each test builds its own object and depends on no other test.
 */
#include "standardLib/CBuffer.h"
#include "standardLib/CBuffer2D.h"

#include <gtest/gtest.h>

using standardLib::CBuffer;
using standardLib::CBuffer2D;

TEST(CBuffer, StartsNullAndFills)
{
    CBuffer<float*> pointers(3);
    float sample = 0.0f;
    float** array = nullptr;
    ASSERT_TRUE(pointers.getBuffer(0, array));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(array[i], nullptr);
    pointers.fill(&sample);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(array[i], &sample);
    int count = 0;
    EXPECT_TRUE(pointers.getCount(count));
    EXPECT_EQ(count, 1);
}

TEST(CBuffer, OnlyIndexZeroExists)
{
    CBuffer<float*> pointers(2);
    // Starts as a non-null address that is not read through, so the null check proves that a
    // refused lookup overwrites the caller's pointer.
    float** array = reinterpret_cast<float**>(&pointers);
    EXPECT_FALSE(pointers.getBuffer(1, array));
    EXPECT_EQ(array, nullptr);
    array = reinterpret_cast<float**>(&pointers);
    EXPECT_FALSE(pointers.getBuffer(-1, array));
    EXPECT_EQ(array, nullptr);
}

TEST(CBuffer, ResizeNullsTheNewEntries)
{
    CBuffer<float*> pointers(1);
    float sample = 0.0f;
    // Filled first so that entry 0 is non-null before resize; its null afterwards shows that old
    // contents are dropped too.
    pointers.fill(&sample);
    pointers.resize(4);
    EXPECT_EQ(pointers.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pointers[i], nullptr);
}

TEST(CBuffer2D, AllocatesZeroedRowsAndFills)
{
    CBuffer2D<float> matrix(2, 5);
    int rows = 0;
    EXPECT_TRUE(matrix.getCount(rows));
    EXPECT_EQ(rows, 2);
    for (int r = 0; r < 2; ++r)
    {
        float* row = nullptr;
        ASSERT_TRUE(matrix.getBuffer(r, row));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(row[i], 0.0f);
    }
    matrix.fill(0.25f);
    EXPECT_EQ(matrix.row(1)[4], 0.25f);
    // The matrix holds 0.25 at this point, so the zero read below shows that allocate clears.
    matrix.allocate(3, 2);
    EXPECT_EQ(matrix.rowCount(), 3);
    EXPECT_EQ(matrix.columnCount(), 2);
    EXPECT_EQ(matrix.row(2)[1], 0.0f);
}

TEST(CBuffer2D, IndexOutsideTheRowsYieldsNull)
{
    CBuffer2D<float> matrix(2, 4);
    for (int index : {2, -1, 1000})
    {
        float* row = matrix.row(0);
        EXPECT_FALSE(matrix.getBuffer(index, row)) << index;
        EXPECT_EQ(row, nullptr) << index;
    }
}
