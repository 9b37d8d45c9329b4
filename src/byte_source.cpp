#include "byte_source.h"

#include <cstdlib>
#include <ctime>

// The clock seed and rand are what the tool is: its bytes are meant to be
// the same for every run in a second, and its manual says not to use them
// as secrets.
void seed_byte_source()
{
	// NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp)
	std::srand(static_cast<unsigned>(std::time(nullptr)));
}

unsigned draw_byte()
{
	// NOLINTNEXTLINE(cert-msc30-c,cert-msc50-cpp)
	const int raw = std::rand();
	return byte_from_draw(
	    reduce_draw(static_cast<unsigned>(raw), RAND_MAX));
}
