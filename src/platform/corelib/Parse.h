#pragma once
// Number and boolean parsing in the invariant culture.
//
// Integers: optional blanks (U+0009-000D, U+0020) around, one optional "+"/"-", decimal digits.
// Reals additionally take a decimal point, an exponent ("e5", "E-3") and "," thousands
// separators in the integer part; "NaN", "Infinity" and "-Infinity" (trimmed) name the special
// values. Bad text throws FormatException ("Input string was not in a correct format."), a
// value out of range OverflowException ("Value was either too large or too small for an
// Int32." and the like). The Try forms return false instead of throwing.

#include <cstdint>
#include <string_view>

namespace corelib {

int32_t ParseInt32(std::string_view text);
bool TryParseInt32(std::string_view text, int32_t& result);
int64_t ParseInt64(std::string_view text);
bool TryParseInt64(std::string_view text, int64_t& result);
uint32_t ParseUInt32(std::string_view text);
bool TryParseUInt32(std::string_view text, uint32_t& result);
uint64_t ParseUInt64(std::string_view text);
bool TryParseUInt64(std::string_view text, uint64_t& result);

// Base-16 text to int32: hexadecimal digits in either case after an optional "0x"/"0X", no
// blanks and no sign. Up to 32 bits; the top bit gives a negative value ("FFFFFFFF" -> -1).
// More bits throw OverflowException, anything else FormatException ("-" ArgumentException).
int32_t ParseHexInt32(std::string_view text);
bool TryParseHexInt32(std::string_view text, int32_t& result);

// Correctly rounded to nearest. Underflow gives a signed zero; overflow throws.
double ParseDouble(std::string_view text);
bool TryParseDouble(std::string_view text, double& result);
float ParseFloat(std::string_view text);
bool TryParseFloat(std::string_view text, float& result);

// "True"/"False" in any case, with white space (the full set) and NULs around.
// Otherwise FormatException("String was not recognized as a valid Boolean.").
bool ParseBool(std::string_view text);
bool TryParseBool(std::string_view text, bool& result);

}  // namespace corelib
