#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "byte_count.h"
#include "byte_source.h"

int main(int argc, char *argv[])
{
	// execve may start a program with an empty argument vector.
	const char *name = argc > 0 ? argv[0] : "";
	const int count = argc == 2 ? parse_byte_count(argv[1]) : 0;
	if (count == 0) {
		std::fprintf(stderr, "usage: %s N-BYTES\n", name);
		std::fflush(stderr);
		return 1;
	}

	// The buffer holds the whole line, so that where the C library writes
	// a full buffer in one call, as glibc does, the line goes out in one
	// write, whose failure is reported below; a pipe or a file system with
	// less room than the line may still take part of it. It is static, so
	// that it outlives any use the stream makes of it.
	static std::array<char, (2 * max_byte_count) + 1> line;
	std::setvbuf(stdout, line.data(), _IOFBF, line.size());
	seed_byte_source();
	for (int left = count; left > 0; --left)
		std::printf("%02x", draw_byte());
	std::putchar('\n');

	// Another C library may write part of the line before the close, and
	// the stream keeps the error of that write, while the close reports
	// its own and those of the file system (NFS defers some until then).
	const bool failed_earlier = std::ferror(stdout) != 0;
	int reason = errno;
	if (std::fclose(stdout) != 0)
		reason = errno;
	else if (!failed_earlier)
		return 0;
	std::fprintf(stderr, "%s: write error: %s\n", name,
	             std::strerror(reason));
	return 1;
}
