#!/usr/bin/env bats
# The executable named by $NONCE under valgrind's memcheck.

setup() {
	: "${NONCE:?set NONCE to the executable under test}"
	command -v valgrind >/dev/null || skip "valgrind is not installed"
	[ -z "${NONCE_EMULATOR-}" ] ||
		skip "valgrind cannot run a tool under $NONCE_EMULATOR"
	log=$BATS_TEST_TMPDIR/memcheck.log
}

# memcheck STATUS ARGUMENT...: the run ends with STATUS, not with the status
# memcheck gives for an error or a leak of any kind.
memcheck() {
	local want_status=$1 status=0
	shift
	valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
		--errors-for-leak-kinds=all --log-file="$log" \
		"$NONCE" "$@" >/dev/null 2>&1 || status=$?
	[ "$status" -eq "$want_status" ] || { cat "$log"; false; }
}

@test "memcheck finds nothing wrong on a valid run and on the usage path" {
	#        status  arguments
	memcheck 0       16
	memcheck 0       4095
	memcheck 1       0
	memcheck 1
}
