#!/usr/bin/env bats
# The release file that the build tree makes with cmake/pack: the Debian
# package, or the static build's tarball. It holds the install's files,
# stripped, root's and at fixed modes, at the time that the build gives.
# It is the same file to the bit from any directory, file system, umask,
# user and environment, and from two runs at once. A run that fails or is
# interrupted stops and leaves nothing in its directory.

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
		command -v readelf >/dev/null || skip "readelf (binutils) is not installed"
		# A 32-bit tree of a 64-bit system, whose package cmake/pack refuses.
		[ "$(machine "$NONCE")" = "$(machine "$(command -v dpkg)")" ] ||
			skip "the tool is built for another machine than dpkg's"
		kind=deb name=nonce_$version
		package=${name}_$(dpkg --print-architecture).deb top=./ files=./usr/
		owners=root/root
	fi
	export TZ=UTC
	unset SOURCE_DATE_EPOCH CMAKE_INSTALL_MODE DESTDIR GZIP TAR_OPTIONS TAPE
	umask 022
}

# machine FILE: the class and machine of the ELF file FILE, as readelf
# names them.
machine() {
	LC_ALL=C readelf -h "$1" | grep -E '^ +(Class|Machine):'
}

teardown() {
	[ -z "${open-}" ] || rm -rf "$open"
}

# pack DIRECTORY [VARIABLE=VALUE...]: makes the release file in DIRECTORY,
# in the environment that the VARIABLEs change, as the build's target
# does. With $strip set, that is the program that strips the tool in
# place of the build's; with $tree set, that is the build tree; with $who
# set, it runs as another user (see as_another_user).
pack() {
	local directory=$1 run=()
	shift
	[ -z "${who-}" ] || run=(as_another_user "$who")
	(cd "$directory" && "${run[@]}" env "$@" "$NONCE_SOURCE_DIR/cmake/pack" \
		"$kind" "$name" "${tree:-$NONCE_BUILD_DIR}" "$CMAKE_COMMAND" \
		"${strip:-$CMAKE_STRIP}" "$changelog_time") >/dev/null
}

