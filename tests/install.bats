#!/usr/bin/env bats
# What cmake --install lays out, and how the uninstall target takes it away.

load emulator

setup() {
	record=$NONCE_BUILD_DIR/install_record.txt
	# Every install adds to the build tree's record, so the record of the
	# user's own installs is kept aside and put back.
	[ ! -e "$record" ] || mv "$record" "$BATS_TEST_TMPDIR/record"
}

teardown() {
	rm -f "$record"
	[ ! -e "$BATS_TEST_TMPDIR/record" ] || mv "$BATS_TEST_TMPDIR/record" "$record"
}

# install_into PREFIX: installs the build tree under PREFIX, and DESTDIR if
# set.
install_into() {
	"$CMAKE_COMMAND" --install "$NONCE_BUILD_DIR" --prefix "$1" >/dev/null
}

# uninstall: the README's removal, under DESTDIR if set.
uninstall() {
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target uninstall
}

# files DIRECTORY: the files under DIRECTORY, one a line, sorted.
files() {
	find "$1" -type f | sort
}

@test "cmake --install lays out the tool, its manual, licence and changelog" {
	local root=$BATS_TEST_TMPDIR/root/opt/nonce
	DESTDIR=$BATS_TEST_TMPDIR/root install_into /opt/nonce
	"${emulator[@]}" "$root/bin/nonce" 4 | grep -Eqx '[0-9a-f]{8}'
	gzip -dc "$root/share/man/man1/nonce.1.gz" | cmp - "$NONCE_BUILD_DIR/nonce.1"
	gzip -dc "$root/share/doc/nonce/changelog.gz" |
		cmp - "$NONCE_SOURCE_DIR/changelog"
	cmp "$NONCE_SOURCE_DIR/LICENSE" "$root/share/doc/nonce/copyright"
}

@test "the removal takes away what was installed under its DESTDIR alone" {
	local live=$BATS_TEST_TMPDIR/live stage=$BATS_TEST_TMPDIR/stage
	install_into "$live"
	DESTDIR=$stage install_into "$live"
	local live_files
	live_files=$(files "$live")

	DESTDIR=$stage run uninstall
	[ "$status" -eq 0 ]
	[ "$(grep -c '^-- Removed: ' <<<"$output")" -eq 4 ]
	grep -Fqx -- "-- Removed: $stage$live/bin/nonce" <<<"$output"
	[ -z "$(files "$stage")" ]
	[ "$(files "$live")" = "$live_files" ]

	DESTDIR=$stage uninstall | grep -Fq 'Nothing to remove'
	uninstall >/dev/null
	[ -z "$(files "$live")" ]
}

@test "a package build in the same tree does not change what the removal takes" {
	command -v dpkg-shlibdeps >/dev/null || skip "dpkg-dev is not installed"
	local prefix=$BATS_TEST_TMPDIR/prefix
	mkdir -p "$prefix/bin"
	echo other >"$prefix/bin/other"
	install_into "$prefix"
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target deb >/dev/null
	local packaged
	packaged=$(files "$NONCE_BUILD_DIR/_CPack_Packages")

	uninstall >/dev/null
	[ "$(files "$prefix")" = "$prefix/bin/other" ]
	[ "$(files "$NONCE_BUILD_DIR/_CPack_Packages")" = "$packaged" ]
}

@test "the removal fails, and says why, when nothing was installed" {
	run uninstall
	[ "$status" -ne 0 ]
	[[ $output == *"No install record at"* ]]
}
