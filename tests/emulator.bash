# Loaded by the tests that run the built tool. Where it was built for
# another machine, NONCE_EMULATOR is the command that runs it there, as
# CMAKE_CROSSCOMPILING_EMULATOR gives it with its words joined by blanks,
# and the tool and expected_line both run under it.
read -ra emulator <<<"${NONCE_EMULATOR-}"
nonce=("${emulator[@]}" "$NONCE")
expected_line=("${emulator[@]}" "$EXPECTED_LINE")
