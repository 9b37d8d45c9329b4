#pragma once

// Draws are 15-bit, the least range rand may have, so that a given draw
// becomes the same byte on every platform.
constexpr unsigned max_draw = 32767;

// Where rand's range is wider, each raw value takes the draw at the same
// fraction of the range, so that the draws stay in order and as even as the
// range allows. Where the range is a power of two, as on glibc, that is its
// high-order bits, the strongest bits of the usual generators; a 15-bit
// range is left as it is.
constexpr unsigned reduce_draw(unsigned raw, unsigned raw_max)
{
	return static_cast<unsigned>(raw * (max_draw + 1ULL) /
	                             (raw_max + 1ULL));
}

// The scale maps only the top draw to 255, so ff is rarer than the other
// bytes. It stays as it is: another scale would change the line that a
// given second prints.
constexpr unsigned byte_from_draw(unsigned draw)
{
	return static_cast<unsigned>(draw * 255.0 / 32767.0);
}

void seed_byte_source();
unsigned draw_byte();