# as_another_user WHO COMMAND...: COMMAND as the user nobody, who for WHO
# another has root's power to write any file, so that what it makes is
# nobody's, and for WHO plain has no power at all.
as_another_user() {
	local caps=(--inh-caps=-all)
	[ "$1" = plain ] || caps=(--inh-caps=+dac_override --ambient-caps=+dac_override)
	setpriv --reuid=65534 --regid=65534 --clear-groups "${caps[@]}" -- "${@:2}"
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
	# Stripped as Debian's dh_strip strips.
	[[ $(LC_ALL=C readelf -SW "$directory/nonce") != *@(.symtab|.comment)* ]] ||
		{ echo "the packed tool is not stripped"; false; }
	[ "$kind" = deb ] || return 0
	# Counted as dpkg-gencontrol counts a debhelper build's tree, where
	# DEBIAN is already made.
	mkdir -p "$directory/debian" "$directory/tree/DEBIAN"
	printf 'Source: nonce\nMaintainer: %s\n\nPackage: nonce\nArchitecture: any\nDescription: %s\n' \
		'nonce developers <nonce@example.org>' 'print pseudo-random bytes' \
		>"$directory/debian/control"
	dpkg-deb --extract "$directory/$package" "$directory/tree"
	want=$(cd "$directory" && dpkg-gencontrol -l"$NONCE_SOURCE_DIR/changelog" -Ptree -O |
		sed -n 's/^Installed-Size: //p')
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
# compressed manual and changelog made again: Ninja goes by the time it
# logged for an output, not by the output's own.
target() {
	touch "$NONCE_BUILD_DIR/nonce.1"
	rm -f "$NONCE_BUILD_DIR/changelog.gz"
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
		TAR_OPTIONS=--record-size=512 TAPE=/dev/null DPKG_ROOT="$at/elsewhere" DPKG_ADMINDIR="$at/elsewhere" \
		DPKG_DEB_COMPRESSOR_TYPE=none DPKG_DEB_COMPRESSOR_LEVEL=1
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
	# Umasks that take the owner's own bits, which only root can work under.
	(umask 0177 && same "$at/0177")
	(umask 0700 && same "$at/0700")
	# Root's build is checked again as another user's, who must reach the
	# build tree without root's power, since CMake checks paths with
	# access(), which takes no capability into account.
	open=$(mktemp -d)
	chmod 755 "$open"
	as_another_user another test -x "$NONCE_BUILD_DIR" -a -r "$NONCE" -a -r "$NONCE_SOURCE_DIR/LICENSE" ||
		skip "the build tree is closed to other users"
	who=another same "$open/another user"
}

# wait_for FILE: waits ten seconds at most for FILE to be made.
wait_for() {
	local _
	for _ in $(seq 100); do
		[ ! -e "$1" ] || return 0
		sleep 0.1
	done
	echo "$1 was not made"
	false
}

@test "a release file made while the build compresses its docs again holds them whole" {
	local at=$BATS_TEST_TMPDIR compressing
	mkdir "$at/reference" "$at/slow"
	pack "$at/reference"
	# A gzip that stops after its first bytes until the release file is
	# made, for ten seconds at most.
	printf '#!/bin/sh\n"%s" "$@" | { dd bs=64 count=1 iflag=fullblock 2>/dev/null; : >"%s"; for _ in $(seq 100); do [ ! -e "%s" ] || break; sleep 0.1; done; cat; }\n' \
		"$(command -v gzip)" "$at/half" "$at/packed" >"$at/slow/gzip"
	chmod +x "$at/slow/gzip"
	touch "$NONCE_BUILD_DIR/nonce.1"
	PATH=$at/slow:$PATH "$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" \
		--target compressed_docs >/dev/null & compressing=$!
	wait_for "$at/half"
	same "$at/meanwhile"
	: >"$at/packed"
	wait "$compressing"
	target
}

@test "the configure writes none of the docs, which the build writes whole" {
	local tree=$BATS_TEST_TMPDIR/configured
	"$CMAKE_COMMAND" -S "$NONCE_SOURCE_DIR" -B "$tree" -G Ninja -DBUILD_TESTING=OFF >/dev/null
	local written
	written=$(cd "$tree" && find . -maxdepth 1 -name 'nonce.1*' -o -maxdepth 1 -name 'changelog*')
	[ -z "$written" ] || { echo "$written"; false; }
}

# interrupted_docs SIGNAL: a build of the docs whose gzip sends SIGNAL to
# the shell that runs it fails, and leaves no file of its own; with SIGNAL
# KILL, it leaves one, which the next build removes. Either way the next
# build makes the docs whole.
interrupted_docs() {
	local shim=$BATS_TEST_TMPDIR/signalling partial="$NONCE_BUILD_DIR/nonce.1.gz.*"
	mkdir -p "$shim"
	printf '#!/bin/sh\nkill -s %s "$PPID"\n' "$1" >"$shim/gzip"
	chmod +x "$shim/gzip"
	touch "$NONCE_BUILD_DIR/nonce.1"
	! PATH=$shim:$PATH "$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs \
		>/dev/null 2>&1 || { echo "the build ended well after SIG$1"; false; }
	if [ "$1" = KILL ]; then
		compgen -G "$partial" >/dev/null || { echo "SIGKILL left no file"; false; }
	else
		! compgen -G "$partial" || { echo "SIG$1 left them"; false; }
	fi
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs >/dev/null
	! compgen -G "$partial" || { echo "the next build left them"; false; }
	gzip -dc "$NONCE_BUILD_DIR/nonce.1.gz" | cmp - "$NONCE_BUILD_DIR/nonce.1"
}

@test "an interrupted build of the docs leaves no file of its own, and a killed one's goes at the next" {
	interrupted_docs TERM
	interrupted_docs HUP
	interrupted_docs INT
	interrupted_docs KILL
}

# readme_run LINE: runs the README's LINE in $row as the user of the
# tests, with /opt and /usr/local/bin moved into $row, and without sudo.
readme_run() {
	local line
	line=$(sed -e 's/sudo //g' -e "s| /opt| $row/opt|g" -e "s| /usr/local/bin| $row/bin|g" <<<"$1")
	(cd "$row" && PATH=$row/bin:$PATH bash -euc "$line")
}

@test "the README's commands for the release file name the file that the target makes" {
	local readme=$NONCE_SOURCE_DIR/README.md row=$BATS_TEST_TMPDIR/readme made line suffix=.deb
	[ "$kind" = deb ] || suffix=.tar.gz
	mkdir -p "$row/made"
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target "$kind" >/dev/null
	made=$(find "$NONCE_BUILD_DIR" -maxdepth 1 -type f -newer "$row/made" -name "*$suffix" -printf '%f\n')
	[ -n "$made" ]
	if [ "$kind" = deb ]; then
		line=$(sed -n 's|^    sudo apt-get install -y \("\./build/package/[^"]*"\) .*|\1|p' "$readme")
		[ -n "$line" ]
		line=$(eval "printf %s $line")
		[ "${line##*/}" = "$made" ] || { echo "the README installs $line, the target makes $made"; false; }
		return
	fi
	# The tarball is unpacked beside an older release, which the removal
	# takes too, and other files, which it leaves.
	mkdir -p "$row/build/static" "$row/bin" "$row/opt/nonce-1.0.9-x86_64-linux-musl/bin" \
		"$row/opt/nonce-notes" "$row/opt/other"
	cp "$NONCE_BUILD_DIR/$made" "$row/build/static/"
	touch "$row/bin/other" "$row/opt/nonce-1.0.9-x86_64-linux-musl/bin/nonce" "$row/opt/other/file"
	line=$(grep -m 1 '^    sudo tar -xzf ' "$readme")
	[[ $(readme_run "$line") =~ ^[0-9a-f]{32}$ ]]
	line=$(grep -o -m 1 'man -l /opt/[^ ]*' "$readme")
	[ -f "$(readme_run "echo ${line#man -l }")" ] || { echo "$line: no such manual"; false; }
	line=$(tr -s ' \n' '  ' <"$readme" | grep -o -m 1 '`sudo rm /usr/local/bin/nonce [^`]*`' | tr -d '`')
	readme_run "$line"
	[ "$(cd "$row" && find bin opt | LC_ALL=C sort)" = "$(printf '%s\n' bin bin/other opt opt/nonce-notes opt/other opt/other/file)" ] ||
		{ (cd "$row" && find bin opt); false; }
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
	[ "$kind" = deb ] || return 0
	# A build tree whose tool is another machine's: this one's with its
	# ELF class changed, from 64 to 32 bits or back.
	mkdir "$at/foreign"
	cp "$NONCE" "$at/foreign/nonce"
	printf '%b' "\\$(($(od -An -tu1 -j4 -N1 "$NONCE") == 2 ? 1 : 2))" |
		dd of="$at/foreign/nonce" bs=1 seek=4 conv=notrunc 2>/dev/null
	printf 'file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/bin" TYPE PROGRAM FILES "%s")\n' \
		"$at/foreign/nonce" >"$at/foreign/cmake_install.cmake"
	tree=$at/foreign fails "bin/nonce is built for another machine than dpkg's" "$at/10"
	((EUID == 0)) || return 0
	# Root's record of an install, which its owner may not write.
	as_another_user plain test -x "$NONCE_SOURCE_DIR/cmake/pack" ||
		skip "the source tree is closed to other users"
	open=$(mktemp -d)
	chmod 755 "$open"
	mkdir "$open/tree" "$open/plain"
	cp "$at/foreign/cmake_install.cmake" "$open/tree"
	: >"$open/tree/install_manifest.txt"
	chown 65534 "$open/plain"
	chmod -R a+rX "$open"
	who=plain tree=$open/tree fails "sudo rm $open/tree/install_manifest.txt" "$open/plain"
}

@test "a run leaves nothing in the build tree, not even a record of its install" {
	local before=$BATS_TEST_TMPDIR/before left
	rm -f "$NONCE_BUILD_DIR/install_manifest.txt"
	: >"$before"
	mkdir "$BATS_TEST_TMPDIR/made"
	pack "$BATS_TEST_TMPDIR/made"
	left=$(find "$NONCE_BUILD_DIR" ! -type d -newer "$before")
	[ -z "$left" ] || { echo "$left"; false; }
}

# interrupted SIGNAL PROGRAM: a run that gets SIGNAL while PROGRAM runs, as
# ninja sends it to its process group and with a standard error that
# nobody reads any more, leaves nothing in its directory and no record of
# its install in the build tree. With SIGNAL KILL, the next run in the
# directory removes what it left.
interrupted() {
	local signal=$1 program=$2 stall=$BATS_TEST_TMPDIR/stall directory pid
	local strip_program=$CMAKE_STRIP
	directory=$(mktemp -d "$BATS_TEST_TMPDIR/interrupted.XXXX")
	mkdir -p "$stall"
	rm -f "$stall/"* "$BATS_TEST_TMPDIR/stalled"
	printf '#!/bin/sh\n: >"%s"\nexec sleep 30\n' "$BATS_TEST_TMPDIR/stalled" >"$stall/$program"
	chmod +x "$stall/$program"
	[ "$program" != strip ] || strip_program=$stall/strip
	# Asynchronous commands start with SIGINT ignored, which pack would keep.
	(cd "$directory" && exec setsid env --default-signal PATH="$stall:$PATH" \
		"$NONCE_SOURCE_DIR/cmake/pack" "$kind" "$name" "$NONCE_BUILD_DIR" \
		"$CMAKE_COMMAND" "$strip_program" "$changelog_time" >/dev/null 2> >(true)) &
	pid=$!
	wait_for "$BATS_TEST_TMPDIR/stalled"
	kill -s "$signal" -- "-$pid"
	if wait "$pid"; then
		echo "the run ended well after SIG$signal"
		false
	fi
	if [ "$signal" = KILL ]; then
		[ -n "$(ls -A "$directory")" ]
		same "$directory"
	else
		[ -z "$(ls -A "$directory")" ] || { ls -A "$directory"; false; }
	fi
	[ ! -e "$NONCE_BUILD_DIR/install_manifest.txt" ] || { echo "the install's record is left"; false; }
}

@test "an interrupted run leaves no staging directory" {
	local writer=gzip
	[ "$kind" = tarball ] || writer=dpkg-deb
	mkdir "$BATS_TEST_TMPDIR/reference"
	pack "$BATS_TEST_TMPDIR/reference"
	#           signal  while
	interrupted TERM    strip
	interrupted HUP     strip
	interrupted INT     strip
	interrupted TERM    "$writer"
	interrupted HUP     "$writer"
	interrupted INT     "$writer"
	interrupted KILL    strip
}

@test "a run removes the staging directories of killed runs, empty or not, and no other directory" {
	local at=$BATS_TEST_TMPDIR/swept gone=() directory holds after kept=()
	mkdir -p "$at" "$BATS_TEST_TMPDIR/reference"
	sleep 0 & gone+=($!)
	sleep 0 & gone+=($!)
	wait
	while read -r directory holds after; do
		mkdir "$at/$directory"
		[ "$holds" = nothing ] || touch "$at/$directory/$holds"
		[ "$after" = goes ] || kept+=("$directory")
	done <<-END
		pack-staging.${gone[0]}  nothing  goes
		pack-staging.${gone[1]}  root     goes
		pack-staging.$$          root     stays
		pack-staging.backup      nothing  stays
		pack.backup              root     stays
	END
	pack "$BATS_TEST_TMPDIR/reference"
	pack "$at"
	cmp "$BATS_TEST_TMPDIR/reference/$package" "$at/$package"
	[ "$(find "$at" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort)" = \
		"$(printf '%s\n' "$package" "${kept[@]}" | LC_ALL=C sort)" ] || { ls -A "$at"; false; }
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
