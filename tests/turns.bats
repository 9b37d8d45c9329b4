#!/usr/bin/env bats
# The runs of cmake/pack on one build tree, which take turns: a run that
# waits says so at once, naming what holds the tree, takes a lock that
# its ancestors hold, and stops where its tree was replaced. One that is
# interrupted leaves the tree as it was, and what a killed one left goes
# at the next, wherever it ran.

# shellcheck source=tests/release_file.bash
source "$BATS_TEST_DIRNAME/release_file.bash"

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

@test "a run that waits its turn says so at once, naming what holds the tree" {
	local said=$BATS_TEST_TMPDIR/said tree waiting third
	pack "$BATS_TEST_TMPDIR/reference"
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
