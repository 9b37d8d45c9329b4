#!/usr/bin/env bats
# What cmake --install lays out, and the README's install under ~/.local
# run as a reader copies it: the install, PATH, the manual and the
# removal, which must leave every other file. The packages made of it are
# packages.bats's.

# shellcheck source=tests/emulator.bash
source "$BATS_TEST_DIRNAME/emulator.bash"

# in_role ROLE COMMAND...: COMMAND as the suite's own user, for root, or,
# for user, without root's power to pass over permissions, as a user runs
# it. Run by a user, both are that user.
in_role() {
	if [ "$1" = root ] || ((EUID)); then
		"${@:2}"
	else
		setpriv --bounding-set=-dac_override,-dac_read_search -- "${@:2}"
	fi
}

# files DIRECTORY: the files under DIRECTORY, as paths from it, sorted.
files() {
	(cd "$1" && find . -type f | sort)
}

@test "cmake --install lays out the tool, its manual, licence and changelog" {
	local destdir=$BATS_TEST_TMPDIR/root root=$BATS_TEST_TMPDIR/root/opt/nonce
	# The modes are the install's own, whatever the umask.
	(umask 077 && DESTDIR=$destdir "$CMAKE_COMMAND" --install "$NONCE_BUILD_DIR" \
		--prefix /opt/nonce >/dev/null)
	[ "$(cd "$root" && find . -type f -printf '%m %p\n' | sort -k 2)" = "755 ./bin/nonce
644 ./share/doc/nonce/changelog.gz
644 ./share/doc/nonce/copyright
644 ./share/man/man1/nonce.1.gz" ]
	"${emulator[@]}" "$root/bin/nonce" 4 | grep -Eqx '[0-9a-f]{8}'
	gzip -dc "$root/share/man/man1/nonce.1.gz" | cmp - "$NONCE_BUILD_DIR/nonce.1"
	gzip -dc "$root/share/doc/nonce/changelog.gz" |
		cmp - "$NONCE_SOURCE_DIR/changelog"
	cmp "$NONCE_SOURCE_DIR/LICENSE" "$root/share/doc/nonce/copyright"
	command -v man >/dev/null || skip "man is not installed"
	[ "$(PATH=$root/bin:$PATH man -w nonce)" = "$root/share/man/man1/nonce.1.gz" ]
}

# in_readme_home COMMAND...: runs the lines COMMAND one after the other, as
# $who under $umask, with HOME $row/home and in $row/work, where cmake is
# the one that built the tree.
in_readme_home() {
	in_role "$who" env HOME="$row/home" PATH="$row/bin:$PATH" \
		bash -euc "umask $umask; cd \"\$HOME/../work\"; $(printf '%s\n' "$@")"
}

# readme_install WHO UMASK DECOY...
# Runs the README's install, PATH and removal lines as WHO (see in_role) under
# UMASK, from a directory whose build/release is this build tree, with
# HOME a new directory in which each DECOY, a path under ~/.local, is a
# file. After the install, ~/.local holds the four files and the decoys,
# the tool is on PATH and man finds its manual; after the removal, only
# the decoys are left, and only the directories that were there before.
readme_install() {
	local who=$1 umask=$2 decoys=("${@:3}") row local_dir commands decoy
	local directories want
	row=$(mktemp -d "$BATS_TEST_TMPDIR/row.XXXX")
	local_dir=$row/home/.local
	mkdir -p "$local_dir" "$row/work/build" "$row/bin"
	ln -s "$NONCE_BUILD_DIR" "$row/work/build/release"
	ln -s "$CMAKE_COMMAND" "$row/bin/cmake"
	for decoy in "${decoys[@]}"; do
		mkdir -p "$local_dir/${decoy%/*}"
		echo decoy >"$local_dir/$decoy"
	done
	directories=$(find "$local_dir" -type d | sort)
	mapfile -t commands < <(sed -n 's/^    \(cmake --install \|export PATH=\|rm \)/\1/p' \
		"$NONCE_SOURCE_DIR/README.md")
	[ "${#commands[@]}" -eq 3 ]

	in_readme_home "${commands[0]}" >/dev/null
	[ "$(files "$local_dir")" = "$(printf './%s\n' bin/nonce \
		share/doc/nonce/changelog.gz share/doc/nonce/copyright \
		share/man/man1/nonce.1.gz "${decoys[@]}" | sort)" ]
	want=$local_dir/bin/nonce
	! command -v man >/dev/null || want+=$'\n'$local_dir/share/man/man1/nonce.1.gz
	[ "$(in_readme_home "${commands[1]}" 'command -v nonce' \
		'! command -v man >/dev/null || man -w nonce')" = "$want" ]

	in_readme_home "${commands[2]}"
	[ "$(files "$local_dir")" = "$(printf './%s\n' "${decoys[@]}" | sort)" ]
	for decoy in "${decoys[@]}"; do
		[ "$(cat "$local_dir/$decoy")" = decoy ]
	done
	[ "$(find "$local_dir" -type d | sort)" = "$directories" ]
}

@test "the README's install and removal, as root and as a user, under either umask" {
	local beside=(bin/other share/man/man1/other.1.gz share/doc/other/copyright)
	#              who   umask  decoys
	readme_install root  022    "${beside[@]}"
	readme_install root  002    "${beside[@]}"
	readme_install user  022    "${beside[@]}"
	readme_install user  002    "${beside[@]}"
	# A file of the user's own in the tool's doc directory keeps it.
	readme_install user  002    "${beside[@]}" share/doc/nonce/notes
}
