// The factory bank: ten programs as a bank chunk written in hexadecimal digits.
#pragma once

#include <cstddef>

// 1760 digits and the terminating NUL.
constexpr size_t kZarvexFactoryBankStoredLength = 1761;
extern const char kZarvexFactoryBank[kZarvexFactoryBankStoredLength];
