#!/usr/bin/env bats
# The release file that the build tree makes with cmake/pack: the Debian
# package, or the static build's tarball. It holds the install's files,
# stripped, root's and at fixed modes, at the time that the build gives;
# it is the same file to the bit from any directory, file system, umask,
# user and environment, and from two runs at once; and a run that fails
# stops and leaves no file under the release file's name.

setup() {
	local version trailer
	version=$(sed -n '1s/^nonce (\(.*\)) .*/\1/p' "$NONCE_SOURCE_DIR/changelog")
	trailer=$(grep -m 1 '^ -- ' "$NONCE_SOURCE_DIR/changelog")
	changelog_time=$(date -d "${trailer##*>  }" +%s)
	if [ -n "${NONCE_AT_FIXED_CLOCK-}" ]; then
		kind=tarball name=nonce-$version-x86_64-linux-musl
		package=$name.tar.gz top=$name/ files=$name/ owners=0/0
	else
		[ -z "${NONCE_EMULATOR-}" ] || skip "the tool is built for another machine"
		command -v dpkg-shlibdeps >/dev/null || skip "dpkg-dev is not installed"
		kind=deb name=nonce_$version
		package=${name}_$(dpkg --print-architecture).deb top=./ files=./usr/
		owners=root/root
	fi
	export TZ=UTC
	unset SOURCE_DATE_EPOCH CMAKE_INSTALL_MODE DESTDIR GZIP TAR_OPTIONS
	umask 022
}

teardown() {
	[ -z "${open-}" ] || rm -rf "$open"
}

# pack DIRECTORY [VARIABLE=VALUE...]: makes the release file in DIRECTORY,
# in the environment that the VARIABLEs change, as the build's target
# does. With $strip set, that is the program that strips the tool in
# place of the build's; with $who set to another, it runs as another user
# (see as_another_user).
pack() {
	local directory=$1 run=()
	shift
	[ -z "${who-}" ] || run=(as_another_user)
	(cd "$directory" && "${run[@]}" env "$@" "$NONCE_SOURCE_DIR/cmake/pack" \
		"$kind" "$name" "$NONCE_BUILD_DIR" "$CMAKE_COMMAND" "${strip:-$CMAKE_STRIP}" \
		"$changelog_time") >/dev/null
}

# as_another_user COMMAND...: COMMAND as the user nobody, with root's power
# to write any file, so that what it makes is nobody's.
as_another_user() {
	setpriv --reuid=65534 --regid=65534 --clear-groups \
		--inh-caps=+dac_override --ambient-caps=+dac_override -- "$@"
}

# contents PACKAGE: GNU tar's listing of the files in PACKAGE, with owners
# by name where the archive holds names, and the time in UTC.
contents() {
	if [ "$kind" = tarball ]; then
		tar --list --verbose --full-time --file="$1"
	else
		dpkg-deb --fsys-tarfile "$1" | tar --list --verbose --full-time
	fi
}

# extract_tool PACKAGE: the tool in PACKAGE, on standard output.
extract_tool() {
	if [ "$kind" = tarball ]; then
		tar --extract --to-stdout --file="$1" "${files}bin/nonce"
	else
		dpkg-deb --fsys-tarfile "$1" | tar --extract --to-stdout "${files}bin/nonce"
	fi
}

