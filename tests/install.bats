#!/usr/bin/env bats
# What cmake --install lays out, and how the uninstall target takes it
# away, through a table of installs and removals, each with a decoy file
# that must survive. As root, it runs the rows about permissions under
# setpriv, without root's power to pass over them.

load emulator

setup() {
	record=$NONCE_BUILD_DIR/install_record.txt
	# Every install adds to the build tree's record, so the record of the
	# user's own installs is kept aside and put back.
	[ ! -e "$record" ] || mv "$record" "$BATS_TEST_TMPDIR/record"
}

teardown() {
	rm -f "$record"
	[ ! -e "$BATS_TEST_TMPDIR/record" ] || mv "$BATS_TEST_TMPDIR/record" "$record"
}

# install_into PREFIX: installs the build tree under PREFIX, and DESTDIR if
# set, and fails where CMake warns.
install_into() {
	local output
	output=$("$CMAKE_COMMAND" --install "$NONCE_BUILD_DIR" --prefix "$1" 2>&1) &&
		[[ $output != *'CMake Warning'* ]] || { echo "$output"; false; }
}

# uninstall: the README's removal, under DESTDIR if set.
uninstall() {
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target uninstall
}

# as_user COMMAND...: COMMAND without root's power to pass over permissions,
# as a user runs it.
as_user() {
	if ((EUID)); then
		"$@"
	else
		setpriv --bounding-set=-dac_override,-dac_read_search -- "$@"
	fi
}

# file_size_limited COMMAND...: COMMAND, which may write no file past 4 KiB.
file_size_limited() {
	ulimit -f 4
	"$@"
}

# says TEXT: the output of the last run holds TEXT, however CMake wrapped
# its lines.
says() {
	[[ $(printf %s "$output" | tr -s ' \n' '  ') == \
		*"$(printf %s "$1" | tr -s ' \n' '  ')"* ]]
}

# files DIRECTORY: the files under DIRECTORY, one a line, sorted; FIFOs
# too.
files() {
	find "$1" -type f -o -type p | sort
}

# directories DIRECTORY: the directories under DIRECTORY, sorted.
directories() {
	find "$1" -type d | sort
}

@test "cmake --install lays out the tool, its manual, licence and changelog" {
	local root=$BATS_TEST_TMPDIR/root/opt/nonce
	DESTDIR=$BATS_TEST_TMPDIR/root install_into /opt/nonce
	"${emulator[@]}" "$root/bin/nonce" 4 | grep -Eqx '[0-9a-f]{8}'
	gzip -dc "$root/share/man/man1/nonce.1.gz" | cmp - "$NONCE_BUILD_DIR/nonce.1"
	gzip -dc "$root/share/doc/nonce/changelog.gz" |
		cmp - "$NONCE_SOURCE_DIR/changelog"
	cmp "$NONCE_SOURCE_DIR/LICENSE" "$root/share/doc/nonce/copyright"
}

@test "the removal takes away what was installed under its DESTDIR alone" {
	local live=$BATS_TEST_TMPDIR/live stage=$BATS_TEST_TMPDIR/stage
	install_into "$live"
	DESTDIR=$stage install_into "$live"
	local live_files
	live_files=$(files "$live")

	DESTDIR=$stage run uninstall
	[ "$status" -eq 0 ]
	[ "$(grep -c '^-- Removed: ' <<<"$output")" -eq 4 ]
	grep -Fqx -- "-- Removed: $stage$live/bin/nonce" <<<"$output"
	[ -z "$(files "$stage")" ]
	[ "$(files "$live")" = "$live_files" ]

	DESTDIR=$stage uninstall | grep -Fq 'Nothing to remove'
	uninstall >/dev/null
	[ -z "$(files "$live")" ]
}

@test "a package build in the same tree does not change what the removal takes" {
	if grep -Fqx 'set(CPACK_GENERATOR "DEB")' "$NONCE_BUILD_DIR/CPackConfig.cmake"; then
		command -v dpkg-shlibdeps >/dev/null || skip "dpkg-dev is not installed"
	fi
	local prefix=$BATS_TEST_TMPDIR/prefix
	mkdir -p "$prefix/bin"
	echo other >"$prefix/bin/other"
	install_into "$prefix"
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target package >/dev/null
	local packaged
	packaged=$(files "$NONCE_BUILD_DIR/_CPack_Packages")

	uninstall >/dev/null
	[ "$(files "$prefix")" = "$prefix/bin/other" ]
	[ "$(files "$NONCE_BUILD_DIR/_CPack_Packages")" = "$packaged" ]
}

