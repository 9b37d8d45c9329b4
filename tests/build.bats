#!/usr/bin/env bats
# How the build tree makes the tool and its docs, as ninja records it.
# It checks the hardening flags of the tool's machine, which
# hardening-check cannot all see in the tool, warnings as errors, the
# sources of the docs, and the files of the static build's toolchain,
# whose change must link the tool again.

setup() {
	[ -f "$NONCE_BUILD_DIR/build.ninja" ] || skip "the build tree is not Ninja's"
	command -v ninja >/dev/null || skip "ninja is not installed"
}

# compiled_with FLAG [MACHINES]: every compile line of the tool has FLAG,
# where the tool's machine, as readelf names it, matches the extended
# regular expression MACHINES.
compiled_with() {
	[[ -z ${2-} || $machine =~ $2 ]] || return 0
	# Prints each compile line without the flag.
	! grep -v -e " $1 " <<<"$compiles" || { echo "without $1"; false; }
}

@test "an optimised build compiles every file of the tool with the hardening of its machine" {
	[ -n "${NONCE_HARDENED-}" ] || skip "the build is not hardened and optimised"
	command -v readelf >/dev/null || skip "readelf (binutils) is not installed"
	local compiles machine line
	compiles=$(ninja -C "$NONCE_BUILD_DIR" -t commands nonce | grep -e ' -c ')
	machine=$(LC_ALL=C readelf -h "$NONCE" | sed -n 's/^ *Machine: *//p')
	[ -n "$compiles" ] && [ -n "$machine" ]
	#             flag                          machines with it in both compilers
	compiled_with -fstack-protector-strong
	compiled_with -Wformat
	compiled_with -Werror=format-security
	compiled_with -fstack-clash-protection      'X86-64|80386|PowerPC64|S/390'
	compiled_with -fcf-protection=full          'X86-64|80386'
	compiled_with -mbranch-protection=standard  AArch64
	[ -n "${NONCE_FORTIFIED-}" ] || return 0
	# The last level on a line is the one that counts.
	while read -r line; do
		[[ $line =~ .*-D_FORTIFY_SOURCE=([0-9]+) && ${BASH_REMATCH[1]} == 3 ]] ||
			{ echo "not fortified at level 3: $line"; false; }
	done <<<"$compiles"
}

@test "a test preset's build makes every warning an error" {
	grep -qx 'NONCE_REQUIRE_TEST_TOOLS:BOOL=ON' "$NONCE_BUILD_DIR/CMakeCache.txt" ||
		skip "the build tree is not a test preset's"
	local compiles
	compiles=$(ninja -C "$NONCE_BUILD_DIR" -t commands nonce | grep -e ' -c ')
	[ -n "$compiles" ]
	compiled_with -Werror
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
