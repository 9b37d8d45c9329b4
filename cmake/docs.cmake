# The manual, with the version in its footer, and the changelog, both
# compressed as Debian installs them. gzip -n leaves out the name and the
# time, so the same text always compresses to the same bytes.

# The package takes its version from the project, so the newest entry in
# the changelog must name the same one.
file(STRINGS changelog newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^nonce \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "changelog does not begin with version ${PROJECT_VERSION}")
endif()

# The manual is dated as the changelog's newest entry is.
file(STRINGS changelog trailers REGEX "^ -- ")
list(GET trailers 0 newest_trailer)
if(NOT newest_trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    message(FATAL_ERROR "changelog's newest entry has no date")
endif()
set(months Jan January Feb February Mar March Apr April May May Jun June
    Jul July Aug August Sep September Oct October Nov November Dec December)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
list(GET months ${month} month)
math(EXPR day "${CMAKE_MATCH_1}")
set(MANUAL_DATE "${month} ${day}, ${CMAKE_MATCH_3}")
configure_file(doc/nonce.1.in nonce.1 @ONLY)
configure_file(changelog changelog COPYONLY)
add_custom_command(OUTPUT nonce.1.gz changelog.gz
    COMMAND gzip -9nkf nonce.1 changelog
    DEPENDS ${PROJECT_BINARY_DIR}/nonce.1 ${PROJECT_BINARY_DIR}/changelog
    VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS nonce.1.gz changelog.gz)
