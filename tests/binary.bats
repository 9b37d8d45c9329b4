#!/usr/bin/env bats
# The executable named by $NONCE as a file, for the target it was built
# for: what it loads, that it carries no unwinder, and the 64-bit time of
# a 32-bit build or the return address signing of an arm64 one. It checks
# the hardening that hardening-check finds in an optimised build, and the
# line printed at pinned seconds, which is the same on every architecture
# for one C library.

# shellcheck source=tests/emulator.bash
source "$BATS_TEST_DIRNAME/emulator.bash"

setup() {
	: "${NONCE:?set NONCE to the executable under test}"
	command -v readelf >/dev/null || skip "readelf (binutils) is not installed"
	headers=$(LC_ALL=C readelf -hlW "$NONCE")
}

# The static-test preset's tests set NONCE_STATIC_MUSL, for a tool that
# must be static whatever its build says.
@test "the tool loads the C library alone, and the static one nothing" {
	[ -z "${NONCE_SANITIZED-}" ] || skip "a sanitizer's runtime loads more"
	local dynamic loader needed
	dynamic=$(LC_ALL=C readelf -dW "$NONCE")
	if [ -n "${NONCE_AT_FIXED_CLOCK-}${NONCE_STATIC_MUSL-}" ]; then
		[[ $headers != *'program interpreter'* && $dynamic != *'(NEEDED)'* ]] ||
			{ echo "$headers$dynamic"; false; }
		return
	fi
	# The dynamic loader, which starts every such program, is the C
	# library's too, and newer toolchains have the tool name it.
	loader=$(sed -n 's|.*program interpreter: .*/\(.*\)]$|\1|p' <<<"$headers")
	needed=$(sed -n "/(NEEDED).*\[$loader\]/d; s/.*(NEEDED).*\[\(.*\)\]/\1/p" \
		<<<"$dynamic")
	[ "$needed" = libc.so.6 ] || { echo "needs: $needed"; false; }
}

# Built with exceptions, ARM's tool would name the personality routine of
# its unwinding tables in every function, which links libgcc's unwinder in.
@test "the tool carries no unwinder" {
	[ -z "${NONCE_SANITIZED-}" ] || skip "a sanitizer's runtime unwinds"
	local unwinder
	unwinder=$(LC_ALL=C readelf -sW "$NONCE" | grep -E '_Unwind_|__gxx_personality|__aeabi_unwind_cpp_pr' || true)
	[ -z "$unwinder" ] || { echo "$unwinder"; false; }
}

@test "a 32-bit tool takes 64-bit time, and an arm64 one signs return addresses" {
	if [[ $headers == *ELF32* && -z ${NONCE_AT_FIXED_CLOCK-} ]]; then
		[[ $(LC_ALL=C readelf -W --dyn-syms "$NONCE") == *' __time64@'* ]] ||
			{ echo "it calls the 32-bit time()"; false; }
	elif [[ $headers == *AArch64* ]]; then
		command -v aarch64-linux-gnu-objdump >/dev/null ||
			skip "binutils-aarch64-linux-gnu is not installed"
		[[ $(LC_ALL=C aarch64-linux-gnu-objdump -d "$NONCE") == *$'\tpaciasp'* ]] ||
			{ echo "it signs no return address"; false; }
	else
		skip "the tool is neither 32-bit nor arm64's"
	fi
}

# What hardening-check cannot find in the tool, and why, is in HACKING.md's
# Hardening. NONCE_AS_SHIPPED marks the tool as it ships, which is
# fortified too.
@test "hardening-check finds the hardening of an optimised build" {
	if [ -z "${NONCE_FORTIFIED-}" ] && [ -n "${NONCE_AS_SHIPPED-}" ]; then
		echo "the tool as it ships is hardened, optimised and fortified; this build is not"
		false
	fi
	[ -n "${NONCE_HARDENED-}" ] || skip "the build is not hardened and optimised"
	command -v hardening-check >/dev/null || skip "devscripts is not installed"
	local left_out=(--nostackprotector --nocfprotection) options
	options=$(hardening-check --help 2>&1 || true)
	[[ $options != *--nobranchprotection* ]] || left_out+=(--nobranchprotection)
	[ -n "${NONCE_FORTIFIED-}" ] || left_out+=(--nofortify)
	[ -z "${NONCE_AT_FIXED_CLOCK-}" ] || left_out+=(--nopie)
	LC_ALL=C hardening-check "${left_out[@]}" "$NONCE"
}

# The SHA-256 of the 4095-byte line at each second, for glibc and musl.
@test "the line at pinned seconds is the C library's on every architecture" {
	local second glibc musl want got
	while read -r second glibc musl; do
		want=$glibc
		[ -z "${NONCE_AT_FIXED_CLOCK-}" ] || want=$musl
		got=$(at_fixed_clock "$second" 4095 2>/dev/null | sha256sum)
		[ "${got%% *}" = "$want" ] || { echo "another line at $second"; false; }
	done <<-'end'
		1797595200 8ee6d78b82aa37e8c862b8f1489a5d14419c63d2cea367ac19504cf07eaada5b 080f87b8b3e5687f7848b086353c64f4968a99c24fa2ff5c0cf2254f2ba696e2
		2147483648 bd758b8453a38665b0a43a40df52d29694802b646afe2e72e51008b5e3e83e60 f215f1e19bd0464e8d67c56213ce3f08f2881d05a8f3d412ce8fa4e8a2232b64
		4294967297 1c8a7a13260083b7077e025a9fa986fcab5f5962bd87841c7ce149aee1d4bbc3 cbbbff7f9ffef9a17d328297811e254fe36610510285a96632f382be5d5b299c
	end
}
