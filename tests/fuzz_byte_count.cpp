// Checks the byte count conversion against a model that reads the argument
// the plain way: white space, one sign, then the digits, compared as text so
// that no numeral is too long for it.

#include "byte_count.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// Returns the count's digits without leading zeros, or "" where refused.
std::string model_byte_count(const std::string &argument)
{
	std::size_t at = argument.find_first_not_of(" \t\n\v\f\r");
	if (at == std::string::npos)
		return "";
	const bool negative = argument[at] == '-';
	if (negative || argument[at] == '+')
		++at;
	std::string digits = argument.substr(
	    at, argument.find_first_not_of("0123456789", at) - at);
	digits.erase(0, digits.find_first_not_of('0'));
	const bool in_range =
	    !digits.empty() &&
	    (digits.size() < 4 || (digits.size() == 4 && digits <= "4095"));
	return negative || !in_range ? "" : digits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size)
{
	// An argument ends at its first NUL, as it does in an argument vector.
	const auto *text = reinterpret_cast<const char *>(data);
	const std::string argument(text, std::find(text, text + size, '\0'));

	const int count = parse_byte_count(argument.c_str());
	const std::string expected = model_byte_count(argument);
	if (count == 0 ? !expected.empty() : std::to_string(count) != expected)
		std::abort();
	return 0;
}