# with_destdir DESTDIR COMMAND...: COMMAND with DESTDIR in its environment,
# or without one where DESTDIR is "-".
with_destdir() {
	if [ "$1" = - ]; then
		(unset DESTDIR && "${@:2}")
	else
		DESTDIR=$1 "${@:2}"
	fi
}

# removal HOW PREFIX INSTALL_DESTDIR REMOVAL_DESTDIR DECOY RESULT
# In a directory of its own, written @ in the other columns and also its
# HOME, makes the file DECOY, installs into PREFIX under INSTALL_DESTDIR as
# HOW says, and runs the removal there under REMOVAL_DESTDIR. HOW is one of
#   install     one install;
#   twice       install, remove and install again;
#   refused     an install that must refuse and write nothing;
#   unwritable  an install that must refuse, as a user who cannot write the
#               build tree, and write nothing;
#   blocked     an install that fails half-way, DECOY standing where the
#               manual must go;
#   cut         an install cut short by the file size limit;
#   eightfold   eight installs at once, into PREFIX1 to PREFIX8;
#   linked      one install, with @/l a link to @/r/x;
#   relinked    one install into PREFIX, a link to @/mine, which is then
#               pointed at @/theirs instead;
#   swapped     one install, whose PREFIX is then moved away and a link to
#               @/theirs put in its place;
#   replaced    one install, whose bin/nonce is then written over;
#   moved       one install, whose DESTDIR is then moved away and an empty
#               one left in its place, as by a file system unmounted;
#   copied      one install, whose PREFIX is then moved away, copied with
#               cp -a to @/other, and a link to the copy put in its place;
#   rewritten   one install, whose bin/nonce is then replaced by a new
#               file with the same bytes, as dpkg would;
#   overwritten one install, whose bin/nonce is then written over with the
#               same bytes, as an install from another build tree would;
#   fifo        one install, whose bin/nonce is then a FIFO;
#   foreign     one install, whose PREFIX/share then belongs to nobody
#               (or, run as a user, can be written by others);
#   padded      four installs under other DESTDIRs, then one into PREFIX;
#   damaged     one install, whose record then has a bad escape in its
#               first line and its last line, copyright's, cut;
#   hidden      one install, whose bin then cannot be searched;
#   cpack       cpack's staging install, with PREFIX as its directory.
# RESULT is one of
#   removed     every installed file is removed, and only DECOY is left,
#               with every directory; a second removal finds nothing;
#   refused     the removal fails and leaves every file as it was;
#   nothing     it finds nothing to remove, and leaves every file;
#   gone        it names each of the four files as already gone, and a
#               second removal finds nothing;
#   changed     it fails, naming PREFIX/bin/nonce, which stays;
#   untrusted   it fails, naming PREFIX/share, and removes nothing;
#   unwritten   under a file size limit that the rewritten record passes,
#               it fails, and the record is as it was;
#   damaged     it fails, naming lines 1 and 8 of the record and
#               copyright, which stays, and removes the other files; a
#               second removal fails and names the cut line too, which is
#               kept byte for byte;
#   hidden      it fails as a user, naming the files in bin, and removes
#               every file once bin can be searched.
# No install or removal may print a CMake warning or an empty file name.
removal() {
	local row how=$1 prefix=$2 install_destdir=$3 removal_destdir=$4
	local decoy=$5 result=$6 before status output pids=() i
	row=$(mktemp -d "$BATS_TEST_TMPDIR/row.XXXX")
	prefix=${prefix//@/$row} decoy=${decoy//@/$row}
	install_destdir=${install_destdir//@/$row}
	removal_destdir=${removal_destdir//@/$row}
	cd "$row"
	export HOME=$row
	rm -f "$record"
	mkdir -p "${decoy%/*}" r/x mine
	ln -s r/x l
	echo decoy >"$decoy"

	case $how in
	install | linked | swapped | replaced | moved | damaged | hidden | copied | \
		rewritten | overwritten | fifo | foreign)
		with_destdir "$install_destdir" install_into "$prefix" ;;
	padded)
		for i in 1 2 3 4; do
			DESTDIR=$row/stage$i install_into "$prefix"
		done
		with_destdir "$install_destdir" install_into "$prefix" ;;
	twice)
		with_destdir "$install_destdir" install_into "$prefix"
		run with_destdir "$install_destdir" uninstall
		[ "$status" -eq 0 ]
		[[ $output != *'CMake Warning'* ]]
		with_destdir "$install_destdir" install_into "$prefix" ;;
	refused)
		run with_destdir "$install_destdir" install_into "$prefix"
		[ "$status" -ne 0 ]
		says 'Nothing was installed'
		[ "$(files "$row")" = "$decoy" ] ;;
	unwritable)
		chmod a-w "$NONCE_BUILD_DIR"
		run with_destdir "$install_destdir" as_user "$CMAKE_COMMAND" \
			--install "$NONCE_BUILD_DIR" --prefix "$prefix"
		chmod u+w "$NONCE_BUILD_DIR"
		[ "$status" -ne 0 ]
		says "$record, which cannot be written"
		[ "$(files "$row")" = "$decoy" ] ;;
	blocked)
		run with_destdir "$install_destdir" install_into "$prefix"
		[ "$status" -ne 0 ] ;;
	cut)
		run file_size_limited with_destdir "$install_destdir" install_into "$prefix"
		[ "$status" -ne 0 ] ;;
	eightfold)
		for i in 1 2 3 4 5 6 7 8; do
			with_destdir "$install_destdir" install_into "$prefix$i" &
			pids+=($!)
		done
		for i in "${pids[@]}"; do wait "$i"; done ;;
	relinked)
		ln -s mine "$prefix"
		install_into "$prefix"
		ln -sfn theirs "$prefix" ;;
	cpack)
		"${CMAKE_COMMAND%/*}/cpack" -G TGZ -B "$prefix" \
			--config "$NONCE_BUILD_DIR/CPackConfig.cmake" >/dev/null ;;
	esac
	case $how in
	swapped)
		mv "$prefix" "$prefix.away"
		ln -s theirs "$prefix" ;;
	replaced)
		echo newer >"$prefix/bin/nonce" ;;
	copied)
		mv "$prefix" "$prefix.away"
		mkdir other
		cp -a "$prefix.away" other/local
		ln -s "$row/other/local" "$prefix" ;;
	rewritten)
		cp "$prefix/bin/nonce" copy
		mv copy "$prefix/bin/nonce" ;;
	overwritten)
		cp "$prefix/bin/nonce" copy
		cat copy >"$prefix/bin/nonce" ;;
	fifo)
		rm "$prefix/bin/nonce"
		mkfifo "$prefix/bin/nonce" ;;
	foreign)
		if ((EUID)); then
			chmod o+w "$prefix/share"
		else
			chown 65534 "$prefix/share"
		fi ;;
	moved)
		mv "$install_destdir" "$install_destdir.away"
		mkdir "$install_destdir" ;;
	damaged)
		sed -i '1s|/|%zz/|2' "$record"
		truncate -s -5 "$record" ;;
	hidden)
		chmod a-x "$prefix/bin" ;;
	esac
	before=$(files "$row")
	before_directories=$(directories "$row")
	[ ! -e "$record" ] || cp "$record" "$row.record"

	if [ "$result" = hidden ]; then
		run with_destdir "$removal_destdir" as_user "$CMAKE_COMMAND" \
			--build "$NONCE_BUILD_DIR" --target uninstall
		chmod a+x "$prefix/bin"
		echo "$output"
		[ "$status" -ne 0 ]
		says "$prefix/bin/nonce: cannot be seen"
		[ -e "$prefix/bin/nonce" ]
	fi
	if [ "$result" = unwritten ]; then
		run file_size_limited with_destdir "$removal_destdir" \
			"$CMAKE_COMMAND" -D install_record="$record" \
			-P "$NONCE_SOURCE_DIR/cmake/uninstall.cmake"
	else
		run timeout 60 bash -c "$(declare -f with_destdir uninstall)
			with_destdir \"\$@\" uninstall" - "$removal_destdir"
	fi
	echo "$output"
	[[ $output != *'CMake Warning'* && $output != *': '$'\n'* ]]
	case $result in
	removed | hidden)
		[ "$status" -eq 0 ]
		[ "$before" != "$decoy" ]
		[ "$(files "$row")" = "$decoy" ]
		[ "$(directories "$row")" = "$before_directories" ]
		with_destdir "$removal_destdir" uninstall | grep -Fq 'Nothing to remove' ;;
	refused)
		[ "$status" -ne 0 ]
		[ "$(files "$row")" = "$before" ] ;;
	nothing)
		[ "$status" -eq 0 ]
		says 'Nothing to remove'
		[ "$(files "$row")" = "$before" ] ;;
	gone)
		[ "$status" -eq 0 ]
		[ "$(grep -c '^-- Already gone: ' <<<"$output")" -eq 4 ]
		[ "$(files "$row")" = "$before" ]
		with_destdir "$removal_destdir" uninstall | grep -Fq 'Nothing to remove' ;;
	changed)
		[ "$status" -ne 0 ]
		says "$prefix/bin/nonce: changed since it was installed" ||
			says "$prefix/bin/nonce: may be what an unfinished install" ||
			says "$prefix/bin/nonce: leads elsewhere now" ||
			says "$prefix/bin/nonce: is not the file that was installed" ||
			says "$prefix/bin/nonce: is not a regular file"
		[ -e "$prefix/bin/nonce" ]
		[ "$(cat "$decoy")" = decoy ] ;;
	untrusted)
		[ "$status" -ne 0 ]
		says "$prefix/share belongs to nobody" ||
			says "$prefix/share can be written by other users"
		says 'Nothing was removed'
		[ "$(files "$row")" = "$before" ] ;;
	unwritten)
		[ "$status" -ne 0 ]
		says "could not be rewritten"
		cmp "$row.record" "$record" ;;
	damaged)
		[ "$status" -ne 0 ]
		says "$record, line 1: "
		says "$record, line 8: "
		says "$prefix/share/doc/nonce/copyright: may be what an unfinished"
		[ "$(files "$row")" = "$(sort <<<"$decoy
$prefix/share/doc/nonce/copyright")" ]
		run uninstall
		[ "$status" -ne 0 ]
		says "$record, line 1: "
		says "$record, line 3: "
		[ "$(head -n 1 "$record")" = "$(head -n 1 "$row.record")" ]
		cmp <(tail -c 100 "$record") <(tail -c 100 "$row.record") ;;
	esac
}

