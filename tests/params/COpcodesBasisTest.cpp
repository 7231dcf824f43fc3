/*
 * Pins down the behaviour of ZarvexOpcodes, a fixed-size table of parameter entries: conversion
 * between normalised and physical values, change marks and their counter, raw data blocks, and
 * bulk installation of records. Each test builds its own table. Adding a tracked entry already
 * marks it as changed, so several tests clear that mark before they look for a new one. The last
 * test runs a writer and a reader thread on one entry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "params/ZarvexOpcodes.h"

namespace
{

struct QuantizeCase
{
    // normalized goes in and expected is the physical value that must come out. A step of 0 means
    // no rounding to steps.
    float min, max, step, normalized, expected;
};

// Worked by hand from the rule v = floor(stepCount x n + 0.5) x step + min.
const QuantizeCase kQuantizeCases[] = {
    {0.0f, 20.0f, 0.1f, 0.5f, 10.0f},       // 200 steps: 100 x 0.1
    {1.0f, 11.0f, 0.5f, 0.33f, 4.5f},       // 20 steps: floor(7.1) = 7 -> 3.5 + 1
    {-100.0f, 100.0f, 0.0f, 0.25f, -50.0f}, // continuous
    {0.0f, 1.0f, 1.0f, 0.49f, 0.0f},        // one step: rounds down
    {0.0f, 1.0f, 1.0f, 0.5f, 1.0f},         // and up at the half
    {0.0f, 100.0f, 1.0f, 1.5f, 150.0f},     // no clamping outside 0..1
    {0.0f, 100.0f, 2.0f, 0.005f, 0.0f},     // below half a step: zero
    {0.1f, 20.0f, 0.1f, 30.0f / 199.0f, 3.1f},
};

TEST(COpcodesBasis, QuantizeTable)
{
    for (const QuantizeCase& c : kQuantizeCases)
    {
        ZarvexOpcodes table(1);
        // The arguments run index, value, min, max, step, label, name, friendly name, style,
        // tracked, size.
        table.addParameter(0, c.min, c.min, c.max, c.step, "", "p", nullptr, kStyleAutomatable, true, 4);
        EXPECT_FLOAT_EQ(table.quantize(0, c.normalized), c.expected)
            << c.min << ".." << c.max << " / " << c.step;
        table.setNormalized(0, c.normalized);
        EXPECT_FLOAT_EQ(table.getValue(0), c.expected);
    }
}

TEST(COpcodesBasis, ContinuousEntryRoundTripsNormalised)
{
    ZarvexOpcodes table(1);
    table.addParameter(0, 0.0f, -100.0f, 100.0f, 0.0f, "", "p", "", kStyleAutomatable, true, 4);
    table.setNormalized(0, 0.25f);
    EXPECT_FLOAT_EQ(table.getValue(0), -50.0f);
    // (-50 + 100) / 200 = 0.25, so nothing is lost on the way back. The step count of 0 below goes
    // with a continuous entry.
    EXPECT_FLOAT_EQ(table.getNormalized(0), 0.25f);
    EXPECT_FLOAT_EQ(table.getStepCount(0), 0.0f);
}

TEST(COpcodesBasis, TemplateEntriesAndAddParameter)
{
    ZarvexOpcodes table(7);
    OpcodeRecord r;
    ASSERT_TRUE(table.getRecord(3, r));
    // An entry not yet added reports index -1, template defaults and no change mark.
    EXPECT_EQ(r.index, -1);
    EXPECT_FLOAT_EQ(r.max, 1.0f);
    EXPECT_FLOAT_EQ(r.step, 0.1f);
    EXPECT_STREQ(r.encoding, "Ansi");
    EXPECT_EQ(table.getChangedCount(), 0);

    table.addParameter(3, 68.0f, 0.0f, 100.0f, 1.0f, "%", "Wet", nullptr, kStyleAutomatable, true, 4);
    ASSERT_TRUE(table.getRecord(3, r));
    EXPECT_EQ(r.index, 3);
    EXPECT_FLOAT_EQ(r.value, 68.0f);
    EXPECT_FLOAT_EQ(r.defaultValue, 68.0f);
    EXPECT_STREQ(r.friendlyName, "Wet"); // taken from the name
    EXPECT_STREQ(r.label, "%");
    // Both derived fields follow from the range: 1 / (100 - 0) = 0.01, and (100 - 0) / 1 = 100
    // steps.
    EXPECT_FLOAT_EQ(r.invRange, 0.01f);
    EXPECT_FLOAT_EQ(r.stepCount, 100.0f);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(table.getChangedCount(), 1);
    EXPECT_FLOAT_EQ(table.getNormalizedDefault(3), 0.68f);
}

TEST(COpcodesBasis, UnitRangeHasExactInverse)
{
    ZarvexOpcodes table(1);
    table.addParameter(0, 0.0f, 0.25f, 1.25f, 0.0f, "", "p", "", kStyleAutomatable, true, 4);
    OpcodeRecord r;
    table.getRecord(0, r);
    // Compared without tolerance: 1.25 - 0.25 is exactly 1 in binary, so the inverse must be exact
    // too.
    EXPECT_EQ(r.invRange, 1.0f);
}

TEST(COpcodesBasis, EmptyRangeDoesNotDivideByZero)
{
    ZarvexOpcodes table(1);
    table.addParameter(0, 5.0f, 5.0f, 5.0f, 0.0f, "", "p", "", kStyleAutomatable, true, 4);
    // With min equal to max the range has no finite inverse. The table must answer 0 for the
    // normalised value and min for the quantised one.
    EXPECT_EQ(table.getNormalized(0), 0.0f);
    EXPECT_EQ(table.quantize(0, 0.7f), 5.0f);
}

TEST(COpcodesBasis, RecordOutsideTableIsNotInstalled)
{
    ZarvexOpcodes table(2);
    OpcodeRecord r;
    // Both neighbours of the valid range 0..1 are tried. -1 is also the index an unfilled entry
    // reports, so installing such a record must do nothing.
    r.index = 2;
    r.value = 9.0f;
    table.installRecord(r);
    r.index = -1;
    table.installRecord(r);
    EXPECT_EQ(table.getChangedCount(), 0);
    EXPECT_EQ(table.getValue(0), 0.0f);
    EXPECT_EQ(table.getValue(1), 0.0f);
}

TEST(COpcodesBasis, TextsAreTerminatedOnInstall)
{
    ZarvexOpcodes table(1);
    OpcodeRecord r;
    r.index = 0;
    // The arrays are filled to the last byte with no terminator, so the 63 characters read back
    // show that the table ended each text itself.
    std::memset(r.name, 'n', sizeof(r.name));
    std::memset(r.friendlyName, 'f', sizeof(r.friendlyName));
    std::memset(r.label, 'l', sizeof(r.label));
    table.installRecord(r);
    OpcodeRecord out;
    table.getRecord(0, out);
    EXPECT_EQ(std::string(out.name), std::string(63, 'n'));
    EXPECT_EQ(std::string(out.friendlyName), std::string(63, 'f'));
    EXPECT_EQ(std::string(out.label), std::string(63, 'l'));
}

TEST(COpcodesBasis, MarksAndCounterStayInStep)
{
    ZarvexOpcodes table(3);
    for (int i = 0; i < 3; ++i)
        table.addParameter(i, 0.0f, 0.0f, 1.0f, 0.0f, "", "p", "", kStyleAutomatable, true, 4);
    EXPECT_EQ(table.getChangedCount(), 3);

    table.getValueAndClear(0);
    table.getNormalizedAndClear(1);
    EXPECT_FALSE(table.isChanged(0));
    EXPECT_FALSE(table.isChanged(1));
    EXPECT_TRUE(table.isChanged(2));
    EXPECT_EQ(table.getChangedCount(), 1);

    table.clearChanged(0); // already clear: no change of the counter
    EXPECT_EQ(table.getChangedCount(), 1);
    table.markChanged(2); // already set
    EXPECT_EQ(table.getChangedCount(), 1);

    table.setValue(0, 0.5f);
    EXPECT_TRUE(table.isChanged(0));
    EXPECT_EQ(table.getChangedCount(), 2);

    // Entries 0 and 2 are already marked, so just entry 1 adds to the count: 2 becomes 3, not 5.
    table.markAllChanged();
    EXPECT_EQ(table.getChangedCount(), 3);
}

TEST(COpcodesBasis, UntrackedEntryIsNeverMarked)
{
    ZarvexOpcodes table(2);
    table.addParameter(0, 0.0f, 0.0f, 1.0f, 0.0f, "", "tracked", "", kStyleAutomatable, true, 4);
    // The false argument turns tracking off: values are still stored, but no mark is set, not even
    // by markAllChanged.
    table.addParameter(1, 0.0f, 0.0f, 1.0f, 0.0f, "", "quiet", "", kStyleAutomatable, false, 4);
    EXPECT_EQ(table.getChangedCount(), 1);
    table.setValue(1, 0.75f);
    EXPECT_FALSE(table.isChanged(1));
    EXPECT_EQ(table.getValue(1), 0.75f);
    table.markAllChanged();
    EXPECT_FALSE(table.isChanged(1));
    EXPECT_EQ(table.getChangedCount(), 1);
}

TEST(COpcodesBasis, IndexOutsideTableIsIgnored)
{
    ZarvexOpcodes table(2);
    table.addParameter(0, 0.5f, 0.0f, 1.0f, 0.0f, "", "p", "", kStyleAutomatable, true, 4);
    for (int32_t bad : {-1, 2, 1000})
    {
        table.setValue(bad, 1.0f);
        table.setNormalized(bad, 1.0f);
        table.markChanged(bad);
        table.clearChanged(bad);
        table.setControlIndex(bad, 3);
        EXPECT_EQ(table.getValue(bad), 0.0f);
        EXPECT_EQ(table.getNormalized(bad), 0.0f);
        EXPECT_EQ(table.quantize(bad, 0.5f), 0.0f);
        EXPECT_EQ(table.toNormalized(bad, 0.5f), 0.0f);
        EXPECT_FALSE(table.isChanged(bad));
        EXPECT_EQ(table.getDataSize(bad), 0);
        EXPECT_EQ(table.descriptor(bad), nullptr);
        OpcodeRecord r;
        EXPECT_FALSE(table.getRecord(bad, r));
    }
    // The mark from addParameter and the stored 0.5 must both survive the calls with bad indices.
    EXPECT_EQ(table.getChangedCount(), 1);
    EXPECT_EQ(table.getValue(0), 0.5f);
}

TEST(COpcodesBasis, DataEntryCopiesStayInsideTheBlock)
{
    ZarvexOpcodes table(1);
    table.addParameter(0, 0.0f, 0.0f, 1.0f, 0.0f, "", "blob", "", kStyleExternal, true, 8);
    EXPECT_TRUE(table.isDataEntry(0));
    EXPECT_EQ(table.getDataSize(0), 8);

    // Preset to ones, so zeros read back must come from the block. A length of 0 asks for the
    // whole block, here 8 bytes.
    unsigned char zero[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    table.getData(0, zero, 0, 0);
    for (unsigned char b : zero)
        EXPECT_EQ(b, 0) << "new blocks are zero-filled";

    const unsigned char source[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Drops the mark left by addParameter, so the one seen below can only come from setData.
    table.getValueAndClear(0);
    table.setData(0, source, 12, 4); // only 4 bytes fit behind offset 4
    EXPECT_TRUE(table.isChanged(0));
    // Two bytes longer than the block: the last two must keep 0xEE, or the copy ran past the
    // block's 8 bytes.
    unsigned char out[10] = {};
    std::memset(out, 0xEE, sizeof(out));
    table.getDataAndClear(0, out, 0, 0);
    const unsigned char expected[10] = {0, 0, 0, 0, 1, 2, 3, 4, 0xEE, 0xEE};
    EXPECT_EQ(0, std::memcmp(out, expected, sizeof(expected)));
    EXPECT_FALSE(table.isChanged(0));

    // Offsets outside the block and null pointers change nothing.
    table.setData(0, source, 4, 8);
    table.setData(0, source, 4, -1);
    table.setData(0, nullptr, 4, 0);
    table.getData(0, nullptr, 4, 0);
    // getDataAndClear left the mark clear, and it stays so only if none of these calls counted as
    // a change. Offset 8 is already outside a block of 8.
    EXPECT_FALSE(table.isChanged(0));
}

TEST(COpcodesBasis, SmallDataEntryWithoutBlockIsHarmless)
{
    ZarvexOpcodes table(1);
    table.addParameter(0, 0.0f, 0.0f, 1.0f, 0.0f, "", "odd", "", kStyleExternal, true, 2);
    EXPECT_TRUE(table.isDataEntry(0));
    const unsigned char source[2] = {1, 2};
    unsigned char out[2] = {7, 7};
    table.setData(0, source, 0, 0);
    table.getData(0, out, 0, 0);
    // Still 7: this 2-byte entry reports itself as a data entry but has nothing to copy.
    EXPECT_EQ(out[0], 7);
}

TEST(COpcodesBasis, InstallRecordsWithoutKeepReplacesValues)
{
    ZarvexOpcodes table(2);
    table.addParameter(0, 0.2f, 0.0f, 1.0f, 0.0f, "", "a", "", kStyleAutomatable, true, 4);
    OpcodeRecord records[3];
    for (int i = 0; i < 3; ++i)
    {
        records[i].index = i;
        records[i].value = 10.0f + i;
        records[i].max = 100.0f;
    }
    table.installRecords(records, 3, false); // the third does not fit and is cut
    EXPECT_EQ(table.getValue(0), 10.0f);
    EXPECT_EQ(table.getValue(1), 11.0f);
    EXPECT_EQ(table.getMax(1), 100.0f);
    // Entry 1 was never added, yet installing its record counts as a change as well.
    EXPECT_EQ(table.getChangedCount(), 2);
}

TEST(COpcodesBasis, InstallRecordsWithKeepKeepsFloatEntries)
{
    ZarvexOpcodes table(1);
    table.addParameter(0, 0.2f, 0.0f, 1.0f, 0.0f, "", "a", "", kStyleAutomatable, true, 4);
    OpcodeRecord record;
    record.index = 0;
    record.value = 0.9f;
    record.max = 50.0f;
    std::strcpy(record.name, "other");
    table.installRecords(&record, 1, true);
    // With keep set, a float entry holds on to its range and name too, not just its value.
    EXPECT_EQ(table.getValue(0), 0.2f);
    EXPECT_EQ(table.getMax(0), 1.0f);
    EXPECT_STREQ(table.descriptor(0)->name, "a");
    EXPECT_FALSE(table.isChanged(0)); // the value was read with getValueAndClear
}

TEST(COpcodesBasis, InstallRecordsWithKeepKeepsDataBytes)
{
    ZarvexOpcodes table(1);
    table.addParameter(0, 0.0f, 0.0f, 1.0f, 0.0f, "", "blob", "", kStyleExternal, true, 8);
    const unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    table.setData(0, bytes, 0, 0);

    OpcodeRecord record;
    record.index = 0;
    record.size = 6; // smaller block: the first six bytes survive
    std::strcpy(record.name, "blob2");
    table.installRecords(&record, 1, true);
    EXPECT_EQ(table.getDataSize(0), 6);
    // Unlike a float entry, a data entry takes over the incoming name and size; its bytes are what
    // is carried across.
    EXPECT_STREQ(table.descriptor(0)->name, "blob2");
    unsigned char out[6] = {};
    table.getData(0, out, 0, 0);
    EXPECT_EQ(0, std::memcmp(out, bytes, 6));
}

TEST(COpcodesBasis, LoadDepthNeverGoesBelowZero)
{
    ZarvexOpcodes table(1);
    // If an unmatched endLoad took the depth to -1, the next beginLoad would bring it to 0 and a
    // running load would look like none.
    table.endLoad();
    EXPECT_EQ(table.getLoadDepth(), 0);
    table.beginLoad();
    table.beginLoad();
    EXPECT_EQ(table.getLoadDepth(), 2);
    table.endLoad();
    table.endLoad();
    table.endLoad();
    EXPECT_EQ(table.getLoadDepth(), 0);
}

// A value stored while another thread consumes marks is never lost: after both
// threads finish, either the mark is still set or the consumer saw the last value.
TEST(COpcodesBasis, ConcurrentProducerAndConsumerLoseNoChange)
{
    ZarvexOpcodes table(1);
    table.addParameter(0, 0.0f, 0.0f, 100000.0f, 0.0f, "", "p", "", kStyleAutomatable, true, 4);
    table.getValueAndClear(0);
    constexpr int kWrites = 20000;
    float lastSeen = -1.0f;
    std::thread consumer(
        [&]
        {
            // Four polls per write, with no guarantee which thread ends first. The check after the
            // join picks up whatever the consumer left.
            for (int i = 0; i < kWrites * 4; ++i)
                if (table.isChanged(0))
                    lastSeen = table.getValueAndClear(0);
        });
    // If a store could slip in between reading the value and clearing the mark, its mark would be
    // lost and lastSeen could end below 20000. Whole numbers this small are exact in float, so the
    // final comparison needs no tolerance.
    for (int i = 1; i <= kWrites; ++i)
        table.setValue(0, static_cast<float>(i));
    // lastSeen has no lock of its own, so this thread may touch it only after the join.
    consumer.join();
    if (table.isChanged(0))
        lastSeen = table.getValueAndClear(0);
    EXPECT_EQ(lastSeen, static_cast<float>(kWrites));
    EXPECT_EQ(table.getChangedCount(), 0);
}

} // namespace
