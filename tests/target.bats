#!/usr/bin/env bats
# The build tree under test, as its build writes the docs and its own
# target makes the release file: the docs whole, in one step that never
# waits, the file the same to the bit, and interrupted builds, which leave
# nothing of their own. It runs alone, since the other tests read the
# tree that it builds.

# shellcheck source=tests/release_file.bash
source "$BATS_TEST_DIRNAME/release_file.bash"

@test "the build tree's own target makes the same file to the bit, whatever the umask and the environment" {
	pack "$BATS_TEST_TMPDIR/reference"
	#                  environment
	(umask 077 && target)
	target             GZIP=--rsyncable TAR_OPTIONS=--label=tampered
}

@test "a build that waits for its tree says so at once, and one of the docs stops at once" {
	local said=$BATS_TEST_TMPDIR/said building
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
	grep -qF "write-docs: $NONCE_BUILD_DIR is held by " "$said"
	holders_said "$said" "$holder (flock)" "$sleeper (sleep)"
	release "$holder"
	"$CMAKE_COMMAND" --build "$NONCE_BUILD_DIR" --target compressed_docs >/dev/null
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
