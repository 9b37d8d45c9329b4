#!/usr/bin/env bats
# The package that the build tree makes, as packagers and build hosts make
# it: the Debian package, or the static build's tarball. It holds the
# install's files, stripped, root's and at fixed modes, at the time that
# the build gives; it is the same file to the bit from any directory,
# umask, user and environment; and a build whose step fails stops and
# leaves no package.

setup() {
	local version trailer
	version=$(sed -n '1s/^nonce (\(.*\)) .*/\1/p' "$NONCE_SOURCE_DIR/changelog")
	trailer=$(grep -m 1 '^ -- ' "$NONCE_SOURCE_DIR/changelog")
	changelog_time=$(date -d "${trailer##*>  }" +%s)
	if [ -n "${NONCE_AT_FIXED_CLOCK-}" ]; then
		top=nonce-$version-x86_64-linux-musl
		package=$top.tar.gz
		root=$top/
		owners=0/0
	else
		[ -z "${NONCE_EMULATOR-}" ] || skip "the tool is built for another machine"
		command -v dpkg-shlibdeps >/dev/null || skip "dpkg-dev is not installed"
		package=nonce_${version}_$(dpkg --print-architecture).deb
		root=./usr/
		owners=root/root
	fi
	export TZ=UTC
	unset SOURCE_DATE_EPOCH CMAKE_INSTALL_MODE DESTDIR
	umask 022
}

teardown() {
	[ -z "${open-}" ] || rm -rf "$open"
}

# pack DIRECTORY [VARIABLE=VALUE...]: makes the package in DIRECTORY, in
# the environment that the VARIABLEs change, as cpack does for the
# Debian package and as the tarball target does with tarball.cmake. With
# $strip set, that is the program that strips the tool; with $who set, it
# runs as that user (see as).
pack() {
	local directory=$1
	shift
	if [ -n "${top-}" ]; then
		(cd "$directory" && as "${who-}" env "$@" "$CMAKE_COMMAND" \
			-D BUILD_DIR="$NONCE_BUILD_DIR" -D NAME="$top" \
			-D CHANGELOG_TIME="$changelog_time" -D TOOL=bin/nonce \
			-D STRIP="${strip:-strip}" -P "$NONCE_SOURCE_DIR/cmake/tarball.cmake")
	else
		# cpack gives the members of the .deb's ar archive the modes
		# that the umask allows, so the deb target runs it under 022.
		(umask 022 && as "${who-}" env "$@" "${CMAKE_COMMAND%/*}/cpack" -G DEB \
			-B "$directory" --config "$NONCE_BUILD_DIR/CPackConfig.cmake" \
			${strip:+-D "CPACK_NONCE_STRIP=$strip"})
	fi >/dev/null
}

# as WHO COMMAND...: COMMAND as WHO, which for root is "another", the user
# nobody, still with root's power to write any file, so that what it makes
# is nobody's, or "powerless", root without its power over other users'
# files. For another user, and with no WHO, COMMAND as the user.
as() {
	if ((EUID)) || [ -z "$1" ]; then
		"${@:2}"
	elif [ "$1" = another ]; then
		setpriv --reuid=65534 --regid=65534 --clear-groups \
			--inh-caps=+dac_override --ambient-caps=+dac_override -- "${@:2}"
	else
		setpriv --bounding-set=-dac_override,-dac_read_search,-fowner -- "${@:2}"
	fi
}

# listing PACKAGE: GNU tar's listing of the files in PACKAGE, with owners
# by name where the archive holds names, the time in UTC, and no sizes.
listing() {
	if [ -n "${top-}" ]; then
		tar --list --verbose --full-time --file="$1"
	else
		dpkg-deb --fsys-tarfile "$1" | tar --list --verbose --full-time
	fi | awk '{ print $1, $2, $4, $5, $6 }'
}

