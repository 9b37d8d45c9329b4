# shellcheck shell=bash
# Sourced by the scripts that write into a build tree, pack and
# write-whole. Their runs of one tree take turns, each holding a lock on
# the tree's directory. So whatever a run finds in the tree's scratch
# directory was left by a run that has ended, such as a killed one,
# whoever ran it and in whatever PID namespace. A run keeps its
# temporaries there, renames each file into place once it is whole, and
# removes the rest as it ends, after INT, TERM or HUP too.

# die MESSAGE...: ends the run with MESSAGE, named after the script.
die() {
	echo "${0##*/}: $*" >&2
	exit 1
}

# holders TREE: the processes other than this run that hold TREE open,
# as its lock is held, each as "PID (NAME)", or those this user cannot see.
holders() {
	local fd pid held=()
	for fd in /proc/[0-9]*/fd/*; do
		pid=${fd#/proc/} pid=${pid%%/*}
		[[ $pid == @($$|$BASHPID) || ! $fd -ef $1 || " ${held[*]} " == *" $pid "* ]] ||
			held+=("$pid ($(<"/proc/$pid/comm"))")
	done 2>/dev/null
	echo "${held[*]:-a process of another user or PID namespace}"
}

# claim_build_tree TREE: waits for TREE's turn, five minutes at most,
# saying at once that it waits and for which processes, and gives the run
# an empty directory of TREE's own, $scratch. What the run writes, every
# user may read, as with the build's other files, even under root's umask.
claim_build_tree() {
	local lock status
	scratch=$1/scratch record=$1/install_manifest.txt claimed=
	# Messages to a standard error that nobody reads any more, as after
	# Ninja is interrupted, must not end the run before its cleanup.
	trap '' PIPE
	trap finish EXIT
	umask 022
	command -v flock >/dev/null || die "the build needs flock (package util-linux)"
	# A tree moved or replaced while the run waited is no longer the one
	# at $1, whose lock the run then takes in turn.
	while :; do
		exec {lock}<"$1" || die "cannot open the build tree $1"
		flock --nonblock --conflict-exit-code 75 "$lock" && status=0 || status=$?
		((status != 75)) || {
			echo "${0##*/}: $1 is held by $(holders "$1"); waiting for its turn, five minutes at most" >&2 || true
			flock --wait 300 --conflict-exit-code 75 "$lock" && status=0 || status=$?
		}
		case $status in
		0) ;;
		75) die "$1 is still held after five minutes by $(holders "$1"); run again once that has ended, or end it, as kill PID does" ;;
		*) die "the file system of $1 cannot lock it, which keeps a run from clearing another's files" ;;
		esac
		[ ! "/dev/fd/$lock" -ef "$1" ] || break
		exec {lock}<&-
	done
	clear_scratch
	claimed=yes
	mkdir -m 700 "$scratch"
}

# finish: clears the scratch of a run that claimed its tree, with INT,
# TERM and HUP ignored, so that its rm, which a signal to the build's
# process group reaches too, runs to the end.
finish() {
	trap '' INT TERM HUP
	[ -z "$claimed" ] || clear_scratch
}

# clear_scratch: removes the scratch directory and any record that
# cmake --install made of an install into it, even an empty one. What it
# cannot remove, as another user's, it names, with the command that
# removes it.
clear_scratch() {
	local left=()
	rm -rf -- "$scratch" 2>/dev/null || left+=("$scratch")
	if [ -e "$record" ] && awk -v own="$scratch/" 'index($0, own) != 1 { exit 1 }' "$record" 2>/dev/null; then
		rm -f -- "$record" 2>/dev/null || left+=("$record")
	fi
	((${#left[@]} == 0)) || die "a run as another user, as with sudo, was killed and left" \
		"${left[*]}, which only that user can remove: sudo rm -r ${left[*]}"
}

# write_whole FILE COMMAND...: writes what COMMAND prints as FILE, which
# takes its place in one rename once COMMAND has succeeded.
write_whole() {
	local part
	part=$scratch/${1##*/}
	"${@:2}" >"$part" || die "could not write $1"
	mv -fT -- "$part" "$1"
}
