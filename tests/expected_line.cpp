// Prints the line that nonce prints when the C library's generator is
// seeded with SEED, worked out apart from the tool, in whole numbers, so
// that the tests can compare the two.

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char *argv[])
{
	if (argc != 3) {
		fprintf(stderr, "usage: expected_line SEED N-BYTES\n");
		return 2;
	}
	// NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp)
	srand(static_cast<unsigned>(strtoul(argv[1], nullptr, 10)));
	for (long left = strtol(argv[2], nullptr, 10); left > 0; --left) {
		// The draw is the top 15 bits of rand's range, whatever its
		// width; the byte is 255/32767 of it, rounded down.
		// NOLINTNEXTLINE(cert-msc30-c,cert-msc50-cpp)
		const long long draw = rand() * 32768LL / (RAND_MAX + 1LL);
		printf("%02llx", draw * 255 / 32767);
	}
	putchar('\n');
	return 0;
}
