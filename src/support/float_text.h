#pragma once
// Floating-point numbers as text: the shortest decimal digits that read back to the same value,
// laid out the way record JSON writes them. A whole number keeps ".0" (2.0); plain notation is
// used while the value has at most 16 digits before the decimal point and no more than four zeros
// after it (1e15 -> "1000000000000000.0", 1e16 -> "1e16", 0.00001 -> "0.00001", 1.5e-6 ->
// "1.5e-6"). Non-finite values give "NaN", "inf" and "-inf"; writers put null in their place.

#include <string>

namespace quorvex {

std::string float_text(double value);

}  // namespace quorvex