@test "the removal takes away what each install wrote, for any path, and nothing else" {
	#       how         prefix         install    removal    decoy                          result
	removal install     '@/p;q'        -          -          '@/p;q/bin/other'              removed
	removal install     @/josé/.local  -          -          @/josé/.local/bin/other        removed
	removal install     $'@/jos\xe9'   -          -          $'@/jos\xe9/bin/other'         removed
	removal install     '@/a[b'        -          -          '@/a[b/bin/other'              removed
	removal install     /usr/local     $'@/s\tt'  $'@/s\tt'  $'@/s\tt/usr/local/bin/other'  removed
	removal install     /usr/local     $'@/s\tt'  @/s        $'@/st\t/usr/local/bin/nonce'  nothing
	removal refused     /usr/local     stage      stage      @/stage/usr/local/bin/nonce    refused
	removal install     /usr/local     @/s/       @/s        @/s/usr/local/bin/other        removed
	removal install     /usr/local     '@/d;x'    '@/d;x'    '@/d;x/usr/local/bin/other'    removed
	removal install     /usr/local     @/i        @/absent   @/i/usr/local/bin/other        nothing
	removal twice       @/t            -          -          @/t/bin/other                  removed
	removal linked      /usr/local     @/l/../y   @/l/../y   @/y/usr/local/bin/nonce        removed
	removal refused     /usr/local     '@/b\s'    '@/b\s'    '@/b\s/usr/local/bin/nonce'    refused
	removal refused     /usr/local     '~/s'      '~/s'      @/s/usr/local/bin/nonce        refused
	removal unwritable  /usr/local     @/u        @/u        @/u/usr/local/bin/other        refused
	removal blocked     @/b            -          -          @/b/share/man/man1             removed
	removal cut         @/c            -          -          @/c/bin/other                  changed
	removal eightfold   @/p            -          -          @/p1/bin/other                 removed
	removal relinked    @/p            -          -          @/theirs/bin/nonce             removed
	removal swapped     @/p            -          -          @/theirs/bin/nonce             changed
	removal replaced    @/p            -          -          @/p/bin/other                  changed
	removal copied      @/home/.local  -          -          @/home/.local/bin/other        changed
	removal rewritten   @/p            -          -          @/p/bin/other                  changed
	removal overwritten @/p            -          -          @/p/bin/other                  changed
	removal fifo        @/p            -          -          @/p/bin/other                  changed
	removal foreign     @/p            -          -          @/p/bin/other                  untrusted
	removal padded      @/p            -          -          @/p/bin/other                  unwritten
	removal moved       /usr/local     @/m        @/m        @/m/usr/local/bin/other        gone
	removal damaged     @/p            -          -          @/p/bin/other                  damaged
	removal hidden      @/h            -          -          @/h/bin/other                  hidden
	removal cpack       @/elsewhere    -          -          @/elsewhere/other              refused
}

@test "the removal fails, and says why, when nothing was installed" {
	run uninstall
	[ "$status" -ne 0 ]
	says "No install record at"
}