# packed_at TIME [VARIABLE=VALUE...]: the release file made in the
# environment that the VARIABLEs change holds the install's files,
# stripped, root's, with the modes of Debian's packages, all at TIME, and
# the Debian package's Installed-Size counts its files' sizes.
packed_at() {
	local directory got want
	directory=$(mktemp -d "$BATS_TEST_TMPDIR/package.XXXX")
	pack "$directory" "${@:2}"
	got=$(contents "$directory/$package" | awk '{ print $1, $2, $4, $5, $6 }')
	want=$({
		echo "drwxr-xr-x $top"
		[ "$kind" = tarball ] || echo "drwxr-xr-x ${top}usr/"
		sed "s| | $files|" <<-'END'
		drwxr-xr-x bin/
		-rwxr-xr-x bin/nonce
		drwxr-xr-x share/
		drwxr-xr-x share/doc/
		drwxr-xr-x share/doc/nonce/
		-rw-r--r-- share/doc/nonce/changelog.gz
		-rw-r--r-- share/doc/nonce/copyright
		drwxr-xr-x share/man/
		drwxr-xr-x share/man/man1/
		-rw-r--r-- share/man/man1/nonce.1.gz
		END
	} | awk -v entry="$owners $(date -d "@$1" '+%F %T')" '{ print $1, entry, $2 }')
	[ "$got" = "$want" ] || { diff <(echo "$want") <(echo "$got"); false; }
	extract_tool "$directory/$package" >"$directory/nonce"
	[[ $(readelf -SW "$directory/nonce") != *.symtab* ]] ||
		{ echo "the packed tool is not stripped"; false; }
	[ "$kind" = deb ] || return 0
	# dpkg-gencontrol's count: a KiB for each started KiB of a file, and
	# one for each directory, DEBIAN's too, whatever the file system's blocks.
	want=$(contents "$directory/$package" |
		awk '{ kib += /^d/ ? 1 : int(($3 + 1023) / 1024) } END { print kib + 1 }')
	got=$(dpkg-deb --field "$directory/$package" Installed-Size)
	[ "$got" = "$want" ] || { echo "Installed-Size $got, not $want"; false; }
}

@test "the release file holds the install, root's, stripped, at fixed modes and the time the build gives" {
	command -v readelf >/dev/null || skip "readelf (binutils) is not installed"
	#         time             environment
	packed_at "$changelog_time"
	packed_at "$changelog_time" SOURCE_DATE_EPOCH=
	packed_at 1797595200       SOURCE_DATE_EPOCH=1797595200
	packed_at 0                SOURCE_DATE_EPOCH=0
	packed_at 8589934591       SOURCE_DATE_EPOCH=8589934591
}

# same DIRECTORY [VARIABLE=VALUE...]: the release file made in DIRECTORY,
# in the environment that the VARIABLEs change, is the reference to the
# bit, and nothing else is left there.
same() {
	mkdir -p "$1"
	pack "$1" "${@:2}"
	cmp "$BATS_TEST_TMPDIR/reference/$package" "$1/$package"
	[ "$(ls -A "$1")" = "$package" ]
}

# target [VARIABLE=VALUE...]: the build tree's own target, in the
# environment that the VARIABLEs change, makes the reference, with its
# compressed manual and changelog made again.
target() {
	touch "$NONCE_BUILD_DIR/changelog" "$NONCE_BUILD_DIR/nonce.1"
	env "$@" "$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target "$kind" >/dev/null
	cmp "$BATS_TEST_TMPDIR/reference/$package" "$NONCE_BUILD_DIR/$package"
}

@test "the release file is the same to the bit whatever the directory, the umask, the user and the environment" {
	local at=$BATS_TEST_TMPDIR first second
	mkdir "$at/reference"
	pack "$at/reference"
	#                  directory          environment
	(umask 077 && target)
	target                                GZIP=--rsyncable TAR_OPTIONS=--record-size=512
	(umask 000 && same "$at/000")
	(umask 002 && same "$at/002")
	same               "$at/environment"  CMAKE_INSTALL_MODE=ABS_SYMLINK \
		DESTDIR="$at/elsewhere" SOURCE_DATE_EPOCH= GZIP=--rsyncable \
		TAR_OPTIONS=--record-size=512 DPKG_DEB_COMPRESSOR_TYPE=xz
	same               "$at/links"        CMAKE_INSTALL_MODE=REL_SYMLINK
	same               "$at/br[x]"
	# Two runs at once in one directory, each waiting in its strip, for
	# ten seconds at most, until the other has reached it. Each strips
	# the tool in a staging directory of its own.
	mkdir "$at/strip" "$at/twice"
	printf '#!/bin/sh\necho "$@" >>"%s"\nfor _ in $(seq 100); do [ "$(wc -l <"%s")" -lt 2 ] || break; sleep 0.1; done\nexec "%s" "$@"\n' \
		"$at/started" "$at/started" "$CMAKE_STRIP" >"$at/strip/strip"
	chmod +x "$at/strip/strip"
	strip=$at/strip/strip pack "$at/twice" & first=$!
	strip=$at/strip/strip pack "$at/twice" & second=$!
	wait "$first"
	wait "$second"
	[ "$(sort -u "$at/started" | wc -l)" -eq 2 ] || { cat "$at/started"; false; }
	same "$at/twice"
	if [ -d /dev/shm ] && [ -w /dev/shm ]; then
		open=$(mktemp -d /dev/shm/nonce.XXXX)
		same "$open/tmpfs"
		rm -rf "$open"
	fi
	((EUID == 0)) || return 0
	# Root's build is checked again as another user's, who must reach the
	# build tree without root's power, since CMake checks paths with
	# access(), which takes no capability into account.
	open=$(mktemp -d)
	chmod 755 "$open"
	as_another_user test -x "$NONCE_BUILD_DIR" -a -r "$NONCE" -a -r "$NONCE_SOURCE_DIR/LICENSE" ||
		skip "the build tree is closed to other users"
	who=another same "$open/another user"
}

