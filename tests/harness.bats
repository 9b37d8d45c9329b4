#!/usr/bin/env bats
# The result that ctest gets for a bats file from tests/run_bats, on the
# small files in tests/fixtures.

# reports STATUS FIXTURE [FILTER]: run_bats gives ctest STATUS for FIXTURE,
# with NONCE_TEST_FILTER set to FILTER if one is given.
reports() {
	local status=0
	NONCE_TEST_FILTER=${3-} bash "$NONCE_SOURCE_DIR/tests/run_bats" "$BATS" \
		"$NONCE_SOURCE_DIR/tests/fixtures/$2.bats" >/dev/null 2>&1 ||
		status=$?
	[ "$status" -eq "$1" ] || {
		echo "$2${3:+ with the filter $3}: status $status, not $1"
		false
	}
}

@test "a file fails by any failure, and skips only when all its tests skip" {
	#       status  fixture           filter
	reports 1       fails_and_skips
	reports 77      skips_all
	reports 0       passes_and_skips
	reports 1       runs_none
	reports 77      fails_and_skips   skips
	reports 0       passes_and_skips  pass
	reports 1       passes_and_skips  nothing
}
