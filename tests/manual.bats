#!/usr/bin/env bats
# The manual page, as the build makes it and man renders it, footer and all.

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
