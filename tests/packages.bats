#!/usr/bin/env bats
# The release file that the build tree makes with cmake/pack: the Debian
# package, or the static build's tarball. It holds the install's files,
# stripped, root's and at fixed modes, at the time that the build gives.
# It is the same file to the bit from a tree in any directory, file
# system, umask, user and environment. Runs of one tree, and the build's
# writes of the docs, take turns; one that fails or is interrupted leaves
# the tree as it was, and what a killed one left goes at the next.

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
	rm -rf "${open-}" "${shm-}"
}

# tree_in DIRECTORY: makes DIRECTORY a build tree whose install is this
# build's: a copy of its install script, which writes the record of the
# install in DIRECTORY instead.
tree_in() {
	local script
	mkdir -p "$1"
	script=$(<"$NONCE_BUILD_DIR/cmake_install.cmake")
	printf '%s\n' "${script//"file(WRITE \"$NONCE_BUILD_DIR/"/"file(WRITE \"$1/"}" \
		>"$1/cmake_install.cmake"
	grep -qF "file(WRITE \"$1/" "$1/cmake_install.cmake"
}

# pack_line TREE CMAKE STRIP: sets $pack_command to the command with
# which the build's target runs pack for TREE, with CMAKE and STRIP as
# its tools. It names bash first, since env would take a path that holds
# = for one more variable.
pack_line() {
	pack_command=(bash "$NONCE_SOURCE_DIR/cmake/pack" "$kind" "$name" "$1" "$2" "$3" "$changelog_time")
}

# pack TREE [VARIABLE=VALUE...]: makes the release file in the build tree
# TREE, in the environment that the VARIABLEs change, as the build's
# target does; a TREE without an install script is made one by tree_in
# first. With $strip set, that is the program that strips the tool in
# place of the build's; set but empty, it is none, as where CMake found
# none. With $who set, it runs as another user (see as_another_user), and
# with $via set, through that command.
pack() {
	local tree=$1 run=()
	shift
	[ -e "$tree/cmake_install.cmake" ] || tree_in "$tree"
	if [ -n "${who-}" ]; then
		run=(as_another_user "$who")
	elif [ -n "${via-}" ]; then
		read -ra run <<<"$via"
	fi
	pack_line "$tree" "$CMAKE_COMMAND" "${strip-$CMAKE_STRIP}"
	"${run[@]}" env "$@" "${pack_command[@]}" >/dev/null
}

# holds_only DIRECTORY ENTRY...: DIRECTORY holds the ENTRYs and nothing else.
holds_only() {
	[ "$(find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort)" = \
		"$(printf '%s\n' "${@:2}" | LC_ALL=C sort)" ] ||
		{ ls -A "$1"; false; }
}

# as_another_user WHO COMMAND...: COMMAND as the user nobody, who for WHO
# another has root's power to write any file, so that what it makes is
# nobody's, and for WHO plain has no power at all.
as_another_user() {
	local caps=(--inh-caps=-all)
	[ "$1" = plain ] || caps=(--inh-caps=+dac_override --ambient-caps=+dac_override)
	setpriv --reuid=65534 --regid=65534 --clear-groups "${caps[@]}" -- "${@:2}"
}

