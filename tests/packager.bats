#!/usr/bin/env bats
# A packager's builds of the tool: a plain configure, and Debian's, with
# the build type None and the flags of dpkg-buildflags as debhelper passes
# them. Each must make the tool as it ships, which binary.bats and
# build.bats check as they check the dev build's.

setup() {
	[ -n "${NONCE_AS_SHIPPED-}" ] || skip "only the dev preset builds with the system's compiler, as a packager does"
	command -v ninja >/dev/null || skip "ninja is not installed"
}

# ships TREE CONFIGURE_ARGUMENT...: the tree configured with the
# CONFIGURE_ARGUMENTs and the environment's flags, without tests, builds
# the tool as it ships.
ships() {
	"$CMAKE_COMMAND" -S "$NONCE_SOURCE_DIR" -B "$1" -G Ninja -DBUILD_TESTING=OFF "${@:2}" >/dev/null
	"$CMAKE_COMMAND" --build "$1" >/dev/null
	NONCE=$1/nonce NONCE_BUILD_DIR=$1 NONCE_HARDENED=1 NONCE_COMPILER=GNU \
		"$BATS" "$BATS_TEST_DIRNAME/binary.bats" "$BATS_TEST_DIRNAME/build.bats"
}

@test "a plain configure builds the tool as it ships" {
	unset CXXFLAGS LDFLAGS
	ships "$BATS_TEST_TMPDIR/plain"
}

@test "Debian's build type None with dpkg-buildflags' flags builds the tool as it ships" {
	command -v dpkg-buildflags >/dev/null || skip "dpkg-dev is not installed"
	# debhelper passes CPPFLAGS to CMake in CXXFLAGS.
	CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
		LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
		ships "$BATS_TEST_TMPDIR/debian" -DCMAKE_BUILD_TYPE=None
}