# packed_tool PACKAGE: the tool in PACKAGE, on standard output.
packed_tool() {
	if [ -n "${top-}" ]; then
		tar --extract --to-stdout --file="$1" "${root}bin/nonce"
	else
		dpkg-deb --fsys-tarfile "$1" | tar --extract --to-stdout "${root}bin/nonce"
	fi
}

# packed_at TIME [VARIABLE=VALUE...]: the package made in the environment
# that the VARIABLEs change holds the install's files, stripped, root's,
# with the modes of Debian's packages, all at TIME.
packed_at() {
	local directory got want
	directory=$(mktemp -d "$BATS_TEST_TMPDIR/package.XXXX")
	pack "$directory" "${@:2}"
	got=$(listing "$directory/$package")
	want=$(awk -v entry="$owners $(date -d "@$1" '+%F %T')" -v root="$root" \
		'{ print $1, entry, root $2 }' <<-'END'
		drwxr-xr-x
		drwxr-xr-x  bin/
		-rwxr-xr-x  bin/nonce
		drwxr-xr-x  share/
		drwxr-xr-x  share/doc/
		drwxr-xr-x  share/doc/nonce/
		-rw-r--r--  share/doc/nonce/changelog.gz
		-rw-r--r--  share/doc/nonce/copyright
		drwxr-xr-x  share/man/
		drwxr-xr-x  share/man/man1/
		-rw-r--r--  share/man/man1/nonce.1.gz
		END
	)
	[ "$got" = "$want" ] || { diff <(echo "$want") <(echo "$got"); false; }
	packed_tool "$directory/$package" >"$directory/nonce"
	[[ $(readelf -SW "$directory/nonce") != *.symtab* ]] ||
		{ echo "the packed tool is not stripped"; false; }
}

@test "the package holds the install, root's, stripped, at fixed modes and the time the build gives" {
	command -v readelf >/dev/null || skip "readelf (binutils) is not installed"
	#         time             environment
	packed_at "$changelog_time"
	packed_at "$changelog_time" SOURCE_DATE_EPOCH=
	packed_at 1797595200       SOURCE_DATE_EPOCH=1797595200
	packed_at 0                SOURCE_DATE_EPOCH=0
	packed_at 8589934591       SOURCE_DATE_EPOCH=8589934591
}

# same DIRECTORY [VARIABLE=VALUE...]: the package made in DIRECTORY, in
# the environment that the VARIABLEs change, is the reference to the bit.
same() {
	mkdir -p "$1"
	pack "$1" "${@:2}"
	cmp "$BATS_TEST_TMPDIR/reference/$package" "$1/$package"
}

@test "the package is the same to the bit whatever the umask, the user and the environment" {
	local at=$BATS_TEST_TMPDIR
	mkdir "$at/reference"
	pack "$at/reference"
	# The build tree's own target, under a umask that would take every
	# mode from the group and others. The umasks below reach the tarball
	# alone, since pack runs cpack as the deb target does.
	(umask 077 && "$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" \
		--target "$([ -n "${top-}" ] && echo tarball || echo deb)" >/dev/null)
	mv "$NONCE_BUILD_DIR/$package" "$at/target.package"
	cmp "$at/reference/$package" "$at/target.package"
	#                  directory          environment
	(umask 000 && same "$at/000")
	(umask 002 && same "$at/002")
	same               "$at/environment"  CMAKE_INSTALL_MODE=ABS_SYMLINK \
		DESTDIR="$at/elsewhere" SOURCE_DATE_EPOCH=
	same               "$at/links"        CMAKE_INSTALL_MODE=REL_SYMLINK
	# cpack cannot find the files it staged in a directory whose path
	# holds brackets, which a test below shows; tar can.
	[ -z "${top-}" ] || same "$at/br[x]"
	((EUID == 0)) || return 0
	# Root's build is checked again as another user's, who must reach the
	# build tree without root's power, since CMake checks paths with
	# access(), which takes no capability into account.
	open=$(mktemp -d)
	chmod 755 "$open"
	as another test -x "$NONCE_BUILD_DIR" -a -r "$NONCE_SOURCE_DIR/LICENSE" ||
		skip "the build tree is closed to other users"
	who=another same "$open/another user"
}