# open_to_others: makes $open, a directory in the build tree, which other
# users reach as they reach the tree, and their TMPDIR. It skips where
# they cannot reach it without root's power, which CMake does not use:
# it checks paths with access(), which takes no capability into account.
open_to_others() {
	as_another_user plain test -x "$NONCE_BUILD_DIR" -a -r "$NONCE" -a -r "$NONCE_SOURCE_DIR/LICENSE" \
		-a -x "$NONCE_SOURCE_DIR/cmake/pack" || skip "the build tree is closed to other users"
	open=$(mktemp -d "$NONCE_BUILD_DIR/open.XXXX")
	chmod 1777 "$open"
	export TMPDIR=$open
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
# the Debian package names its version and architecture, is Multi-Arch:
# foreign, and its Installed-Size counts its files' sizes.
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
	got=$(dpkg-deb --field "$directory/$package" Package Version Architecture Multi-Arch)
	want=$(printf '%s\n' "Package: nonce" "Version: ${name#*_}" \
		"Architecture: $(dpkg --print-architecture)" "Multi-Arch: foreign")
	[ "$got" = "$want" ] || { diff <(echo "$want") <(echo "$got"); false; }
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

# same TREE [VARIABLE=VALUE...]: the release file made in TREE (see pack),
# in the environment that the VARIABLEs change, is the reference to the
# bit, and nothing else is left there.
same() {
	pack "$@"
	cmp "$BATS_TEST_TMPDIR/reference/$package" "$1/$package"
	holds_only "$1" cmake_install.cmake "$package"
}

# target [VARIABLE=VALUE...]: the build tree's own target, in the
# environment that the VARIABLEs change, makes the reference, with its
# compressed manual and changelog made again: Ninja goes by the time it
# logged for an output, not by the output's own.
target() {
	rm -f "$NONCE_BUILD_DIR/changelog.gz"
	env "$@" "$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target "$kind" >/dev/null
	cmp "$BATS_TEST_TMPDIR/reference/$package" "$NONCE_BUILD_DIR/$package"
}

@test "the release file is the same to the bit whatever the directory, the umask, the user and the environment" {
	local at=$BATS_TEST_TMPDIR
	pack "$at/reference"
	#                  tree               environment
	(umask 077 && target)
	target                                GZIP=--rsyncable TAR_OPTIONS=--label=tampered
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

# wait_for FILE [TEXT]: waits thirty seconds at most for FILE to be made,
# and with TEXT, to hold TEXT.
wait_for() {
	local _
	for _ in $(seq 300); do
		if [ -e "$1" ] && { [ -z "${2-}" ] || grep -qF -- "$2" "$1"; }; then
			return 0
		fi
		sleep 0.1
	done
	echo "$1 was not made${2:+ to say \"$2\"}"
	cat "$1" 2>/dev/null
	false
}

# hold TREE: holds TREE's lock, as flock does for a command of the user's,
# in a process group of its own, $holder, whose command is $sleeper,
# until release ends it.
hold() {
	setsid flock "$1" sleep 60 >/dev/null 2>&1 & holder=$!
	until sleeper=$(pgrep -P "$holder" -x sleep); do sleep 0.1; done
}

# release GROUP: ends the process group GROUP that hold started.
release() {
	kill -- "-$1"
	wait "$1" || true
}

# stall PROGRAM [PART]: makes $stalls hold only a PROGRAM that adds its
# process to $BATS_TEST_TMPDIR/stalled and waits until
# $BATS_TEST_TMPDIR/go is made, for 30 seconds at most, then runs the
# PROGRAM found on PATH, as the shell would without $stalls. With PART,
# it runs that program at once but stops after the first 64 bytes of its
# output.
stall() {
	local real
	stalls=$BATS_TEST_TMPDIR/stalls
	rm -rf "$stalls"
	mkdir "$stalls"
	real=$(command -v "$1")
	[ "$1" != strip ] || real=$CMAKE_STRIP
	[ "$1" != cmake ] || real=$CMAKE_COMMAND
	{
		printf '#!/bin/sh
stall() { echo $$ >>"%s"; for _ in $(seq 300); do [ ! -e "%s" ] || return 0; sleep 0.1; done; exit 1; }
' \
			"$BATS_TEST_TMPDIR/stalled" "$BATS_TEST_TMPDIR/go"
		if [ -z "${2-}" ]; then
			printf 'stall
exec "%s" "$@"
' "$real"
		else
			printf '"%s" "$@" | { dd bs=64 count=1 iflag=fullblock 2>/dev/null; stall; cat; }
' "$real"
		fi
	} >"$stalls/$1"
	chmod +x "$stalls/$1"
	rm -f "$BATS_TEST_TMPDIR/stalled" "$BATS_TEST_TMPDIR/go" "$BATS_TEST_TMPDIR/second"
}

# in_group COMMAND...: starts COMMAND as a terminal starts a build, in a
# process group of its own, $group, with a standard error that nobody
# reads once it has ended and $stalls first on PATH. Its signals are at
# their defaults, since asynchronous commands start with SIGINT ignored.
# It returns once a stalled program has started.
in_group() {
	(exec setsid env --default-signal PATH="$stalls:$PATH" "$@" >/dev/null 2> >(true)) &
	group=$!
	wait_for "$BATS_TEST_TMPDIR/stalled"
}

# turns PLACE END: a run of pack whose strip stalls, in PLACE, here or
# another PID namespace, as a container's build that shares the tree.
# Meanwhile a second run waits its turn and leaves the first's staging
# alone. With END finishes, the first then ends well and the second
# makes the reference; with "finishes, the second interrupted", the
# second gets SIGTERM as it waits. With END killed, the first gets SIGKILL; with
# zombie too, but no process reaps it. Then the second run removes what
# the first left.
turns() {
	local place=$1 end=$2 tree run=() second first
	tree=$(mktemp -d "$BATS_TEST_TMPDIR/turns.XXXX")
	tree_in "$tree"
	stall strip
	if [ "$place" = "another namespace" ]; then
		run=(unshare --pid --fork)
		((EUID == 0)) || run=(unshare --user --map-root-user --pid --fork)
	fi
	# A process that has exec'd sleep reaps no child.
	[ "$end" != zombie ] || run=(sh -c '"$@" & echo $! >"$0"; exec sleep 30' "$BATS_TEST_TMPDIR/first")
	pack_line "$tree" "$CMAKE_COMMAND" "$stalls/strip"
	in_group "${run[@]}" "${pack_command[@]}"
	first=$group
	case $end in
	finishes)
		pack "$tree" 2>"$BATS_TEST_TMPDIR/second" & second=$!
		wait_for "$BATS_TEST_TMPDIR/second" "waiting for its turn"
		[ -d "$tree/scratch/stage" ] || { echo "the second run removed the first's staging"; false; }
		[ ! -e "$tree/$package" ] || { echo "the second run did not wait for the first"; false; }
		: >"$BATS_TEST_TMPDIR/go"
		wait "$first"
		wait "$second"
		;;
	"finishes, the second interrupted")
		pack_line "$tree" "$CMAKE_COMMAND" "$CMAKE_STRIP"
		(exec setsid env --default-signal "${pack_command[@]}" 2>"$BATS_TEST_TMPDIR/second") & second=$!
		wait_for "$BATS_TEST_TMPDIR/second" "waiting for its turn"
		kill -s TERM -- "-$second"
		! wait "$second" || { echo "the second run ended well"; false; }
		[ -d "$tree/scratch/stage" ] || { echo "the second run removed the first's staging"; false; }
		: >"$BATS_TEST_TMPDIR/go"
		wait "$first"
		;;
	killed)
		kill -s KILL -- "-$first"
		! wait "$first"
		;;
	zombie)
		# The run first, so that it cannot see its strip end and clean up.
		kill -s KILL "$(cat "$BATS_TEST_TMPDIR/first")" "$(cat "$BATS_TEST_TMPDIR/stalled")"
		for _ in $(seq 100); do
			[ "$(ps -o stat= -p "$(cat "$BATS_TEST_TMPDIR/first")")" != Z ] || break
			sleep 0.1
		done
		[ "$(ps -o stat= -p "$(cat "$BATS_TEST_TMPDIR/first")")" = Z ] ||
			{ echo "the first run is not a zombie"; false; }
		;;
	esac
	[ -d "$tree/scratch" ] || [[ $end == finishes* ]]
	same "$tree"
	[ "$end" != zombie ] || kill -- "-$first"
}

