#!/usr/bin/env bats
# The result that ctest gets for a bats file from tests/run_bats, on the
# small files in tests/fixtures.

# reports STATUS FIXTURE: run_bats gives ctest STATUS for FIXTURE.
reports() {
	local status=0
	bash "$NONCE_SOURCE_DIR/tests/run_bats" "$BATS" \
		"$NONCE_SOURCE_DIR/tests/fixtures/$2.bats" >/dev/null 2>&1 ||
		status=$?
	[ "$status" -eq "$1" ] || {
		echo "$2: status $status, not $1"
		false
	}
}

@test "a file fails by any failure, and skips only when all its tests skip" {
	#       status  fixture
	reports 1       fails_and_skips
	reports 77      skips_all
	reports 0       passes_and_skips
	reports 1       runs_none
}
