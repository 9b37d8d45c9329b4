#!/usr/bin/env bats
# The executable named by $NONCE with its clock stopped by the fixed clock,
# which faketime cannot do for a 32-bit build with 64-bit time. Such a
# build must seed with the right second past 2038, not with the -1 that
# time() gives there without 64-bit time.

# shellcheck source=tests/emulator.bash
source "$BATS_TEST_DIRNAME/emulator.bash"

setup() {
	: "${NONCE:?set NONCE to the executable under test}"
	: "${EXPECTED_LINE:?set EXPECTED_LINE to the expected_line helper}"
	: "${NONCE_AT_FIXED_CLOCK:-${FIXED_CLOCK_LIBRARY:?set FIXED_CLOCK_LIBRARY or NONCE_AT_FIXED_CLOCK}}"
}

# seeded SECOND SEED: the 8-byte line at SECOND is the generator's for SEED.
seeded() {
	local got want
	got=$(at_fixed_clock "$1" 8)
	want=$("${expected_line[@]}" "$2" 8)
	[ "$got" = "$want" ] || {
		printf 'at %s\n got: %s\nwant: %s\n' "$1" "$got" "$want"
		false
	}
}

@test "the seed is the second on the clock, past 2^31 and 2^32 seconds too" {
	#      second      seed
	seeded 1797595200  1797595200
	seeded 2147483647  2147483647
	seeded 2147483648  2147483648
	seeded 4102444800  4102444800
	seeded 4294967295  4294967295
	seeded 4294967297  1
}