@test "runs of one tree take turns, and each removes what an ended one left, wherever it ran" {
	pack "$BATS_TEST_TMPDIR/reference"
	#     first run            how it ends
	turns here                 finishes
	turns here                 "finishes, the second interrupted"
	turns here                 killed
	turns here                 zombie
	unshare --pid --fork true 2>/dev/null ||
		unshare --user --map-root-user --pid --fork true 2>/dev/null ||
		skip "unshare cannot make a PID namespace here"
	turns "another namespace"  finishes
	turns "another namespace"  killed
}

# holders_said FILE HOLDER...: FILE says that the tree is held by the
# HOLDERs, each "PID (NAME)", and by nothing else, in whatever order.
holders_said() {
	local said entry
	said=" $(sed -n 's/.* is held by \(.*\); waiting for its turn, five minutes at most$/\1/p' "$1") "
	for entry in "${@:2}"; do
		[[ $said == *" $entry "* ]] || { echo "not named: $entry: $said"; false; }
		said=${said/" $entry "/ }
	done
	[ -z "${said// /}" ] || { echo "named too: $said"; false; }
}

@test "a run that waits its turn says so at once, naming what holds the tree" {
	local said=$BATS_TEST_TMPDIR/said building tree waiting third
	pack "$BATS_TEST_TMPDIR/reference"
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs >/dev/null
	# Through the build, which shows it while the run waits.
	hold "$NONCE_BUILD_DIR"
	rm -f "$NONCE_BUILD_DIR/$package"
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target "$kind" >"$said" 2>&1 & building=$!
	wait_for "$said" "waiting for its turn, five minutes at most"
	holders_said "$said" "$holder (flock)" "$sleeper (sleep)"
	[ ! -e "$NONCE_BUILD_DIR/$package" ]
	release "$holder"
	wait "$building"
	cmp "$BATS_TEST_TMPDIR/reference/$package" "$NONCE_BUILD_DIR/$package"
	# A build of the docs does not wait: it stops at once.
	hold "$NONCE_BUILD_DIR"
	rm "$NONCE_BUILD_DIR/changelog.gz"
	if "$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs >"$said" 2>&1; then
		echo "the docs were built in a held tree"
		false
	fi
	grep -qF "write-docs: $NONCE_BUILD_DIR is held by $holder (flock) $sleeper (sleep); run the build again once that has ended" "$said" ||
		grep -qF "write-docs: $NONCE_BUILD_DIR is held by $sleeper (sleep) $holder (flock); run the build again once that has ended" "$said" ||
		{ cat "$said"; false; }
	release "$holder"
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs >/dev/null
	# Runs that wait are not named, and a stopped holder is called so. The
	# wait is five minutes, as the notice says, where strace can tell.
	tree=$BATS_TEST_TMPDIR/waiters
	tree_in "$tree"
	hold "$tree"
	pack "$tree" 2>"$said" & waiting=$!
	wait_for "$said" "waiting for its turn"
	# As Ctrl-Z stops a job; SIGTSTP would not stop a group of its own session.
	kill -s STOP -- "-$holder"
	until [[ $(ps -o stat= -p "$holder,$sleeper" | tr -d ' \n') == T*T* ]]; do sleep 0.1; done
	pack_line "$tree" "$CMAKE_COMMAND" "$CMAKE_STRIP"
	if command -v strace >/dev/null; then
		strace -f -o "$BATS_TEST_TMPDIR/timers" -e trace=timer_settime,setitimer,alarm \
			"${pack_command[@]}" >/dev/null 2>"$said.third" & third=$!
	else
		"${pack_command[@]}" >/dev/null 2>"$said.third" & third=$!
	fi
	wait_for "$said.third" "waiting for its turn"
	holders_said "$said.third" "$holder (flock, stopped)" "$sleeper (sleep, stopped)"
	kill -s CONT -- "-$holder"
	release "$holder"
	wait "$waiting"
	wait "$third"
	[ ! -e "$BATS_TEST_TMPDIR/timers" ] || grep -qE 'it_value=\{tv_sec=300,|alarm\(300\)' "$BATS_TEST_TMPDIR/timers" ||
		{ grep -E 'timer_settime|setitimer|alarm' "$BATS_TEST_TMPDIR/timers"; false; }
	cmp "$BATS_TEST_TMPDIR/reference/$package" "$tree/$package"
	# A program that a killed run started holds the tree until it ends.
	tree=$BATS_TEST_TMPDIR/orphaned
	tree_in "$tree"
	stall strip
	pack_line "$tree" "$CMAKE_COMMAND" "$stalls/strip"
	in_group "${pack_command[@]}"
	kill -s KILL "$group"
	pack "$tree" 2>"$said" & waiting=$!
	# The strip's own children hold it too, for a moment each.
	wait_for "$said" " $(cat "$BATS_TEST_TMPDIR/stalled") (strip)"
	: >"$BATS_TEST_TMPDIR/go"
	wait "$waiting"
	cmp "$BATS_TEST_TMPDIR/reference/$package" "$tree/$package"
	holds_only "$tree" cmake_install.cmake "$package"
}

