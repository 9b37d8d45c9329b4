// Preloaded into a program, stops its clock at the second that FIXED_CLOCK
// gives. It answers time() as glibc has it without 64-bit time, and the
// __time64() that 32-bit builds with 64-bit time call in its place, so that
// a test can tell the two apart past 2038; faketime reaches only the first.

// Some systems, Debian 13 on 32-bit ARM among them, build with 64-bit
// time by default, which would make the time() defined here __time64().
#undef _TIME_BITS

#include <errno.h>
#include <stdlib.h>
#include <time.h>

namespace
{

long long fixed_second()
{
	const char *second = getenv("FIXED_CLOCK");
	return second == nullptr ? 0 : strtoll(second, nullptr, 10);
}

} // namespace

extern "C" {

// Built without 64-bit time, this is the time_t that time() takes, and a
// second that it cannot hold is an overflow.
time_t time(time_t *timer) noexcept
{
	const long long second = fixed_second();
	const auto clock = static_cast<time_t>(second);
	if (clock != second) {
		errno = EOVERFLOW;
		return -1;
	}
	if (timer != nullptr)
		*timer = clock;
	return clock;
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
