// Preloaded into a program, stops its clock at the second that FIXED_CLOCK
// gives. It answers time() as glibc has it without 64-bit time, and the
// __time64() that 32-bit builds with 64-bit time call in its place, so that
// a test can tell the two apart past 2038; faketime reaches only the first.

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace
{

long long fixed_second()
{
	const char *second = std::getenv("FIXED_CLOCK");
	return second == nullptr ? 0 : std::strtoll(second, nullptr, 10);
}

} // namespace

extern "C" {

// Without 64-bit time, glibc's time_t is a long, on 32-bit and 64-bit
// systems alike, and a second that a long cannot hold is an overflow.
long time(long *result)
{
	const long long second = fixed_second();
	if (second < LONG_MIN || second > LONG_MAX) {
		errno = EOVERFLOW;
		return -1;
	}
	if (result != nullptr)
		*result = static_cast<long>(second);
	return static_cast<long>(second);
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
long long __time64(long long *result)
{
	const long long second = fixed_second();
	if (result != nullptr)
		*result = second;
	return second;
}
}
