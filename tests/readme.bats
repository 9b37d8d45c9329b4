#!/usr/bin/env bats
# The README and HACKING.md as a reader copies from them: their inline
# commands, the README's script example and HACKING.md's hardening-check
# line.

setup() {
	readme=$NONCE_SOURCE_DIR/README.md
}

@test "every inline command in the README and HACKING.md stays on one line" {
	# Outside the indented code blocks, a line with an odd number of
	# backticks opens a span that the next line closes.
	awk '/^    / { next }
	gsub(/`/, "`") % 2 { print FILENAME ", line " FNR ": " $0; split_span = 1 }
	END { exit split_span }' "$readme" "$NONCE_SOURCE_DIR/HACKING.md"
}

@test "the README's script example, run as written, logs a marker and writes 4095 bytes" {
	[ -z "${NONCE_EMULATOR-}" ] || skip "the tool runs under $NONCE_EMULATOR"
	command -v xxd >/dev/null || skip "xxd is not installed"
	local script work=$BATS_TEST_TMPDIR/work
	script=$(awk '/^In a script:$/ { found = 1; next }
		found && /^    / { print substr($0, 5); next }
		found && NF { exit }' "$readme")
	[ -n "$script" ]
	mkdir "$BATS_TEST_TMPDIR/bin" "$work"
	ln -s "$(readlink -f "$NONCE")" "$BATS_TEST_TMPDIR/bin/nonce"
	(cd "$work" && PATH=$BATS_TEST_TMPDIR/bin:$PATH bash -euc "$script")
	grep -Eqx 'run [0-9a-f]{16} started' "$work/build.log"
	[ "$(stat -c %s "$work/sample.bin")" -eq 4095 ]
}

@test "HACKING.md's hardening-check line passes on the tool as it ships" {
	[ -n "${NONCE_FORTIFIED-}" ] || skip "the tool is not g++'s hardened, fortified build against glibc"
	command -v hardening-check >/dev/null || skip "devscripts is not installed"
	local line
	line=$(sed -n 's|^    \(LC_ALL=C hardening-check .*\) build/dev/nonce$|\1|p' \
		"$NONCE_SOURCE_DIR/HACKING.md")
	[ -n "$line" ]
	bash -c "$line \"\$0\"" "$NONCE"
}

# listed COMMAND...: the names of the presets that COMMAND lists.
listed() {
	(cd "$NONCE_SOURCE_DIR" && "$@") | sed -n 's/^  "\([^"]*\)".*/\1/p'
}

@test "the commands in the README and HACKING.md name presets, build trees, targets, files and a version that exist" {
	[ -f "$NONCE_BUILD_DIR/build.ninja" ] || skip "the build tree is not Ninja's"
	local commands version name line wrong=() kind lister presets targets
	# The indented code lines and the inline code of both files.
	commands=$(sed -n 's/^    //p' "$readme" "$NONCE_SOURCE_DIR/HACKING.md"
		grep -ho '`[^`]*`' "$readme" "$NONCE_SOURCE_DIR/HACKING.md" | tr -d '`')
	for kind in 'cmake --workflow' 'cmake --build' ctest cmake; do
		read -ra lister <<<"$kind --list-presets"
		presets=$(listed "${lister[@]}")
		while read -r name; do
			[[ $name == *'<'* ]] || grep -qFx -- "$name" <<<"$presets" ||
				wrong+=("$kind --preset $name")
		done < <(grep -o -- "$kind --preset [^ ]*" <<<"$commands" | sed 's/.* //' | sort -u)
	done
	# The configure presets, listed last, name the build trees.
	while read -r name; do
		grep -qFx -- "$name" <<<"$presets" ||
			grep -qF -- "-B build/$name " <<<"$commands" || wrong+=("build/$name")
	done < <(grep -o 'build/[[:lower:][:digit:]-]\+' <<<"$commands" | sed 's|.*/||' | sort -u)
	# Each build tree has the one release file's target of its kind.
	targets=$(ninja -C "$NONCE_BUILD_DIR" -t targets all | sed 's/:.*//')
	while read -r name; do
		[[ $name == @(deb|tarball) ]] || grep -qFx -- "$name" <<<"$targets" ||
			wrong+=("--target $name")
	done < <(grep -o -- '--target [^ ]*' <<<"$commands" | sed 's/.* //' | sort -u)
	while read -r name; do
		[[ $name == *FILE* ]] || [ -e "$NONCE_SOURCE_DIR/$name" ] || wrong+=("$name")
	done < <(grep -Eo '(^|[ "])(src|tests|doc|cmake|bench|\.ci)/[[:alnum:]_./-]*[[:alnum:]_]' \
		<<<"$commands" | sed 's/^[ "]//' | sort -u)
	version=$(sed -n '1s/^nonce (\(.*\)) .*/\1/p' "$NONCE_SOURCE_DIR/changelog")
	while IFS=: read -r line name; do
		name=${name##*[-_ ]}
		[ "$name" = "$version" ] || wrong+=("README.md, line $line: version $name")
	done < <(grep -Eno '(nonce[-_]|release )[0-9][0-9.]*[0-9]' "$readme")
	[ "${#wrong[@]}" -eq 0 ] || { printf '%s\n' "${wrong[@]}"; false; }
}

@test "the README and the manual give the spread of the byte scale" {
	local spread file text
	# Of the draws from 0 to 32767, those that scale to ff, all of them,
	# and the fewest and most that scale to each other byte.
	spread=$(awk 'BEGIN {
		for (draw = 0; draw <= 32767; draw++) n[int(draw * 255 / 32767)]++
		least = most = n[0]
		for (byte = 1; byte < 255; byte++) {
			if (n[byte] < least) least = n[byte]
			if (n[byte] > most) most = n[byte]
		}
		print (n[255] == 1 ? "one" : n[255]), draw, least, most
	}')
	for file in "$readme" "$NONCE_SOURCE_DIR/doc/nonce.1.in"; do
		text=$(tr -s ' \n' '  ' <"$file")
		[[ $text =~ ff\`?\ comes\ from\ ([[:alnum:]]+)\ draws?\ in\ ([0-9]+),?\ (and\ )?every\ other\ byte\ from\ ([0-9]+)\ or\ ([0-9]+) ]] ||
			{ echo "$file gives no spread"; false; }
		[ "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} ${BASH_REMATCH[4]} ${BASH_REMATCH[5]}" = "$spread" ] ||
			{ echo "$file: ${BASH_REMATCH[0]}; the scale gives $spread"; false; }
	done
}

# listed_tests ARGUMENT...: the tests of the build tree that ctest lists
# with the ARGUMENTs.
listed_tests() {
	ctest --test-dir "$NONCE_BUILD_DIR" -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p'
}

@test "HACKING.md's command for a test file's tests runs that file's tests alone" {
	local regex names file stem want got
	regex=$(sed -n "s/.*ctest --preset dev -R '\(\^FILE[^']*\)'\$/\1/p" "$NONCE_SOURCE_DIR/HACKING.md")
	[ -n "$regex" ]
	names=$(listed_tests)
	for file in "$NONCE_SOURCE_DIR"/tests/*.bats "$NONCE_SOURCE_DIR"/tests/*_test.cpp; do
		stem=${file##*/} stem=${stem%.*}
		want=$(awk -v stem="$stem" '$0 == stem || index($0, stem ".") == 1' <<<"$names")
		[ -n "$want" ] || continue
		got=$(listed_tests -R "${regex/FILE/$stem}")
		[ "$got" = "$want" ] || { printf '%s runs:\n%s\n' "${regex/FILE/$stem}" "$got"; false; }
	done
}
