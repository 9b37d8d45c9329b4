#include "byte_source.h"

#include <stdlib.h>
#include <time.h>

// The clock seed and rand are what the tool is: its bytes are meant to be
// the same for every run in a second, and its manual says not to use them
// as secrets.
void seed_byte_source()
{
	// NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp)
	srand(static_cast<unsigned>(time(nullptr)));
}

unsigned draw_byte()
{
	// NOLINTNEXTLINE(cert-msc30-c,cert-msc50-cpp)
	const int raw = rand();
	return byte_from_draw(
	    reduce_draw(static_cast<unsigned>(raw), RAND_MAX));
}