@test "a run takes a lock that its ancestors hold, and stops where its tree was replaced" {
	local said=$BATS_TEST_TMPDIR/said tree option waiting status=0
	pack "$BATS_TEST_TMPDIR/reference"
	# As flock TREE COMMAND runs a build, handing COMMAND the lock or not.
	for option in --no-fork --close; do
		tree=$BATS_TEST_TMPDIR/under$option
		tree_in "$tree"
		pack_line "$tree" "$CMAKE_COMMAND" "$CMAKE_STRIP"
		flock "$option" "$tree" "${pack_command[@]}" >/dev/null 2>"$said"
		[ ! -s "$said" ] || { cat "$said"; false; }
		same "$tree"
	done
	# A tree moved away while a run waits for it, and another made at its
	# path, as by a build of another version, yield no file.
	tree=$BATS_TEST_TMPDIR/moved
	tree_in "$tree"
	hold "$tree"
	pack "$tree" 2>"$said" & waiting=$!
	wait_for "$said" "waiting for its turn"
	mv "$tree" "$tree.old"
	tree_in "$tree"
	release "$holder"
	wait "$waiting" || status=$?
	[ "$status" -eq 1 ] || { echo "status $status"; false; }
	grep -qF "pack: $tree was moved or replaced while this run waited for it; run the build again" "$said"
	holds_only "$tree" cmake_install.cmake
	holds_only "$tree.old" cmake_install.cmake
}

