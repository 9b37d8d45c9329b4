#!/usr/bin/env bats
# What cmake --install lays out.

@test "cmake --install puts the tool and its manual under the prefix" {
	local root=$BATS_TEST_TMPDIR/root
	DESTDIR=$root "$CMAKE_COMMAND" --install "$NONCE_BUILD_DIR" \
		--prefix /opt/nonce >/dev/null
	[ -x "$root/opt/nonce/bin/nonce" ]
	cmp "$NONCE_SOURCE_DIR/doc/nonce.1" "$root/opt/nonce/share/man/man1/nonce.1"
	"$root/opt/nonce/bin/nonce" 4 | grep -Eqx '[0-9a-f]{8}'
}
