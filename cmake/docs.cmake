# The manual, with the version and the date in it, and the changelog, both
# compressed as Debian installs them. gzip -n leaves out the name and the
# time, so the same text always compresses to the same bytes.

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

# The build, not the configure, writes each file, whole, through
# write-whole, so that builds of one tree that overlap, and the release
# files made meanwhile, never see half of one. Ninja runs such commands one
# at a time, and shows at once that one waits for another build's.
set(write_whole ${PROJECT_SOURCE_DIR}/cmake/write-whole ${PROJECT_BINARY_DIR})
add_custom_command(OUTPUT nonce.1
    COMMAND ${write_whole} nonce.1 sed -e "s/@MANUAL_DATE@/${MANUAL_DATE}/"
        -e "s/@PROJECT_VERSION@/${PROJECT_VERSION}/" ${PROJECT_SOURCE_DIR}/doc/nonce.1.in
    DEPENDS doc/nonce.1.in
    USES_TERMINAL VERBATIM)
foreach(doc ${PROJECT_BINARY_DIR}/nonce.1 ${PROJECT_SOURCE_DIR}/changelog)
    cmake_path(GET doc FILENAME name)
    add_custom_command(OUTPUT ${name}.gz
        COMMAND ${write_whole} ${name}.gz gzip -9nc ${doc}
        DEPENDS ${doc}
        USES_TERMINAL VERBATIM)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS nonce.1.gz changelog.gz)
