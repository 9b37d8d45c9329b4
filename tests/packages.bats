#!/usr/bin/env bats
# The release file that the build tree makes with cmake/pack: the Debian
# package, or the static build's tarball. It holds the install's files,
# stripped, root's and at fixed modes, at the time that the build gives.
# It is the same file to the bit from a tree in any directory, file
# system, umask, user and environment. A run that fails leaves the tree
# as it was. The helpers are in release_file.bash.

# shellcheck source=tests/release_file.bash
source "$BATS_TEST_DIRNAME/release_file.bash"

@test "the release file holds the install, root's, stripped, at fixed modes and the time the build gives" {
	command -v readelf >/dev/null || skip "readelf (binutils) is not installed"
	#         time             environment
	packed_at "$changelog_time"
	packed_at "$changelog_time" SOURCE_DATE_EPOCH=
	packed_at 1797595200       SOURCE_DATE_EPOCH=1797595200
	packed_at 0                SOURCE_DATE_EPOCH=0
	packed_at 8589934591       SOURCE_DATE_EPOCH=8589934591
}

@test "the release file is the same to the bit whatever the directory, the umask, the user and the environment" {
	local at=$BATS_TEST_TMPDIR
	pack "$at/reference"
	#                  tree               environment
	(umask 000 && same "$at/000")
	(umask 002 && same "$at/002")
	same               "$at/environment"  CMAKE_INSTALL_MODE=ABS_SYMLINK \
		DESTDIR="$at/elsewhere" SOURCE_DATE_EPOCH= GZIP=--rsyncable \
		TAR_OPTIONS=--label=tampered TAPE=/dev/null DPKG_ROOT="$at/elsewhere" DPKG_ADMINDIR="$at/elsewhere" \
		DPKG_DATADIR="$at/elsewhere" \
		DPKG_DEB_COMPRESSOR_TYPE=none DPKG_DEB_COMPRESSOR_LEVEL=1
	same               "$at/links"        CMAKE_INSTALL_MODE=REL_SYMLINK
	same               "$at/br[x] *"
	if [ -d /dev/shm ] && [ -w /dev/shm ]; then
		shm=$(mktemp -d /dev/shm/nonce.XXXX)
		same "$shm/tmpfs"
	fi
	((EUID == 0)) || return 0
	# Umasks that take the owner's own bits, which only root can work under.
	(umask 0177 && same "$at/0177")
	(umask 0700 && same "$at/0700")
	# Root's build is checked again as another user's.
	open_to_others
	who=another same "$open/another user"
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
	fails "could not write $at/9/$package" "$at/9" PATH="$at/full:$PATH"
	# A message to a standard error that nobody reads, as once Ninja has
	# gone, must not end the run before its cleanup.
	local status=0
	strip=false pack "$at/unread" 2> >(true) || status=$?
	[ "$status" -eq 1 ] || { echo "status $status"; false; }
	holds_only "$at/unread" cmake_install.cmake
	# A system without one of the programs that a run needs.
	strip='' fails "the release files need strip (package binutils)" "$at/10"
	fails "the build needs flock (package util-linux)" "$at/11" PATH="$(without flock)"
	[ "$kind" = tarball ] ||
		fails "the Debian package needs dpkg-dev" "$at/12" PATH="$(without dpkg-shlibdeps)"
	# A file system that cannot hold the time, as one whose times end in
	# 2038, here a touch that sets none.
	mkdir "$at/untimed"
	printf '#!/bin/sh\n' >"$at/untimed/touch"
	chmod +x "$at/untimed/touch"
	fails "the file system of $at/14 cannot hold the time $changelog_time" "$at/14" PATH="$at/untimed:$PATH"
	# A file system that cannot lock the tree stops the run at once.
	if command -v strace >/dev/null; then
		via="strace -f -o /dev/null -e inject=flock:error=ENOLCK" \
			fails "the file system of $at/13 cannot lock it" "$at/13"
	fi
	[ "$kind" = deb ] || return 0
	local class machine
	class=$(od -An -tu1 -j4 -N1 "$NONCE")
	machine=$(od -An -tu1 -j18 -N1 "$NONCE")
	#             directory        byte  value                              message
	foreign_fails "$at/class"      4     $((class == 2 ? 1 : 2))            "bin/nonce is built for another machine than dpkg's"
	foreign_fails "$at/machine"    18    $((machine == 183 ? 62 : 183))     "bin/nonce is built for another machine than dpkg's"
	foreign_fails "$at/relinked"   0     0                                  "bin/nonce changed while it was packed"
}

@test "what root leaves in a user's tree stops the user's run with the command that removes it" {
	((EUID == 0)) || skip "the tests do not run as root"
	open_to_others
	pack "$BATS_TEST_TMPDIR/reference"
	local tree=$open/tree
	tree_in "$tree"
	chown 65534 "$tree"
	# The record of a sudo install from the user's tree.
	echo /usr/local/bin/nonce >"$tree/install_manifest.txt"
	who=plain fails "not yours to write, as after a sudo install: sudo rm $tree/install_manifest.txt" "$tree"
	rm "$tree/install_manifest.txt"
	# What root's run makes under root's own umask, the user's replaces.
	(umask 077 && pack "$tree")
	who=plain same "$tree"
	# What root's run left when it was killed after its install.
	stall strip
	pack_line "$tree" "$CMAKE_COMMAND" "$stalls/strip"
	umask 077
	in_group "${pack_command[@]}"
	umask 022
	interrupt KILL
	[ -s "$tree/install_manifest.txt" ]
	local errors status=0
	errors=$(who=plain pack "$tree" 2>&1) || status=$?
	[ "$status" -ne 0 ] && [ "$errors" = "pack: a run as another user, as with sudo, was killed and left $tree/scratch, which only that user can remove: sudo rm -r $tree/scratch" ] ||
		{ echo "$errors"; false; }
	rm -r "$tree/scratch"
	who=plain same "$tree"
}

@test "lintian finds nothing in the Debian package, even at its pedantic and experimental levels" {
	[ "$kind" = deb ] || skip "the tarball is not a Debian package"
	command -v lintian >/dev/null || skip "lintian is not installed"
	mkdir "$BATS_TEST_TMPDIR/lintian"
	pack "$BATS_TEST_TMPDIR/lintian"
	local tags
	tags=$(lintian --info --display-experimental --pedantic --fail-on none \
		"$BATS_TEST_TMPDIR/lintian/$package" 2>/dev/null)
	[ -z "$tags" ] || { echo "$tags"; false; }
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
