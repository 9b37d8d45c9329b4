#pragma once

// Draws are 15-bit, the least range rand may have, so that a given draw
// becomes the same byte on every platform.
constexpr unsigned max_draw = 32767;

// Where rand's range is wider, the high-order bits are kept: they are the
// strongest bits of the usual generators. A 15-bit range is left as it is.
constexpr unsigned reduce_draw(unsigned raw, unsigned raw_max)
{
	return raw / ((raw_max + 1) / (max_draw + 1));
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
