#!/usr/bin/env bats
# Black-box tests of the nonce executable named by $NONCE. Each test is a
# table: one row a case, its columns the expected status and output, then
# the arguments.

# shellcheck source=tests/emulator.bash
source "$BATS_TEST_DIRNAME/emulator.bash"

setup() {
	: "${NONCE:?set NONCE to the executable under test}"
	: "${EXPECTED_LINE:?set EXPECTED_LINE to the expected_line helper}"
	out=$BATS_TEST_TMPDIR/out
	err=$BATS_TEST_TMPDIR/err
}

# named NAME RUN...: RUN prints NAME as the program in its usage line, the
# line alone on standard error, nothing on standard output, and fails.
named() {
	local name=$1 status=0
	shift
	"$@" >"$out" 2>"$err" || status=$?
	[ "$status" -eq 1 ]
	[ ! -s "$out" ]
	printf 'usage: %s N-BYTES\n' "$name" | cmp - "$err"
}

# check STATUS OUTPUT ARGUMENT...
# OUTPUT is a byte count, for a line of twice that many lowercase hex digits
# and a newline with nothing on standard error, or "usage", for the usage
# line as named checks it.
check() {
	local want_status=$1 want_output=$2 status=0
	shift 2
	if [ "$want_output" = usage ]; then
		[ "$want_status" -eq 1 ]
		named "$NONCE" "${nonce[@]}" "$@"
		return
	fi
	"${nonce[@]}" "$@" >"$out" 2>"$err" || status=$?
	[ "$status" -eq "$want_status" ]
	[ ! -s "$err" ]
	[ "$(wc -c <"$out")" -eq $((2 * want_output + 1)) ]
	grep -Eqx "[0-9a-f]{$((2 * want_output))}" "$out"
}

@test "the byte count and the forms it is accepted in" {
	#     status  output  arguments
	check 0       1       1
	check 0       16      16
	check 0       4095    4095
	check 0       12      12abc
	check 0       12      ' 12'
	check 0       12      $'\t\n\v\f\r 12'
	check 0       12      +12
	check 0       12      012
	check 0       12      0000000000000000000000012
	check 0       1       1e3
	check 0       16      16k
	check 0       5       "$(printf '%0100000d' 5)"
}

@test "every other invocation gets the usage line alone" {
	#     status  output  arguments
	check 1       usage
	check 1       usage   8 8
	check 1       usage   1 ''
	check 1       usage   0
	check 1       usage   -0
	check 1       usage   4096
	check 1       usage   -1
	check 1       usage   -4095
	check 1       usage   -2147483648
	check 1       usage   ''
	check 1       usage   ' '
	check 1       usage   abc
	check 1       usage   0x10
	check 1       usage   ++12
	check 1       usage   '- 12'
	check 1       usage   --help
	check 1       usage   -h
	check 1       usage   --
	check 1       usage   -- 8
	check 1       usage   2147483647
	check 1       usage   2147483649
	check 1       usage   4294967297
	check 1       usage   -4294967295
	check 1       usage   9223372036854775808
	check 1       usage   -9223372036854775809
	check 1       usage   18446744073709551617
	check 1       usage   -18446744073709551615
	check 1       usage   "1$(printf '%0999d' 0)"
	check 1       usage   "1$(printf '%099999d' 0)"
}

