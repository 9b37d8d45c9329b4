#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "byte_count.h"
#include "byte_source.h"

int main(int argc, char *argv[])
{
	// execve may start a program with an empty argument vector.
	const char *name = argc > 0 ? argv[0] : "";
	const int count = argc == 2 ? parse_byte_count(argv[1]) : 0;
	if (count == 0) {
		fprintf(stderr, "usage: %s N-BYTES\n", name);
		fflush(stderr);
		return 1;
	}

	// The line goes out in one write, whose failure is reported below. The
	// buffer holds it twice over, since a C library may keep part of it
	// (musl keeps 8 bytes for ungetc), and is static to outlive the stream.
	static char buffer[2 * ((2 * max_byte_count) + 1)];
	setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
	seed_byte_source();
	for (int left = count; left > 0; --left)
		printf("%02x", draw_byte());
	putchar('\n');

	// With the line in the buffer, glibc and musl write it at the close,
	// which reports its error, and those that NFS defers. A C library that
	// writes it before then leaves the error in the stream.
	const bool failed_earlier = ferror(stdout) != 0;
	int reason = errno;
	if (fclose(stdout) != 0)
		reason = errno;
	else if (!failed_earlier)
		return 0;
	fprintf(stderr, "%s: write error: %s\n", name, strerror(reason));
	return 1;
}
