// The byte source's arithmetic: the scaling of every draw to a byte, and
// the reduction of any RAND_MAX range to the 15-bit draws.

#include "byte_source.h"

#include <array>
#include <climits>
#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

TEST(ByteFromDraw, EqualsExactIntegerScalingForEveryDraw)
{
	for (unsigned draw = 0; draw <= max_draw; ++draw)
		ASSERT_EQ(byte_from_draw(draw), 255 * draw / 32767)
		    << "draw " << draw;
}

TEST(ByteFromDraw, SpreadsTheDrawsUnevenly)
{
	std::array<unsigned, 256> draws_per_byte{};
	for (unsigned draw = 0; draw <= max_draw; ++draw)
		++draws_per_byte.at(byte_from_draw(draw));

	std::array<unsigned, 130> bytes_per_count{};
	for (unsigned byte = 0; byte < 255; ++byte)
		++bytes_per_count.at(draws_per_byte.at(byte));
	EXPECT_EQ(bytes_per_count[129], 127U);
	EXPECT_EQ(bytes_per_count[128], 128U);
	EXPECT_EQ(draws_per_byte[255], 1U);

	const std::initializer_list<std::pair<unsigned, unsigned>>
	    draw_and_byte = {
	        {0, 0},       {128, 0},     {129, 1},     {256, 1},
	        {16320, 127}, {16447, 127}, {16448, 128}, {16576, 128},
	        {32639, 254}, {32766, 254}, {32767, 255},
	    };
	for (const auto &[draw, byte] : draw_and_byte)
		EXPECT_EQ(byte_from_draw(draw), byte) << "draw " << draw;
}

TEST(ReduceDraw, LeavesFifteenBitDrawsAlone)
{
	for (unsigned draw = 0; draw <= max_draw; ++draw)
		ASSERT_EQ(reduce_draw(draw, 32767), draw);
}

TEST(ReduceDraw, KeepsTheHighBitsOfWiderDraws)
{
	constexpr unsigned raw_max = INT_MAX;
	const std::initializer_list<std::pair<unsigned, unsigned>>
	    raw_and_draw = {
	        {0, 0},
	        {65535, 0},
	        {65536, 1},
	        {0x40000000, 16384},
	        {raw_max - 65536, 32766},
	        {raw_max - 65535, 32767},
	        {raw_max, 32767},
	    };
	for (const auto &[raw, draw] : raw_and_draw)
		EXPECT_EQ(reduce_draw(raw, raw_max), draw) << "raw " << raw;
}

namespace
{

// Whether each draw takes the raw values from the one where an even split
// of 0 to RAW_MAX puts its start. Then 0 gives 0 and RAW_MAX gives 32767,
// and every draw is reached, in order, each by as many raw values as the
// next, give or take one.
testing::AssertionResult splits_evenly(unsigned raw_max)
{
	if (reduce_draw(0, raw_max) != 0)
		return testing::AssertionFailure() << "0 is not draw 0";
	if (reduce_draw(raw_max, raw_max) != max_draw)
		return testing::AssertionFailure()
		       << "the top is not the top draw";
	const unsigned long long range = raw_max + 1ULL;
	for (unsigned draw = 1; draw <= max_draw; ++draw) {
		const auto start = static_cast<unsigned>(
		    ((draw * range) + max_draw) / (max_draw + 1));
		if (reduce_draw(start - 1, raw_max) != draw - 1 ||
		    reduce_draw(start, raw_max) != draw)
			return testing::AssertionFailure()
			       << "draw " << draw << " does not start at "
			       << start;
	}
	return testing::AssertionSuccess();
}

} // namespace

TEST(ReduceDraw, SplitsAnyRangeEvenlyAndInOrder)
{
	for (const unsigned raw_max :
	     {32767U, 65535U, 0x7ffffffdU, 0x7fffffffU})
		EXPECT_TRUE(splits_evenly(raw_max)) << "RAND_MAX " << raw_max;
}
