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

@test "the manual's range of byte counts and its exit statuses are the tool's" {
	command -v man >/dev/null || skip "man is not installed"
	local text ranges low high written refused count want
	text=$(MANWIDTH=1000 man -l "$manual" 2>/dev/null)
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
		local status=0
		"${nonce[@]}" 1 >/dev/full 2>/dev/null || status=$?
		[ "$status" = "$refused" ] || { echo "nonce 1 >/dev/full exits $status, not $refused"; false; }
	fi
}
