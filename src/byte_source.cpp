#include "byte_source.h"

#include <cstdlib>
#include <ctime>

static_assert((RAND_MAX + 1U) % (max_draw + 1) == 0,
              "reduce_draw needs rand's range to be whole 15-bit ranges");

void seed_byte_source()
{
	std::srand(static_cast<unsigned>(std::time(nullptr)));
}

unsigned draw_byte()
{
	return byte_from_draw(
	    reduce_draw(static_cast<unsigned>(std::rand()), RAND_MAX));
}
