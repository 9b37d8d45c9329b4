#!/usr/bin/env bats
# A packager's builds of the tool and its tests: a plain configure, and
# Debian's, with the build type None and the flags of dpkg-buildflags as
# debhelper passes them, with DEB_BUILD_OPTIONS unset and noopt. Each
# builds without a warning, and the tool is as it ships, which binary.bats
# and build.bats check as they check the dev build's, but for fortify,
# which needs optimising and is then not asked for. blhc finds every line of Debian's logs hardened.

setup() {
	[ -n "${NONCE_AS_SHIPPED-}" ] || skip "only the tool as it ships, g++'s Release build, is built again as packagers build it"
	command -v ninja >/dev/null || skip "ninja is not installed"
}

# ships TREE FORTIFIED CONFIGURE_ARGUMENT...: the tree configured with the
# CONFIGURE_ARGUMENTs and the environment's flags builds as above, its
# tool fortified where FORTIFIED is 1 and checked with the tree's own
# helpers, and leaves its log in TREE.log.
ships() {
	"$CMAKE_COMMAND" -S "$NONCE_SOURCE_DIR" -B "$1" -G Ninja "${@:3}" >/dev/null
	"$CMAKE_COMMAND" --build "$1" --verbose >"$1.log" 2>&1
	! grep -i -e warning "$1.log" || false
	# The log holds every step's command line, the tool's compiles and
	# link among them, so that what follows reads the whole build.
	local commands missing
	commands=$(ninja -C "$1" -t commands)
	[[ $commands == *' -c '*'/src/nonce.cpp'* && $commands == *' -c '*'/src/byte_source.cpp'* &&
		$commands == *' -o nonce '* ]] || { echo "$commands"; false; }
	missing=$(grep -vxF -f <(sed 's/^\[[0-9]*\/[0-9]*\] //' "$1.log") <<<"$commands" || true)
	[ -z "$missing" ] || { echo "not in the log: $missing"; false; }
	# A build that cannot fortify does not claim to.
	[ -n "$2" ] || ! grep -e '-D_FORTIFY_SOURCE=[1-9]' "$1.log" || false
	NONCE=$1/nonce NONCE_BUILD_DIR=$1 NONCE_HARDENED=1 NONCE_FORTIFIED=$2 NONCE_AS_SHIPPED=$2 \
		EXPECTED_LINE=$1/tests/expected_line ERROR_TEXT=$1/tests/error_text \
		FIXED_CLOCK_LIBRARY=$1/tests/libfixed_clock.so \
		"$BATS" "$BATS_TEST_DIRNAME/binary.bats" "$BATS_TEST_DIRNAME/build.bats"
}

@test "a plain configure builds the tool as it ships" {
	unset CXXFLAGS LDFLAGS
	ships "$BATS_TEST_TMPDIR/plain" 1
}

# debian OPTIONS FORTIFIED: the build as debhelper runs it with
# DEB_BUILD_OPTIONS set to OPTIONS, fortified where FORTIFIED is 1.
debian() {
	command -v dpkg-buildflags >/dev/null || skip "dpkg-dev is not installed"
	export DEB_BUILD_OPTIONS=$1
	# debhelper passes CPPFLAGS to CMake in CXXFLAGS.
	CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
		LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
		ships "$BATS_TEST_TMPDIR/debian-${1:-default}" "$2" -DCMAKE_BUILD_TYPE=None
}

@test "Debian's build type None with dpkg-buildflags' flags builds the tool as it ships" {
	local log
	#      DEB_BUILD_OPTIONS  fortified
	debian ""                 1
	debian noopt              ""
	command -v blhc >/dev/null || skip "blhc is not installed"
	for log in "$BATS_TEST_TMPDIR"/debian-*.log; do
		# blhc reads the lines after dpkg-buildpackage's first.
		sed -i '1i dpkg-buildpackage: info: source package nonce' "$log"
		blhc --all "$log"
	done
}