@test "the package is the same to the bit in a setgid directory with default ACLs" {
	local shared=$BATS_TEST_TMPDIR/shared acl
	mkdir "$BATS_TEST_TMPDIR/reference" "$shared"
	pack "$BATS_TEST_TMPDIR/reference"
	chmod 2775 "$shared"
	same "$shared/setgid"
	command -v setfacl >/dev/null || skip "setfacl (acl) is not installed"
	# The first makes every file below it 777 or 666, the second adds a
	# group, so that the group's mode is the ACL's mask.
	for acl in u::rwx,g::rwx,o::rwx u::rwx,g::rwx,o::rwx,g:0:rwx; do
		setfacl -b -k -d -m "$acl" "$shared" 2>/dev/null ||
			skip "the file system of $BATS_TEST_TMPDIR has no ACLs"
		same "$shared/acl ${acl//:/}"
	done
}

# fails MESSAGE DIRECTORY [VARIABLE=VALUE...]: the package made in
# DIRECTORY, in the environment that the VARIABLEs change, fails with
# MESSAGE among its errors, and leaves no file under the package's name.
fails() {
	local message=$1 directory=$2 status=0 errors
	mkdir -p "$directory"
	errors=$(pack "$directory" "${@:3}" 2>&1) || status=$?
	[ "$status" -ne 0 ] || { echo "$directory: made a package"; false; }
	# CMake wraps its messages.
	[[ $(tr -s ' \n' '  ' <<<"$errors") == *"$message"* ]] || { echo "$errors"; false; }
	[ ! -e "$directory/$package" ]
}

@test "a build whose step fails stops and leaves no package" {
	local at=$BATS_TEST_TMPDIR not_seconds='not a count of seconds'
	#     message                    directory    environment
	fails '"abc", '"$not_seconds"    "$at/1"      SOURCE_DATE_EPOCH=abc
	fails '"1e9", '"$not_seconds"    "$at/2"      SOURCE_DATE_EPOCH=1e9
	fails '"0x10", '"$not_seconds"   "$at/3"      SOURCE_DATE_EPOCH=0x10
	fails '"-1", '"$not_seconds"     "$at/4"      SOURCE_DATE_EPOCH=-1
	fails '"5 ", '"$not_seconds"     "$at/5"      "SOURCE_DATE_EPOCH=5 "
	fails '"8589934592", '"$not_seconds" "$at/6"  SOURCE_DATE_EPOCH=8589934592
	strip=false fails 'false could not strip' "$at/7"
	if [ -z "${top-}" ]; then
		fails 'holds other files than the install' "$at/br[x]"
	elif ((EUID == 0)); then
		# Left by an earlier build as another user, and so not
		# removable by one without root's power over files.
		mkdir -p "$at/8/tarball-staging/left"
		touch "$at/8/tarball-staging/left/file"
		chown -R 65534:65534 "$at/8/tarball-staging/left"
		who=powerless fails 'cannot be removed' "$at/8"
	fi
}

@test "a clone made with core.autocrlf=true holds the committed bytes" {
	git -C "$NONCE_SOURCE_DIR" rev-parse --git-dir >/dev/null 2>&1 ||
		skip "the source is not a git checkout"
	local clone=$BATS_TEST_TMPDIR/clone converted
	git -c core.autocrlf=true clone -q "$NONCE_SOURCE_DIR" "$clone"
	# Each line gives the line ends in the index, then in the work tree.
	converted=$(git -C "$clone" ls-files --eol | awk 'substr($1, 3) != substr($2, 3)')
	[ -z "$converted" ] || { echo "$converted"; false; }
}
