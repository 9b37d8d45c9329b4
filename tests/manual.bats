#!/usr/bin/env bats
# The manual page, as man renders it.

@test "the manual renders without warnings" {
	command -v man >/dev/null || skip "man is not installed"
	local warnings
	warnings=$(MANWIDTH=80 man --warnings -l "$NONCE_SOURCE_DIR/doc/nonce.1" 2>&1 >/dev/null)
	[ -z "$warnings" ] || { echo "$warnings"; false; }
	MANWIDTH=80 man -l "$NONCE_SOURCE_DIR/doc/nonce.1" 2>/dev/null | grep -q 'nonce N-BYTES'
}
