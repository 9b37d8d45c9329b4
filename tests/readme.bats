#!/usr/bin/env bats
# The README and HACKING.md as a reader copies from them: their inline
# commands, the README's script example and HACKING.md's hardening-check
# line.

setup() {
	readme=$NONCE_SOURCE_DIR/README.md
}

@test "every inline command in the README and HACKING.md stays on one line" {
	# Outside the indented code blocks, a line with an odd number of
	# backticks opens a span that the next line closes.
	awk '/^    / { next }
	gsub(/`/, "`") % 2 { print FILENAME ", line " FNR ": " $0; split_span = 1 }
	END { exit split_span }' "$readme" "$NONCE_SOURCE_DIR/HACKING.md"
}

@test "the README's script example, run as written, logs a marker and writes 4095 bytes" {
	[ -z "${NONCE_EMULATOR-}" ] || skip "the tool runs under $NONCE_EMULATOR"
	command -v xxd >/dev/null || skip "xxd is not installed"
	local script work=$BATS_TEST_TMPDIR/work
	script=$(awk '/^In a script:$/ { found = 1; next }
		found && /^    / { print substr($0, 5); next }
		found && NF { exit }' "$readme")
	[ -n "$script" ]
	mkdir "$BATS_TEST_TMPDIR/bin" "$work"
	ln -s "$(readlink -f "$NONCE")" "$BATS_TEST_TMPDIR/bin/nonce"
	(cd "$work" && PATH=$BATS_TEST_TMPDIR/bin:$PATH bash -euc "$script")
	grep -Eqx 'run [0-9a-f]{16} started' "$work/build.log"
	[ "$(stat -c %s "$work/sample.bin")" -eq 4095 ]
}

@test "HACKING.md's hardening-check line passes on the tool as it ships" {
	[[ -n ${NONCE_HARDENED-} && $NONCE_COMPILER == GNU && -z ${NONCE_AT_FIXED_CLOCK-} ]] ||
		skip "the tool is not g++'s hardened build against glibc"
	command -v hardening-check >/dev/null || skip "devscripts is not installed"
	local line
	line=$(sed -n 's|^    \(hardening-check .*\) build/release/nonce$|\1|p' \
		"$NONCE_SOURCE_DIR/HACKING.md")
	[ -n "$line" ]
	bash -c "$line \"\$0\"" "$NONCE"
}