@test "the usage line names the program as it was invoked" {
	mkdir "$BATS_TEST_TMPDIR/bin"
	ln -s "$NONCE" "$BATS_TEST_TMPDIR/bin/x"
	cd "$BATS_TEST_TMPDIR"

	#     name             invocation
	named ./bin/x          "${emulator[@]}" ./bin/x 0
	# An emulator passes the tool an argument vector of its own making.
	((${#emulator[@]} == 0)) || skip "the tool runs under $NONCE_EMULATOR"
	named "any name"       bash -c 'exec -a "any name" "$NONCE" 0'
	named ''               bash -c 'exec -a "" "$NONCE" 0'
	named ''               perl -e 'exec { $ENV{NONCE} } ()'
}

# Sleeps until just after the next second begins, so that what follows
# falls inside that second even by the coarser clock time() may read.
wait_for_next_second() {
	local wait_ms=$((1020 - 10#$(date +%N) / 1000000))
	sleep "$((wait_ms / 1000)).$(printf '%03d' $((wait_ms % 1000)))"
}

@test "the bytes are those of the second on the real clock" {
	local second line same_second=
	for _ in 1 2 3; do
		wait_for_next_second
		second=$(date +%s)
		line=$("${nonce[@]}" 8)
		if [ "$(date +%s)" = "$second" ]; then
			same_second=yes
			break
		fi
	done
	[ -n "$same_second" ]
	[ "$line" = "$("${expected_line[@]}" "$second" 8)" ]
}

# reported ERROR: standard error holds the write error for ERROR alone, in
# the words of the tool's C library.
reported() {
	local reason
	reason=$("${error_text[@]}" "$1")
	printf '%s: write error: %s\n' "$NONCE" "$reason" | cmp - "$err"
}

# fails_to_write ERROR ARGUMENT...: the run reports ERROR as a write
# error and fails, with standard output already redirected by the caller.
fails_to_write() {
	local error=$1 status=0
	shift
	(signalled --ignore-signal=PIPE "${nonce[@]}" "$@") 2>"$err" || status=$?
	[ "$status" -eq 1 ]
	reported "$error"
}

@test "a line that cannot be written is reported and fails the run" {
	open_broken_pipe

	#              error   arguments  output
	fails_to_write ENOSPC  1          >/dev/full
	fails_to_write ENOSPC  4095       >/dev/full
	fails_to_write EBADF   16         >&-
	fails_to_write EPIPE   16         >&4
	fails_to_write EPIPE   4095       >&4
}

# ends SIGNAL HANDLING STATUS ERROR: a 4095-byte run, with SIGNAL's
# handling set by env to HANDLING and its file size limit below the line,
# ends with STATUS: 1 with ERROR reported, else a signal and no message.
# Standard output is redirected by the caller.
ends() {
	local signal=$1 handling=$2 want_status=$3 error=$4 status=0
	(ulimit -f 1 && signalled "--$handling-signal=$signal" "${nonce[@]}" 4095) \
		2>"$err" || status=$?
	[ "$status" -eq "$want_status" ]
	if [ "$status" -eq 1 ]; then
		reported "$error"
	else
		[ ! -s "$err" ]
	fi
}

@test "a broken pipe or the size limit ends the run by its signal, unless ignored or blocked" {
	open_broken_pipe

	#    signal  handling  status  error  output
	ends PIPE    default   141     ''     >&4
	ends PIPE    ignore    1       EPIPE  >&4
	ends PIPE    block     1       EPIPE  >&4
	ends XFSZ    default   153     ''     >"$out"
	ends XFSZ    ignore    1       EFBIG  >"$out"
	ends XFSZ    block     1       EFBIG  >"$out"
}

# traced ARGUMENT...: strace, with the leak check of a sanitizer build,
# which cannot run under ptrace, left to the other tests.
traced() {
	ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace "$@"
}

# faulted CALL ERROR ARGUMENT...: when the tool's first write, or its close
# of standard output, fails with ERROR, the run reports ERROR and fails.
# With the whole line in its buffer, glibc writes it in one call, so a
# failed write leaves no part of it behind.
faulted() {
	local call=$1 error=$2 when=1 status=0
	shift 2
	if [ "$call" = close ]; then
		# The loader closes files of its own first.
		traced -o "$BATS_TEST_TMPDIR/closes" -e trace=close \
			"${nonce[@]}" "$@" >"$out"
		when=$(grep -n -m 1 '^close(1)' "$BATS_TEST_TMPDIR/closes" |
			cut -d : -f 1)
		[ -n "$when" ] || { echo "standard output is never closed"; false; }
	else
		# Other C libraries write with writev.
		call=write,writev
	fi
	traced -o /dev/null -e trace="$call" \
		-e inject="$call:error=$error:when=$when" \
		"${nonce[@]}" "$@" >"$out" 2>"$err" || status=$?
	[ "$status" -eq 1 ]
	reported "$error"
	[ "$call" = close ] || [ ! -s "$out" ]
}

@test "a write or a close that the system fails is reported and fails the run" {
	command -v strace >/dev/null || skip "strace is not installed"

	#       call   error   arguments
	faulted write  EIO     1
	faulted write  EIO     4095
	faulted write  EAGAIN  1
	faulted write  EAGAIN  4095
	faulted close  EIO     16
}

@test "the usage path still fails when standard error is closed" {
	local status=0
	"${nonce[@]}" 0 >"$out" 2>&- || status=$?
	[ "$status" -eq 1 ]
	[ ! -s "$out" ]
}
