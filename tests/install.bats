#!/usr/bin/env bats
# What cmake --install lays out, and the README's way to take it away again.

setup() {
	manifest=$NONCE_BUILD_DIR/install_manifest.txt
	# cmake --install writes its list into the build tree, so the list of
	# an install of the user's is kept aside and put back.
	[ ! -e "$manifest" ] || cp -p "$manifest" "$BATS_TEST_TMPDIR/manifest"
}

teardown() {
	if [ -e "$BATS_TEST_TMPDIR/manifest" ]; then
		cp -p "$BATS_TEST_TMPDIR/manifest" "$manifest"
	else
		rm -f "$manifest"
	fi
}

@test "cmake --install lays out the tool, its manual, licence and changelog" {
	local root=$BATS_TEST_TMPDIR/root/opt/nonce
	DESTDIR=$BATS_TEST_TMPDIR/root "$CMAKE_COMMAND" --install \
		"$NONCE_BUILD_DIR" --prefix /opt/nonce >/dev/null
	"$root/bin/nonce" 4 | grep -Eqx '[0-9a-f]{8}'
	gzip -dc "$root/share/man/man1/nonce.1.gz" | cmp - "$NONCE_BUILD_DIR/nonce.1"
	gzip -dc "$root/share/doc/nonce/changelog.gz" |
		cmp - "$NONCE_SOURCE_DIR/changelog"
	cmp "$NONCE_SOURCE_DIR/LICENSE" "$root/share/doc/nonce/copyright"
}

@test "the README's removal takes away the staged files, not a live copy" {
	local live=$BATS_TEST_TMPDIR/live DESTDIR=$BATS_TEST_TMPDIR/stage
	mkdir -p "$live/bin"
	echo live >"$live/bin/nonce"
	DESTDIR=$DESTDIR "$CMAKE_COMMAND" --install "$NONCE_BUILD_DIR" \
		--prefix "$live" >/dev/null
	[ -x "$DESTDIR$live/bin/nonce" ]

	xargs -d '\n' -I {} rm -f -- "$DESTDIR{}" <"$manifest"
	[ -z "$(find "$DESTDIR" -type f)" ]
	[ "$(cat "$live/bin/nonce")" = live ]
}