# written_whole FILE PROGRAM: while PROGRAM, which writes FILE of the
# build tree, has written part of it, FILE is still the whole one from
# before, or not there at all. A release file made meanwhile waits for it
# and holds it whole.
written_whole() {
	local file=$NONCE_BUILD_DIR/$1 building packing
	stall "$2" part
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs >/dev/null
	cp "$file" "$BATS_TEST_TMPDIR/before"
	# Ninja makes the docs again where one of them is missing.
	rm "$NONCE_BUILD_DIR/changelog.gz"
	PATH=$stalls:$PATH "$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs \
		>/dev/null & building=$!
	wait_for "$BATS_TEST_TMPDIR/stalled"
	[ ! -e "$file" ] || cmp "$BATS_TEST_TMPDIR/before" "$file"
	rm -f "$NONCE_BUILD_DIR/$package"
	pack "$NONCE_BUILD_DIR" 2>"$BATS_TEST_TMPDIR/packing" & packing=$!
	wait_for "$BATS_TEST_TMPDIR/packing" "waiting for its turn"
	: >"$BATS_TEST_TMPDIR/go"
	wait "$building"
	wait "$packing"
	cmp "$BATS_TEST_TMPDIR/reference/$package" "$NONCE_BUILD_DIR/$package"
}

@test "a doc being written is never seen in part, even by a release file made meanwhile" {
	pack "$BATS_TEST_TMPDIR/reference"
	#             file       writer
	written_whole nonce.1    sed
	written_whole nonce.1.gz gzip
}

@test "a doc or release file made again takes the old one's place, never rewriting it" {
	local file inodes
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs >/dev/null
	pack "$NONCE_BUILD_DIR"
	inodes=$(cd "$NONCE_BUILD_DIR" && stat -c '%i %n' nonce.1.gz "$package")
	rm -f "$NONCE_BUILD_DIR/changelog.gz"
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs >/dev/null
	pack "$NONCE_BUILD_DIR"
	while read -r _ file; do
		! grep -qxF "$(cd "$NONCE_BUILD_DIR" && stat -c '%i %n' "$file")" <<<"$inodes" ||
			{ echo "$file was rewritten in place"; false; }
	done <<<"$inodes"
}

