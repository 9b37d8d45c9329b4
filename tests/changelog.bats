#!/usr/bin/env bats
# The date of the manual and the time of the packages' files, which the
# build reads in the changelog's newest trailer without Debian's tools.

# dated TRAILER [MESSAGE]: the time of a changelog whose newest entry has
# TRAILER is the one that date reads in it, and the manual's date is the
# day that the trailer names, whatever its zone. With MESSAGE, the build
# stops instead, with MESSAGE about the trailer's line.
dated() {
	local changelog=$BATS_TEST_TMPDIR/changelog script=$BATS_TEST_TMPDIR/date.cmake
	local got status=0 day month year
	printf 'nonce (1.0.0) unstable; urgency=medium\n\n  * A change.\n\n%s\n' \
		"$1" >"$changelog"
	printf 'include([==[%s]==])\nchangelog_date([==[%s]==])\nmessage("${CHANGELOG_TIME} ${MANUAL_DATE}")\n' \
		"$NONCE_SOURCE_DIR/cmake/changelog_date.cmake" "$changelog" >"$script"
	got=$(env -u SOURCE_DATE_EPOCH "$CMAKE_COMMAND" -P "$script" 2>&1) || status=$?
	if [ -n "${2-}" ]; then
		# CMake wraps its messages.
		if [ "$status" -eq 0 ] ||
			[[ $(tr -s ' \n' '  ' <<<"$got") != *"changelog, line 5: "*"$2"* ]]; then
			echo "$1: $got"
			false
		fi
	else
		read -r _ day month year _ <<<"${1##*>  }"
		[ "$got" = "$(date -d "${1##*>  }" +%s) $(LC_ALL=C date -d "$day $month $year" \
			'+%B %-d, %Y')" ] || { echo "$1: $got"; false; }
	fi
}

@test "the manual and the packages are dated by the changelog's newest trailer, which must be a real date" {
	local by=' -- nonce developers <nonce@example.org> '
	#     trailer                                 message
	dated "$by Sat, 19 Dec 2026 05:14:00 +0000"
	dated "$by Thu, 29 Feb 2024 23:59:59 -0130"
	dated "$by Tue, 29 Feb 2000 08:09:00 +1400"
	dated "$by Mon, 1 Mar 2100 00:00:00 +0000"
	dated "$by Thu, 01 Jan 1970 00:00:00 +0000"
	dated "$by Sat, 19 Dez 2026 05:14:00 +0000"  'trailer is not'
	dated "$by Sat, 19 December 2026 05:14:00 +0000" 'trailer is not'
	dated "$by Sam, 19 Dec 2026 05:14:00 +0000"  'trailer is not'
	dated "$by Sat, 19 Dec 2026 05:14 +0000"     'trailer is not'
	dated "$by Sat, 19 Dec 2026 24:00:00 +0000"  'trailer is not'
	dated "$by Sat, 19 Dec 2026 05:14:00"        'trailer is not'
	dated "${by% } Sat, 19 Dec 2026 05:14:00 +0000" 'trailer is not'
	dated "$by Fri, 19 Dec 2026 05:14:00 +0000"  'is a Sat, not a Fri'
	dated "$by Tue, 31 Nov 2026 05:14:00 +0000"  'has no day 31'
	dated "$by Mon, 29 Feb 2100 05:14:00 +0000"  'has no day 29'
	dated "$by Sat, 0 Dec 2026 05:14:00 +0000"   'has no day 0'
}

@test "the configure stops where the changelog's newest entry names another version" {
	command -v ninja >/dev/null || skip "ninja is not installed"
	local copy=$BATS_TEST_TMPDIR/source version output status=0
	version=$(sed -n '1s/^nonce (\(.*\)) .*/\1/p' "$NONCE_SOURCE_DIR/changelog")
	mkdir "$copy"
	cp -R "$NONCE_SOURCE_DIR"/{CMakeLists.txt,LICENSE,changelog,bench,cmake,doc,src} "$copy/"
	sed -i "1s/($version)/($version.1)/" "$copy/changelog"
	output=$(env -u SOURCE_DATE_EPOCH "$CMAKE_COMMAND" -S "$copy" -B "$copy/build" -G Ninja 2>&1) || status=$?
	[ "$status" -ne 0 ] && [[ $(tr -s ' \n' '  ' <<<"$output") == *"changelog does not begin with version $version"* ]] ||
		{ echo "$output"; false; }
}
