#!/usr/bin/env bats
# The manual page, as the build makes it and man renders it, footer and
# all, and the tool's range and exit statuses as it states them.

# shellcheck source=tests/emulator.bash
source "$BATS_TEST_DIRNAME/emulator.bash"

setup() {
	manual=$NONCE_BUILD_DIR/nonce.1
}

@test "the manual renders without warnings" {
	command -v man >/dev/null || skip "man is not installed"
	local warnings
	warnings=$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)
	[ -z "$warnings" ] || { echo "$warnings"; false; }
	MANWIDTH=80 man -l "$manual" 2>/dev/null | grep -q 'nonce N-BYTES'
}

# Style notes are left out: one is for the version that the footer names,
# on purpose, and another for each manual that the page refers to and the
# machine does not have.
@test "mandoc finds no warning or error in the manual" {
	command -v mandoc >/dev/null || skip "mandoc is not installed"
	mandoc -Tlint -W warning "$manual"
}

@test "the manual's footer names the version and the day of the changelog's newest entry" {
	command -v man >/dev/null || skip "man is not installed"
	local version trailer day month year date footer
	version=$(sed -n '1s/^nonce (\(.*\)) .*/\1/p' "$NONCE_SOURCE_DIR/changelog")
	trailer=$(grep -m 1 '^ -- ' "$NONCE_SOURCE_DIR/changelog")
	read -r _ day month year _ <<<"${trailer##*>  }"
	date=$(LC_ALL=C date -d "$day $month $year" '+%B %-d, %Y')
	footer=$(MANWIDTH=80 man -l "$manual" 2>/dev/null | tail -n 1)
	[[ $footer == "nonce $version "*" $date "* ]] ||
		{ echo "footer: $footer"; false; }
}

# status ARGUMENT...: the tool's exit status for the ARGUMENTs.
status() {
	local status=0
	"${nonce[@]}" "$@" >/dev/null 2>&1 || status=$?
	echo "$status"
}

# text: the manual as man renders it, on one line, with its quotes as
# ASCII's, which groff 1.23 opens with a backtick.
text() {
	MANWIDTH=1000 LC_ALL=C man -l "$manual" 2>/dev/null | tr -s ' \n`' "  '"
}

@test "the manual's range of byte counts and its exit statuses are the tool's, and the package's range" {
	command -v man >/dev/null || skip "man is not installed"
	local text ranges low high written refused count want pipe size status
	text=$(text)
	ranges=$(grep -o 'from [0-9]\+ to [0-9]\+' <<<"$text" | sort -u)
	[ "$(wc -l <<<"$ranges")" -eq 1 ] && [ -n "$ranges" ] || { echo "ranges: $ranges"; false; }
	read -r _ low _ high <<<"$ranges"
	[[ $text =~ exits\ ([0-9]+)\ when\ the\ line\ was\ written,\ and\ ([0-9]+)\ when ]]
	written=${BASH_REMATCH[1]} refused=${BASH_REMATCH[2]}
	while read -r count want; do
		[ "$(status "$count")" = "$want" ] || { echo "nonce $count exits $(status "$count"), not $want"; false; }
	done <<-END
		$low             $written
		$high            $written
		$((low - 1))     $refused
		$((high + 1))    $refused
	END
	# A line that cannot be written.
	if [ -w /dev/full ]; then
		status=0
		"${nonce[@]}" 1 >/dev/full 2>/dev/null || status=$?
		[ "$status" = "$refused" ] || { echo "nonce 1 >/dev/full exits $status, not $refused"; false; }
	fi
	# The shell's statuses for a pipe whose reader has gone and for the
	# file size limit.
	[[ $text =~ status\ ([0-9]+)\ for\ SIGPIPE\ and\ ([0-9]+)\ for\ SIGXFSZ ]]
	pipe=${BASH_REMATCH[1]} size=${BASH_REMATCH[2]}
	open_broken_pipe
	status=0
	(signalled --default-signal=PIPE "${nonce[@]}" 1) >&4 2>/dev/null || status=$?
	[ "$status" = "$pipe" ] || { echo "a broken pipe: status $status, not $pipe"; false; }
	status=0
	(ulimit -f 1 && signalled --default-signal=XFSZ "${nonce[@]}" 4095) >"$BATS_TEST_TMPDIR/line" 2>/dev/null ||
		status=$?
	[ "$status" = "$size" ] || { echo "the size limit: status $status, not $size"; false; }
	# The package's description gives the same range.
	[[ $(<"$NONCE_SOURCE_DIR/cmake/pack") == *" from $low to $high, as"* ]] ||
		{ echo "the package's description gives another range"; false; }
}

# length ARGUMENT: the count of bytes that the tool prints for ARGUMENT,
# or the word refused.
length() {
	local line
	if line=$("${nonce[@]}" "$1" 2>/dev/null); then
		echo $((${#line} / 2))
	else
		echo refused
	fi
}

@test "the manual's examples of byte counts are the tool's" {
	command -v man >/dev/null || skip "man is not installed"
	local text same count arguments one first other second refused
	text=$(text)
	[[ $text =~ So\ (.*)\ all\ ask\ for\ ([0-9]+)\ bytes,\ \'([^\']*)\'\ asks\ for\ ([0-9]+)\ and\ \'([^\']*)\'\ for\ ([0-9]+),\ while\ \'([^\']*)\'\ reads\ as\ 0\ and\ is\ refused ]] ||
		{ echo "$text"; false; }
	same=${BASH_REMATCH[1]##* So } count=${BASH_REMATCH[2]}
	one=${BASH_REMATCH[3]} first=${BASH_REMATCH[4]} other=${BASH_REMATCH[5]} second=${BASH_REMATCH[6]}
	refused=${BASH_REMATCH[7]}
	mapfile -t arguments < <(grep -o "'[^']*'" <<<"$same" | tr -d "'")
	[ "${#arguments[@]}" -ge 2 ]
	while read -r argument want; do
		[ "$(length "$argument")" = "$want" ] || { echo "'$argument' asks for $(length "$argument"), not $want"; false; }
	done < <(printf '%s\n' "${arguments[@]/%/ $count}" "$one $first" "$other $second" "$refused refused")
}

@test "the manual refers to pages by their sections" {
	local references
	references=$(grep '^\.Xr ' "$manual")
	[ -n "$references" ]
	! grep -Ev '^\.Xr [[:alnum:]\\-]+ [1-9][[:lower:]]*( ,)?$' <<<"$references" || false
}
