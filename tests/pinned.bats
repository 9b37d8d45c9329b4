#!/usr/bin/env bats
# The executable named by $NONCE with its clock stopped by faketime, or by
# the fixed clock where faketime cannot stop it. Its line must be the one
# that $EXPECTED_LINE works out, apart from the tool, from the C library's
# generator seeded with that second, and the one that the README and the
# manual show.

# shellcheck source=tests/emulator.bash
source "$BATS_TEST_DIRNAME/emulator.bash"

setup() {
	: "${NONCE:?set NONCE to the executable under test}"
	: "${EXPECTED_LINE:?set EXPECTED_LINE to the expected_line helper}"
	: "${NONCE_AT_FIXED_CLOCK:-${FIXED_CLOCK_LIBRARY:?set FIXED_CLOCK_LIBRARY or NONCE_AT_FIXED_CLOCK}}"
	# Why faketime cannot stop the tool's clock here, if it cannot. It
	# keeps its clock in POSIX shared memory, which a system whose /dev/shm
	# only root may write denies an ordinary user.
	local refused
	if ((${#emulator[@]})); then
		no_faketime="the tool runs under $NONCE_EMULATOR"
	elif [ -n "${NONCE_AT_FIXED_CLOCK-}" ]; then
		no_faketime="faketime cannot stop the clock of a statically linked tool"
	elif ! command -v faketime >/dev/null; then
		no_faketime="faketime is not installed"
	elif ! refused=$(faketime -f '2026-12-18 12:00:00' true 2>&1); then
		no_faketime="faketime cannot run here: ${refused%%$'\n'*}"
	else
		no_faketime=
	fi
	# faketime reads the time it is given as local time.
	export TZ=UTC
}

# at SECOND ARGUMENT...: runs the tool with the clock stopped at SECOND.
at() {
	if [ -z "$no_faketime" ]; then
		faketime -f "$(date -d "@$1" '+%F %T')" "${nonce[@]}" "${@:2}"
	else
		at_fixed_clock "$@" 2>/dev/null
	fi
}

# pinned SECOND SEED N: the N-byte line of SECOND is the generator's for SEED.
pinned() {
	local got want
	got=$(at "$1" "$3")
	want=$("${expected_line[@]}" "$2" "$3")
	[ "$got" = "$want" ] || {
		printf 'at %s\n got: %s\nwant: %s\n' "$1" "$got" "$want"
		false
	}
}

@test "each byte is the scaled draw of the generator seeded with the second" {
	#      second      seed        bytes
	pinned 1797595200  1797595200  1
	pinned 1797595200  1797595200  8
	pinned 1797595200  1797595200  16
	pinned 1797595200  1797595200  4095
	pinned 2147483647  2147483647  8
	pinned 2147483647  2147483647  16
	pinned 2147483647  2147483647  4095
	pinned 2147483648  2147483648  8
	pinned 2147483648  2147483648  16
	pinned 2147483648  2147483648  4095
	# srand takes an unsigned int, so past 2^32 the seconds wrap around.
	pinned 4294967297  1           8
	pinned 4294967297  1           16
	pinned 4294967297  1           4095
	[ "$(at 4294967297 4095)" = "$(at 1 4095)" ]
}

@test "runs in one second print the same bytes, and the next second others" {
	local short long next
	short=$(at 1797595200 8)
	long=$(at 1797595200 4095)
	next=$(at 1797595201 4095)
	[[ $long == "$short"* ]]
	[ "$next" != "$long" ]
}

# examples_hold: each faketime command in the code of the text on
# standard input, run as written with nonce on the PATH, prints the line
# that follows it. A command may follow a "$ " prompt; the line after it
# is the next line of code, or else the first "prints `LINE`" of the text.
examples_hold() {
	local command shown got found=
	while IFS= read -r command && IFS= read -r shown; do
		found=yes
		got=$(bash -c "$command" </dev/null)
		[ "$got" = "$shown" ] || {
			printf '%s\n  got: %s\nshown: %s\n' "$command" "$got" "$shown"
			return 1
		}
	done < <(awk 'command && /^    +[^ ]/ { sub(/^ */, ""); print; command = 0 }
		command && match($0, /prints `[^`]*`/) { print substr($0, RSTART + 8, RLENGTH - 9); command = 0 }
		/^    +(\$ )?(TZ=[^ ]* )?faketime / { sub(/^ *(\$ )?/, ""); print; command = 1 }')
	[ -n "$found" ]
}

@test "every faketime example in the README and the manual prints its line" {
	[ -z "$no_faketime" ] || skip "$no_faketime"
	command -v man >/dev/null || skip "man is not installed"
	mkdir "$BATS_TEST_TMPDIR/bin"
	ln -s "$(readlink -f "$NONCE")" "$BATS_TEST_TMPDIR/bin/nonce"
	PATH=$BATS_TEST_TMPDIR/bin:$PATH
	unset TZ

	examples_hold <"$NONCE_SOURCE_DIR/README.md"
	MANWIDTH=200 man -l "$NONCE_BUILD_DIR/nonce.1" 2>/dev/null | examples_hold
}

@test "the README's line for the static build is the one it prints at the example's second" {
	[ -n "${NONCE_AT_FIXED_CLOCK-}" ] || skip "the tool is not the static build"
	local readme=$NONCE_SOURCE_DIR/README.md example shown got
	example=$(grep -m 1 '^    TZ=UTC faketime ' "$readme")
	[[ $example =~ -f\ \'([^\']*)\'\ nonce\ ([0-9]+)$ ]]
	# The text may wrap anywhere between its words.
	shown=$(tr -s ' \n' '  ' <"$readme" |
		sed -n 's/.*with musl, prints `\([0-9a-f]*\)`.*/\1/p')
	[ -n "$shown" ]
	got=$(at_fixed_clock "$(date -d "${BASH_REMATCH[1]} UTC" +%s)" \
		"${BASH_REMATCH[2]}" 2>/dev/null)
	[ "$got" = "$shown" ] || { printf ' got: %s\nshown: %s\n' "$got" "$shown"; false; }
}
