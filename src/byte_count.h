#pragma once

#include <stdlib.h>

constexpr int max_byte_count = 4095;

// The argument reads as atoi reads it: leading white space, one optional
// sign, decimal digits, and the rest ignored. strtol is used because it
// saturates where atoi is undefined, so that a numeral of any length whose
// value lies outside the range is refused instead of wrapping into it.
// Returns 0 for a refused argument, since no run asks for zero bytes.
inline int parse_byte_count(const char *argument)
{
	const long count = strtol(argument, nullptr, 10);
	return count >= 1 && count <= max_byte_count ? static_cast<int>(count)
	                                             : 0;
}
