// Prints the C library's text for the error that its argument names, such
// as EIO, so that the tests expect the words of the C library that the
// tool is built with: glibc and musl word some errors otherwise.

#include <errno.h>
#include <stdio.h>
#include <string.h>

namespace
{

struct named_error {
	const char *name;
	int number;
};

constexpr named_error errors[] = {
    {"EAGAIN", EAGAIN}, {"EBADF", EBADF},   {"EFBIG", EFBIG},
    {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EPIPE", EPIPE},
};

} // namespace

int main(int argc, char *argv[])
{
	if (argc == 2) {
		for (const named_error &error : errors) {
			if (strcmp(argv[1], error.name) == 0) {
				puts(strerror(error.number));
				return 0;
			}
		}
	}
	fprintf(stderr,
	        "usage: error_text EAGAIN|EBADF|EFBIG|EIO|ENOSPC|EPIPE\n");
	return 2;
}
