#!/usr/bin/env bats
# The README and HACKING.md as a reader copies from them: their inline
# commands, the README's script example and HACKING.md's hardening-check
# line, and the lists that the README shares with .ci/run: the packages
# its commands install, and the tools without which tests skip.

setup() {
	readme=$NONCE_SOURCE_DIR/README.md
	ci=$NONCE_SOURCE_DIR/.ci/run
}

@test "every inline command in the README and HACKING.md stays on one line" {
	# Outside the indented code blocks, a line with an odd number of
	# backticks opens a span that the next line closes.
	awk '/^    / { next }
	gsub(/`/, "`") % 2 { print FILENAME ", line " FNR ": " $0; split_span = 1 }
	END { exit split_span }' "$readme" "$NONCE_SOURCE_DIR/HACKING.md"
}

@test "CI installs every package that a README command installs" {
	local installed listed package missing=
	installed=" $(sed -n '/^packages=(/,/)/p' "$ci" | tr -d '()' |
		sed 's/^packages=//' | tr -s ' \t\n' ' ') "
	listed=$(sed -n 's/.*apt-get install -y --no-install-recommends \([^&]*\).*/\1/p' \
		"$readme")
	[ -n "$listed" ]
	for package in $listed; do
		[[ $installed == *" $package "* ]] || missing+=" $package"
	done
	[ -z "$missing" ] || { echo "not in .ci/run:$missing"; false; }
}

@test "CI hides every tool that the README says the tests can do without" {
	local tools hidden tool pattern found missing=
	tools=$(tr -s ' \n' '  ' <"$readme" |
		grep -o 'Without [^.]*, the tests that need them skip' |
		sed 's/^Without //; s/, the tests that need them skip$//')
	hidden=$(sed -n 's/^\t\(valgrind.*\)) ;;$/\1/p' "$ci")
	[ -n "$tools" ] && [ -n "$hidden" ]
	for tool in ${tools//,/ }; do
		[ "$tool" != or ] || continue
		found=
		for pattern in ${hidden//|/ }; do
			# shellcheck disable=SC2053
			[[ $tool == $pattern ]] && found=yes
		done
		[ -n "$found" ] || missing+=" $tool"
	done
	[ -z "$missing" ] || { echo "not hidden by .ci/run:$missing"; false; }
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
