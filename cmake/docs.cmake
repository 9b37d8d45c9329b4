# The manual, with the version in its footer, and the changelog, both
# compressed as Debian installs them. gzip -n leaves out the name and the
# time, so the same text always compresses to the same bytes.

# The package takes its version from the project, so the newest entry in
# the changelog must name the same one.
file(STRINGS changelog newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^nonce \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "changelog does not begin with version ${PROJECT_VERSION}")
endif()

# The manual is dated as the changelog's newest entry is, and the packages'
# files carry its time, which is worked out here so that no Debian tool is
# needed for it.
file(STRINGS changelog trailers REGEX "^ -- ")
list(GET trailers 0 newest_trailer)
if(NOT newest_trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([+-])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "changelog's newest entry has no date and time")
endif()
math(EXPR day "${CMAKE_MATCH_1}")
set(year ${CMAKE_MATCH_3})
math(EXPR time_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
math(EXPR zone_offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
set(months Jan January Feb February Mar March Apr April May May Jun June
    Jul July Aug August Sep September Oct October Nov November Dec December)
list(FIND months ${CMAKE_MATCH_2} abbreviation)
math(EXPR full_name "${abbreviation} + 1")
list(GET months ${full_name} month_name)
set(MANUAL_DATE "${month_name} ${day}, ${year}")

# Its seconds since 1970. Counted from March, a year ends with its leap
# day, so the days before month m, from 0 for March, are (153m + 2) / 5;
# 719468 is the count of days from 1 March of year 0 to 1970.
math(EXPR month "${abbreviation} / 2 - 2")
if(month LESS 0)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 12")
endif()
math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400
    + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
math(EXPR CHANGELOG_TIME "${days} * 86400 + ${time_of_day} - ${zone_offset}")

configure_file(doc/nonce.1.in nonce.1 @ONLY)
configure_file(changelog changelog COPYONLY)
add_custom_command(OUTPUT nonce.1.gz changelog.gz
    COMMAND gzip -9nkf nonce.1 changelog
    DEPENDS ${PROJECT_BINARY_DIR}/nonce.1 ${PROJECT_BINARY_DIR}/changelog
    VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS nonce.1.gz changelog.gz)
