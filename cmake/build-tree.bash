# shellcheck shell=bash
# Sourced by the scripts that write into a build tree, pack and
# write-docs. Their runs of one tree take turns, each holding a lock on
# the tree's directory. So whatever a run finds in the tree's scratch
# directory was left by a run that has ended, whoever ran it and in
# whatever PID namespace. A run keeps its temporaries there, renames each
# file into place once it is whole, and removes the rest as it ends.

# die MESSAGE...: ends the run with MESSAGE, named after the script.
die() {
	echo "${0##*/}: $*" >&2
	exit 1
}

# holders TREE: sets $holders to the processes that this user sees hold
# TREE's lock, not wait for it, each "PID (NAME)" or "PID (NAME, stopped)",
# $held_by to them in words, and $ours where this run or one of its
# ancestors holds it, as under flock TREE COMMAND.
holders() {
	local fd pid stat state ancestors=" "
	pid=$$
	while ((pid > 0)) && stat=$(<"/proc/$pid/stat"); do
		ancestors+="$pid " && read -r _ pid _ <<<"${stat##*) }"
	done 2>/dev/null
	holders=() ours=
	for fd in /proc/[0-9]*/fd/*; do
		[[ $fd -ef $1 && $(<"${fd/\/fd\//\/fdinfo\/}") == *lock:*FLOCK* ]] || continue
		pid=${fd#/proc/} pid=${pid%%/*}
		if [[ $ancestors == *" $pid "* ]]; then
			ours=yes
		elif [[ " ${holders[*]} " != *" $pid "* ]] && stat=$(<"/proc/$pid/stat"); then
			state=${stat##*) } state=${state%% *}
			holders+=("$pid ($(<"/proc/$pid/comm")$([[ $state != [Tt] ]] || echo ", stopped"))")
		fi
	done 2>/dev/null
	held_by=${holders[*]:-a process of another user or PID namespace}
}

# claim_build_tree TREE [wait]: takes TREE's lock, which its ancestors'
# lock is too, at once or, with wait, within five minutes, saying at once
# what it waits for. It gives the run an empty directory of TREE's own,
# $scratch, whose files every user may read, even under root's umask.
claim_build_tree() {
	local lock status=0 ours='' held_by holders=()
	scratch=$1/scratch record=$1/install_manifest.txt claimed=
	# Messages to a standard error that nobody reads any more, as after
	# Ninja is interrupted, must not end the run before its cleanup.
	trap '' PIPE
	trap finish EXIT
	umask 022
	command -v flock >/dev/null || die "the build needs flock (package util-linux)"
	exec {lock}<"$1" || die "cannot open the build tree $1"
	flock --nonblock --conflict-exit-code 75 "$lock" || status=$?
	((status != 75)) || holders "$1"
	# Where no holder is seen, it may have just ended and let the lock go.
	if [ -n "$ours" ] || { ((status == 75 && ${#holders[@]} == 0)) && flock --nonblock "$lock"; }; then
		status=0
	fi
	if ((status == 75)); then
		[ -n "${2-}" ] || die "$1 is held by $held_by; run the build again once that has ended"
		echo "${0##*/}: $1 is held by $held_by; waiting for its turn, five minutes at most" >&2 || true
		flock --wait 300 --conflict-exit-code 75 "$lock" && status=0 || status=$?
	fi
	case $status in
	75) holders "$1"
		die "$1 is still held after five minutes by $held_by; run again once that has ended," \
			"or end it, as kill PID does, then kill -CONT PID for a stopped one" ;;
	[1-9]*) die "the file system of $1 cannot lock it, which keeps a run from clearing another's files" ;;
	esac
	[ "/dev/fd/$lock" -ef "$1" ] ||
		die "$1 was moved or replaced while this run waited for it; run the build again"
	# With the lock, only another user's files can resist rm.
	clear_scratch || die "a run as another user, as with sudo, was killed and left ${left[*]}," \
		"which only that user can remove: sudo rm -r ${left[*]}"
	claimed=yes
	mkdir -m 700 "$scratch"
}

# finish: clears the scratch of a run that claimed its tree, with INT,
# TERM and HUP ignored, so that its rm, which a signal to the build's
# process group reaches too, runs to the end. What a program that the run
# started just as the signal came writes afterwards, the next run removes.
finish() {
	trap '' INT TERM HUP
	[ -z "$claimed" ] || clear_scratch || true
}

# clear_scratch: removes the scratch directory and any record that
# cmake --install made of an install into it, even an empty one, and
# fails with what it could not remove in $left.
clear_scratch() {
	left=()
	rm -rf -- "$scratch" 2>/dev/null || left+=("$scratch")
	if [ -e "$record" ] && awk -v own="$scratch/" 'index($0, own) != 1 { exit 1 }' "$record" 2>/dev/null; then
		rm -f -- "$record" 2>/dev/null || left+=("$record")
	fi
	((${#left[@]} == 0))
}

# write_whole FILE COMMAND...: writes what COMMAND prints as FILE, which
# takes its place in one rename once COMMAND has succeeded.
write_whole() {
	local part
	part=$scratch/${1##*/}
	"${@:2}" >"$part" || die "could not write $1"
	mv -fT -- "$part" "$1"
}
