#!/usr/bin/env bats
# The README and HACKING.md as a reader copies from them.

@test "every inline command in the README and HACKING.md stays on one line" {
	# Outside the indented code blocks, a line with an odd number of
	# backticks opens a span that the next line closes.
	awk '/^    / { next }
	gsub(/`/, "`") % 2 { print FILENAME ", line " FNR ": " $0; split_span = 1 }
	END { exit split_span }' "$NONCE_SOURCE_DIR/README.md" "$NONCE_SOURCE_DIR/HACKING.md"
}
