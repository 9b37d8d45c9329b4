# Loaded by the tests that run the built tool. Where it was built for
# another machine, NONCE_EMULATOR is the command that runs it there, as
# CMAKE_CROSSCOMPILING_EMULATOR gives it with its words joined by blanks,
# and the tool and its helpers run under it. The names in capitals come
# from the environment, the others are for the tests that load it.
# shellcheck disable=SC2034,SC2153
read -ra emulator <<<"${NONCE_EMULATOR-}"
nonce=("${emulator[@]}" "$NONCE")
expected_line=("${emulator[@]}" "$EXPECTED_LINE")
error_text=("${emulator[@]}" "$ERROR_TEXT")

# at_fixed_clock SECOND ARGUMENT...: runs the tool with its clock stopped at
# SECOND by tests/fixed_clock.cpp: linked into a copy of the static tool,
# NONCE_AT_FIXED_CLOCK, or preloaded into any other from FIXED_CLOCK_LIBRARY.
# The loader splits LD_PRELOAD at blanks, which a build tree's path may
# hold, so the library is preloaded by its name and found in its directory.
at_fixed_clock() {
	if [ -n "${NONCE_AT_FIXED_CLOCK-}" ]; then
		FIXED_CLOCK=$1 "${emulator[@]}" "$NONCE_AT_FIXED_CLOCK" "${@:2}"
	else
		FIXED_CLOCK=$1 LD_LIBRARY_PATH=${FIXED_CLOCK_LIBRARY%/*} LD_PRELOAD=${FIXED_CLOCK_LIBRARY##*/} \
			"${nonce[@]}" "${@:2}"
	fi
}

# signalled OPTION COMMAND...: replaces the shell with COMMAND, its
# handling of a signal set by env's OPTION. bash runs COMMAND, which env
# would take for one more variable where its path holds =.
signalled() {
	exec env "$1" bash -c 'exec "$@"' bash "${@:2}"
}

# open_broken_pipe: opens descriptor 4 on a pipe whose reader has gone.
open_broken_pipe() {
	mkfifo "$BATS_TEST_TMPDIR/fifo"
	# shellcheck disable=SC2094 # the reader opens it first, so neither blocks
	exec 5<>"$BATS_TEST_TMPDIR/fifo" 4>"$BATS_TEST_TMPDIR/fifo" 5<&-
}
