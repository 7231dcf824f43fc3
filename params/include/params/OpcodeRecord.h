// One parameter descriptor with its value, as the description reader fills it and
// the parameter table holds it. A plain fixed-size record: copied across layers,
// never shared. Default member values are the template every new entry starts from.
#pragma once

#include <cstdint>

enum OpcodeStyle : int32_t
{
    kStyleNone = -1,
    kStyleAutomatable = 0,
    kStyleControlable = 1,
    kStyleExternal = 2,
    kStyleOther = 3,
};

struct OpcodeRecord
{
    int32_t index = -1;         // entry number; decides where the record is installed
    float value = 0.0f;         // live value, physical units
    float min = 0.0f;           // lower end of the range
    float max = 1.0f;           // upper end of the range
    float step = 0.1f;          // quantisation step in physical units; 0 or less: continuous
    char name[64] = {};         // binds editor controls to the entry
    char friendlyName[64] = {}; // reported to the host
    char label[64] = {};        // unit label, UTF-8
    int32_t style = kStyleNone;
    int32_t trackChanges = 1; // changes of this entry set its change mark
    int32_t size = 4;         // 4: one float in value; more: a data block of that many bytes
    int32_t nTracks = 0;
    float defaultValue = 0.0f; // the description's `default`, physical units
    int32_t changed = 1;       // change mark
    float invRange = 1.0f;     // derived: 1 / (max - min)
    float stepCount = 100.0f;  // derived: (max - min) / step, or 0 when continuous
    int32_t controlIndex = -1; // editor control that shows the entry
    char encoding[32] = {'A', 'n', 's', 'i', 0};
    bool isUtf8 = false; // the description declared its texts UTF-8
};