@test "two runs of the build tree's target at once make the reference" {
	local first second
	mkdir "$BATS_TEST_TMPDIR/reference"
	pack "$BATS_TEST_TMPDIR/reference"
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target "$kind" >/dev/null & first=$!
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target "$kind" >/dev/null & second=$!
	wait "$first"
	wait "$second"
	cmp "$BATS_TEST_TMPDIR/reference/$package" "$NONCE_BUILD_DIR/$package"
}

@test "the release file is the same to the bit in a setgid directory with default ACLs" {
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

# fails MESSAGE DIRECTORY [VARIABLE=VALUE...]: the release file made in
# DIRECTORY, in the environment that the VARIABLEs change, fails with
# MESSAGE among its errors, and leaves nothing in DIRECTORY.
fails() {
	local message=$1 directory=$2 status=0 errors
	mkdir -p "$directory"
	errors=$(pack "$directory" "${@:3}" 2>&1) || status=$?
	[ "$status" -ne 0 ] || { echo "$directory: made a release file"; false; }
	[[ $errors == *"$message"* ]] || { echo "$errors"; false; }
	[ -z "$(ls -A "$directory")" ] || { ls -A "$directory"; false; }
}

@test "a run whose step fails stops and leaves no file" {
	local at=$BATS_TEST_TMPDIR not_seconds='not a count of seconds' writer
	#     message                    directory    environment
	fails '"abc", '"$not_seconds"    "$at/1"      SOURCE_DATE_EPOCH=abc
	fails '"1e9", '"$not_seconds"    "$at/2"      SOURCE_DATE_EPOCH=1e9
	fails '"0x10", '"$not_seconds"   "$at/3"      SOURCE_DATE_EPOCH=0x10
	fails '"-1", '"$not_seconds"     "$at/4"      SOURCE_DATE_EPOCH=-1
	fails '"5 ", '"$not_seconds"     "$at/5"      "SOURCE_DATE_EPOCH=5 "
	fails '"007", '"$not_seconds"    "$at/6"      SOURCE_DATE_EPOCH=007
	fails '"8589934592", '"$not_seconds" "$at/7"  SOURCE_DATE_EPOCH=8589934592
	strip=false fails 'false could not strip' "$at/8"
	# The program that writes the file can write only its first 2 KiB, as
	# on a full disk.
	writer=gzip
	[ "$kind" = tarball ] || writer=dpkg-deb
	mkdir "$at/full"
	printf '#!/bin/sh\nulimit -f 4\nexec %s "$@"\n' "$(command -v "$writer")" \
		>"$at/full/$writer"
	chmod +x "$at/full/$writer"
	fails "could not write $package" "$at/9" PATH="$at/full:$PATH"
}

@test "lintian finds no error or warning in the Debian package" {
	[ "$kind" = deb ] || skip "the tarball is not a Debian package"
	command -v lintian >/dev/null || skip "lintian is not installed"
	mkdir "$BATS_TEST_TMPDIR/lintian"
	pack "$BATS_TEST_TMPDIR/lintian"
	lintian --fail-on error,warning "$BATS_TEST_TMPDIR/lintian/$package"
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
