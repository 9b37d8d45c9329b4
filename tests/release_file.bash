# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154 # it shares variables with the test files
# Loaded by the tests of the release file that the build tree makes with
# cmake/pack, and of the runs that write into the tree: packages.bats,
# turns.bats and target.bats. The names in capitals come from the
# environment.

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

# wait_for FILE [TEXT]: waits thirty seconds at most for FILE to hold
# something, and with TEXT, to hold TEXT: a program that made FILE may not
# have written to it yet.
wait_for() {
	local _
	for _ in $(seq 300); do
		if [ -s "$1" ] && { [ -z "${2-}" ] || grep -qF -- "$2" "$1"; }; then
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

# holders_said FILE HOLDER...: FILE's notice says that the tree is held
# by the HOLDERs, each "PID (NAME)", and by nothing else, in whatever
# order.
holders_said() {
	local said entry
	said=" $(sed -n -e 's/.* is held by \(.*\); waiting for its turn, five minutes at most$/\1/p' \
		-e 's/.* is held by \(.*\); run the build again once that has ended$/\1/p' "$1") "
	for entry in "${@:2}"; do
		[[ $said == *" $entry "* ]] || { echo "not named: $entry: $said"; false; }
		said=${said/" $entry "/ }
	done
	[ -z "${said// /}" ] || { echo "named too: $said"; false; }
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

# readme_run LINE: runs the README's LINE in $row as the user of the
# tests, with /opt and /usr/local/bin moved into $row, and without sudo.
readme_run() {
	local line
	line=$(sed -e 's/sudo //g' -e "s| /opt| $row/opt|g" -e "s| /usr/local/bin| $row/bin|g" <<<"$1")
	(cd "$row" && PATH=$row/bin:$PATH bash -euc "$line")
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

# without PROGRAM: makes and prints a directory that holds every program
# of /usr/bin but PROGRAM.
without() {
	local directory="$BATS_TEST_TMPDIR/without $1"
	mkdir "$directory"
	find /usr/bin -mindepth 1 -maxdepth 1 ! -name "$1" -exec ln -s -t "$directory" {} +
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
