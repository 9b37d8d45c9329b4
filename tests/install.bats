#!/usr/bin/env bats
# What cmake --install lays out, and how the uninstall target takes it away.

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
# set.
install_into() {
	"$CMAKE_COMMAND" --install "$NONCE_BUILD_DIR" --prefix "$1" >/dev/null
}

# uninstall: the README's removal, under DESTDIR if set.
uninstall() {
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target uninstall
}

# files DIRECTORY: the files under DIRECTORY, one a line, sorted.
files() {
	find "$1" -type f | sort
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
	command -v dpkg-shlibdeps >/dev/null || skip "dpkg-dev is not installed"
	local prefix=$BATS_TEST_TMPDIR/prefix
	mkdir -p "$prefix/bin"
	echo other >"$prefix/bin/other"
	install_into "$prefix"
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target deb >/dev/null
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
# In a directory of its own, written @ in the other columns, makes the file
# DECOY, installs into PREFIX under INSTALL_DESTDIR as HOW says, and runs
# the removal there under REMOVAL_DESTDIR. HOW is one of
#   install    one install;
#   refused    an install that must refuse, name the ';' and the path, and
#              write nothing;
#   blocked    an install that fails half-way, DECOY standing where the
#              manual must go;
#   eightfold  eight installs at once, into PREFIX1 to PREFIX8;
#   moved      one install, whose DESTDIR is then moved away and an empty
#              one left in its place, as by a file system unmounted;
#   cpack      cpack's staging install, with PREFIX as its directory.
# RESULT is one of
#   removed    every installed file is removed, and only DECOY is left;
#   refused    the removal fails and leaves every file as it was;
#   nothing    it finds nothing to remove, and leaves every file;
#   gone       it names each of the four files as already gone.
removal() {
	local row how=$1 prefix=$2 install_destdir=$3 removal_destdir=$4
	local decoy=$5 result=$6 before status pids=() i
	row=$(mktemp -d "$BATS_TEST_TMPDIR/row.XXXX")
	prefix=${prefix//@/$row} decoy=${decoy//@/$row}
	install_destdir=${install_destdir//@/$row}
	removal_destdir=${removal_destdir//@/$row}
	cd "$row"
	rm -f "$record"
	mkdir -p "${decoy%/*}"
	echo decoy >"$decoy"

	case $how in
	install | moved)
		with_destdir "$install_destdir" install_into "$prefix" ;;
	refused)
		run with_destdir "$install_destdir" install_into "$prefix"
		[ "$status" -ne 0 ]
		[[ $output == *"';'"* ]]
		[[ $output == *"$prefix"* ]]
		[ "$(files "$row")" = "$decoy" ] ;;
	blocked)
		! with_destdir "$install_destdir" install_into "$prefix" 2>/dev/null ;;
	eightfold)
		for i in 1 2 3 4 5 6 7 8; do
			with_destdir "$install_destdir" install_into "$prefix$i" &
			pids+=($!)
		done
		for i in "${pids[@]}"; do wait "$i"; done ;;
	cpack)
		"${CMAKE_COMMAND%/*}/cpack" -G TGZ -B "$prefix" \
			--config "$NONCE_BUILD_DIR/CPackConfig.cmake" >/dev/null ;;
	esac
	if [ "$how" = moved ]; then
		mv "$install_destdir" "$install_destdir.away"
		mkdir "$install_destdir"
	fi
	before=$(files "$row")

	run with_destdir "$removal_destdir" uninstall
	echo "$output"
	case $result in
	removed)
		[ "$status" -eq 0 ]
		[ "$before" != "$decoy" ]
		[ "$(files "$row")" = "$decoy" ] ;;
	refused)
		[ "$status" -ne 0 ]
		[ "$(files "$row")" = "$before" ] ;;
	nothing)
		[ "$status" -eq 0 ]
		[[ $output == *'Nothing to remove'* ]]
		[ "$(files "$row")" = "$before" ] ;;
	gone)
		[ "$status" -eq 0 ]
		[ "$(grep -c '^-- Already gone: ' <<<"$output")" -eq 4 ]
		[ "$(files "$row")" = "$before" ] ;;
	esac
}

@test "the removal takes away what each install wrote, for any path, and nothing else" {
	#       how        prefix                install   removal  decoy                          result
	removal refused    '@/p;q'               -         -        @/p                            refused
	removal install    @/josé/.local         -         -        @/josé/.local/bin/other        removed
	removal install    $'@/jos\xe9'          -         -        $'@/jos\xe9/bin/other'         removed
	removal install    '@/a[b'               -         -        '@/a[b/bin/other'              removed
	removal install    /usr/local            $'@/s\tt' $'@/s\tt' $'@/s\tt/usr/local/bin/other' removed
	removal install    /usr/local            $'@/s\tt' @/s      $'@/st\t/usr/local/bin/nonce'  nothing
	removal install    /usr/local            stage     stage    @/stage/usr/local/bin/other    refused
	removal install    /usr/local            @/s/      @/s      @/s/usr/local/bin/other        removed
	removal moved      /usr/local            @/m       @/m      @/m/usr/local/bin/other        gone
	removal blocked    @/b                   -         -        @/b/share/man/man1             removed
	removal eightfold  @/p                   -         -        @/p1/bin/other                 removed
	removal cpack      @/elsewhere           -         -        @/elsewhere/other              refused
}

@test "the removal fails, and says why, when nothing was installed" {
	run uninstall
	[ "$status" -ne 0 ]
	[[ $output == *"No install record at"* ]]
}
