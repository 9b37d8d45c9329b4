#!/usr/bin/env bats
# How the build tree makes the tool and its docs, as ninja records it.
# It checks the flags that hardening-check cannot see in the tool, the
# sources of the docs, and the files of the static build's toolchain,
# whose change must link the tool again.

setup() {
	[ -f "$NONCE_BUILD_DIR/build.ninja" ] || skip "the build tree is not Ninja's"
	command -v ninja >/dev/null || skip "ninja is not installed"
}

@test "an optimised build compiles every file of the tool with the stack protector and format checks" {
	[ -n "${NONCE_HARDENED-}" ] || skip "the build is not hardened and optimised"
	local compiles flag
	compiles=$(ninja -C "$NONCE_BUILD_DIR" -t commands nonce | grep -e ' -c ')
	[ -n "$compiles" ]
	for flag in -fstack-protector-strong -Wformat -Werror=format-security; do
		# Prints each compile line without the flag.
		if grep -v -e " $flag " <<<"$compiles"; then
			echo "without $flag"
			false
		fi
	done
}

@test "each doc is made again when its source changes" {
	local output input
	while read -r output input; do
		ninja -C "$NONCE_BUILD_DIR" -t query "$output" | sed -n '/^  input:/,/^  outputs:/p' |
			grep -qFx "    $input" || { echo "$output is not made of $input"; false; }
	done <<-END
		nonce.1       $NONCE_SOURCE_DIR/doc/nonce.1.in
		nonce.1.gz    $NONCE_SOURCE_DIR/doc/nonce.1.in
		changelog.gz  $NONCE_SOURCE_DIR/changelog
	END
}

@test "the static tool is linked again when its compiler wrapper or link specs change" {
	[ -n "${NONCE_AT_FIXED_CLOCK-}" ] || skip "the tool is not the static build"
	local inputs file
	inputs=$(ninja -C "$NONCE_BUILD_DIR" -t query nonce)
	for file in musl-g++ static-pie.specs; do
		grep -qFx "    | $NONCE_SOURCE_DIR/cmake/$file" <<<"$inputs" ||
			{ echo "$inputs"; false; }
	done
}
