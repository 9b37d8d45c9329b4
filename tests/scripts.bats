#!/usr/bin/env bats
# The project's shell scripts and bats files, as shellcheck reads them.

@test "shellcheck finds nothing in any shell script" {
	command -v shellcheck >/dev/null || skip "shellcheck is not installed"
	local file scripts=()
	cd "$NONCE_SOURCE_DIR"
	while IFS= read -r -d '' file; do
		case $file in
		*.bash | *.bats) scripts+=("$file") ;;
		*) if head -n 1 "$file" | grep -q '^#!/bin/[[:lower:]]*sh$'; then
			scripts+=("$file")
		fi ;;
		esac
	done < <(find . \( -path ./build -o -path ./.git \) -prune -o -type f -print0)
	[ "${#scripts[@]}" -ge 8 ]
	shellcheck "${scripts[@]}"
}