@test "the configure writes none of the docs, which the build writes whole" {
	local tree=$BATS_TEST_TMPDIR/configured
	"$CMAKE_COMMAND" -S "$NONCE_SOURCE_DIR" -B "$tree" -G Ninja -DBUILD_TESTING=OFF >/dev/null
	local written
	written=$(cd "$tree" && find . -maxdepth 1 -name 'nonce.1*' -o -maxdepth 1 -name 'changelog*')
	[ -z "$written" ] || { echo "$written"; false; }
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
	# Run twice, the second time without the link.
	line=$(tr -s ' \n' '  ' <"$readme" | grep -o -m 1 '`sudo rm -f /usr/local/bin/nonce [^`]*`' | tr -d '`')
	readme_run "$line"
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

# fails MESSAGE TREE [VARIABLE=VALUE...]: the release file made in TREE
# (see pack), in the environment that the VARIABLEs change, fails with
# MESSAGE among its errors, and leaves TREE as it was.
fails() {
	local message=$1 tree=$2 status=0 errors before
	[ -e "$tree/cmake_install.cmake" ] || tree_in "$tree"
	before=$(ls -A "$tree")
	errors=$(pack "$tree" "${@:3}" 2>&1) || status=$?
	[ "$status" -ne 0 ] || { echo "$tree: made a release file"; false; }
	[[ $errors == *"$message"* ]] || { echo "$errors"; false; }
	[ "$(ls -A "$tree")" = "$before" ] || { ls -A "$tree"; false; }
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

# without PROGRAM: makes and prints a directory that holds every program
# of /usr/bin but PROGRAM.
without() {
	local directory="$BATS_TEST_TMPDIR/without $1" tool
	mkdir "$directory"
	for tool in /usr/bin/*; do
		[ "${tool##*/}" = "$1" ] || ln -s "$tool" "$directory/"
	done
	echo "$directory"
}

# foreign_fails TREE OFFSET VALUE MESSAGE: a build tree whose tool is this
# one's with the byte at OFFSET set to VALUE, as another machine's or as
# one being linked again, fails with MESSAGE.
foreign_fails() {
	mkdir "$1"
	cp "$NONCE" "$1/nonce"
	printf '%b' "\\$(printf %03o "$3")" | dd of="$1/nonce" bs=1 seek="$2" conv=notrunc 2>/dev/null
	printf 'file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/bin" TYPE PROGRAM FILES "%s")\n' \
		"$1/nonce" >"$1/cmake_install.cmake"
	fails "$4" "$1"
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

@test "a run leaves nothing in the build tree but its file, not even a record of its install" {
	local before=$BATS_TEST_TMPDIR/before left
	# The record that a run killed as its install began left empty goes
	# at the next run, even the docs'.
	: >"$NONCE_BUILD_DIR/install_manifest.txt"
	rm -f "$NONCE_BUILD_DIR/changelog.gz"
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs >/dev/null
	[ ! -e "$NONCE_BUILD_DIR/install_manifest.txt" ] || { echo "an empty record was kept"; false; }
	: >"$before"
	pack "$NONCE_BUILD_DIR"
	left=$(find "$NONCE_BUILD_DIR" ! -type d -newer "$before" ! -path "$NONCE_BUILD_DIR/$package")
	[ -z "$left" ] && [ ! -e "$NONCE_BUILD_DIR/scratch" ] || { echo "$left"; false; }
}

# signal_again SIGNAL: puts in $stalls an rm that, the first time it runs
# once $BATS_TEST_TMPDIR/signalled is made, sends SIGNAL to its own
# process group, as a second interrupt during a cleanup does.
signal_again() {
	printf '#!/bin/sh\n[ ! -e "%s" ] || ! mkdir "%s" 2>/dev/null || kill -s %s 0\nexec "%s" "$@"\n' \
		"$BATS_TEST_TMPDIR/signalled" "$BATS_TEST_TMPDIR/again" "$1" "$(command -v rm)" >"$stalls/rm"
	chmod +x "$stalls/rm"
	rm -rf "$BATS_TEST_TMPDIR/signalled" "$BATS_TEST_TMPDIR/again"
}

# interrupt SIGNAL: sends SIGNAL to $group, as a terminal or kill sends it
# to a build, or for KILL to every process of its session. The group's
# first process must end by the signal, and the session within ten
# seconds.
interrupt() {
	local status=0 _
	: >"$BATS_TEST_TMPDIR/signalled"
	if [ "$1" = KILL ]; then
		pkill -KILL -s "$group"
	else
		kill -s "$1" -- "-$group"
	fi
	wait "$group" || status=$?
	[ "$status" -eq $((128 + $(kill -l "$1"))) ] || { echo "status $status after SIG$1"; false; }
	# cmake --build ends at once, while Ninja waits for its commands. An
	# orphan that has ended may wait a while for init to reap it.
	for _ in $(seq 100); do
		pgrep -r D,I,R,S,T,t -s "$group" >/dev/null || return 0
		sleep 0.1
	done
	echo "the build's processes live on"
	false
}

# interrupted SIGNAL PROGRAM [again]: a run that gets SIGNAL while PROGRAM
# runs, and with again a second time as it cleans up, leaves its tree as
# it was. With SIGNAL KILL, the next run removes what it left.
interrupted() {
	local signal=$1 program=$2 tree cmake_program=$CMAKE_COMMAND strip_program=$CMAKE_STRIP
	tree=$(mktemp -d "$BATS_TEST_TMPDIR/interrupted.XXXX")
	tree_in "$tree"
	stall "$program"
	# pack is given these two, and finds the others on PATH.
	[ "$program" != cmake ] || cmake_program=$stalls/cmake
	[ "$program" != strip ] || strip_program=$stalls/strip
	[ -z "${3-}" ] || signal_again "$signal"
	pack_line "$tree" "$cmake_program" "$strip_program"
	in_group "${pack_command[@]}"
	interrupt "$signal"
	if [ "$signal" = KILL ]; then
		[ -d "$tree/scratch" ] || { echo "SIGKILL left nothing"; false; }
		same "$tree"
	else
		holds_only "$tree" cmake_install.cmake
	fi
}

@test "an interrupted run leaves its tree as it was, and a killed one's scratch goes at the next" {
	pack "$BATS_TEST_TMPDIR/reference"
	# Each program that pack runs, in the order it runs them.
	local rows=(cmake:TERM find:HUP strip:INT chmod:TERM touch:HUP stat:INT)
	if [ "$kind" = deb ]; then
		rows+=(cmp:TERM dpkg-shlibdeps:HUP md5sum:INT dpkg:TERM dpkg-deb:HUP dpkg-deb:INT)
	else
		rows+=(tar:TERM gzip:HUP gzip:INT)
	fi
	local row
	for row in "${rows[@]}"; do
		#           signal     while
		interrupted "${row#*:}" "${row%:*}"
	done
	#           signal  while   and
	interrupted TERM    strip   again
	interrupted HUP     touch   again
	interrupted KILL    strip
}

# interrupted_docs SIGNAL [again]: a build of the docs that gets SIGNAL
# while gzip runs, and with again a second time as it cleans up, leaves
# nothing of its own in the build tree. With SIGNAL KILL, it leaves its
# scratch, which the next build removes. Either way the next build makes
# the docs whole.
interrupted_docs() {
	stall gzip
	[ -z "${2-}" ] || signal_again "$1"
	rm -f "$NONCE_BUILD_DIR/changelog.gz"
	in_group "$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs
	interrupt "$1"
	if [ "$1" = KILL ]; then
		[ -d "$NONCE_BUILD_DIR/scratch" ] || { echo "SIGKILL left nothing"; false; }
	else
		[ ! -e "$NONCE_BUILD_DIR/scratch" ] || { ls -A "$NONCE_BUILD_DIR/scratch"; false; }
	fi
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs >/dev/null
	[ ! -e "$NONCE_BUILD_DIR/scratch" ] || { echo "the next build left the scratch"; false; }
	gzip -dc "$NONCE_BUILD_DIR/nonce.1.gz" | cmp - "$NONCE_BUILD_DIR/nonce.1"
}

@test "an interrupted build of the docs leaves nothing of its own, and a killed one's goes at the next" {
	#                signal  and
	interrupted_docs TERM
	interrupted_docs HUP
	interrupted_docs INT
	interrupted_docs TERM    again
	interrupted_docs INT     again
	interrupted_docs KILL
}

@test "the runs keep the user's files in the tree, whatever their names" {
	local tree=$BATS_TEST_TMPDIR/tree entry kept=()
	tree_in "$tree"
	while read -r entry; do
		case $entry in
		*/) mkdir "$tree/$entry" "$NONCE_BUILD_DIR/$entry" ;;
		*) touch "$tree/$entry" "$NONCE_BUILD_DIR/$entry" ;;
		esac
		kept+=("${entry%/}")
	done <<-'END'
		nonce.1.2.bak
		nonce.1.20270104
		nonce.1.99998/
		nonce.1.gz.99997
		pack-staging.99999
		pack-staging.backup/
		scratch.lock
	END
	rm -f "$NONCE_BUILD_DIR/changelog.gz"
	[ -z "$("$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs 2>&1 >/dev/null)" ]
	[ -z "$(pack "$tree" 2>&1)" ]
	holds_only "$tree" cmake_install.cmake "$package" "${kept[@]}"
	for entry in "${kept[@]}"; do
		[ -e "$NONCE_BUILD_DIR/$entry" ] || { echo "the build removed $entry"; false; }
		rm -r "${NONCE_BUILD_DIR:?}/$entry"
	done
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
