#!/usr/bin/env bats
# The README as a reader copies from it.

@test "every inline command in the README stays on one line" {
	# Outside the indented code blocks, a line with an odd number of
	# backticks opens a span that the next line closes.
	awk '/^    / { next }
	gsub(/`/, "`") % 2 { print "line " NR ": " $0; split_span = 1 }
	END { exit split_span }' "$NONCE_SOURCE_DIR/README.md"
}
