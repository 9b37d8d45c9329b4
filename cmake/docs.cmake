# The manual, with the version in its footer, and the changelog, both
# compressed as Debian installs them. gzip -n leaves out the name and the
# time, and GZIP in the environment, which could ask for other options,
# is set aside, so the same text always compresses to the same bytes.

# The package takes its version from the project, so the newest entry in
# the changelog must name the same one.
file(STRINGS changelog newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^nonce \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "changelog does not begin with version ${PROJECT_VERSION}")
endif()

# The manual is dated as the changelog's newest entry is, and the packages'
# files carry its time.
include(changelog_date)
changelog_date(changelog)

configure_file(doc/nonce.1.in nonce.1 @ONLY)
configure_file(changelog changelog COPYONLY)
# Each is written whole under a name of its own run's, then renamed, so
# that a release file made meanwhile never installs half of one.
set(compress_whole
    [[unset GZIP; gzip -9nc "$0" >"$0.gz.$$" && mv -f "$0.gz.$$" "$0.gz" || { rm -f "$0.gz.$$"; exit 1; }]])
foreach(doc nonce.1 changelog)
    add_custom_command(OUTPUT ${doc}.gz
        COMMAND sh -c "${compress_whole}" ${doc}
        DEPENDS ${PROJECT_BINARY_DIR}/${doc}
        VERBATIM)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS nonce.1.gz changelog.gz)
