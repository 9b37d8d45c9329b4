# The manual, with the version and the date in it, and the compressed
# manual and changelog, which the build, not the configure, writes, all
# in one turn of the build tree, with write-docs.

# The package takes its version from the project, so the newest entry in
# the changelog must name the same one.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS changelog)
file(STRINGS changelog newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^nonce \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "changelog does not begin with version ${PROJECT_VERSION}")
endif()

# The manual is dated as the changelog's newest entry is, and the packages'
# files carry its time.
include(changelog_date)
changelog_date(changelog)

add_custom_command(OUTPUT nonce.1 nonce.1.gz changelog.gz
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/write-docs ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
        ${MANUAL_DATE} ${PROJECT_VERSION}
    DEPENDS doc/nonce.1.in changelog cmake/write-docs
    VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS nonce.1.gz changelog.gz)
