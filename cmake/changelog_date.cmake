# changelog_date(CHANGELOG): sets MANUAL_DATE, as "December 19, 2026", and
# CHANGELOG_TIME, in seconds since 1970, from the trailer of the newest
# entry in CHANGELOG, without Debian's tools. A trailer that is not in
# Debian's format, or whose date is not a real one, stops the build.
function(changelog_date changelog)
    file(READ ${changelog} entries)
    string(FIND "${entries}" "\n -- " newline)
    string(SUBSTRING "${entries}" 0 ${newline} before)
    string(REGEX MATCHALL "\n" lines "${before}")
    list(LENGTH lines line)
    math(EXPR line "${line} + 2")
    string(REGEX MATCH "\n( -- [^\n]*)" trailer "${entries}")
    set(trailer "${CMAKE_MATCH_1}")
    set(where "${changelog}, line ${line}: the newest entry's")
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(JOIN months | any_month)
    if(NOT trailer MATCHES "^ -- [^<>]+ <[^<>]+>  (Sun|Mon|Tue|Wed|Thu|Fri|Sat), ([0-3]?[0-9]) (${any_month}) ([0-9][0-9][0-9][0-9]) ([01][0-9]|2[0-3]):([0-5][0-9]):([0-5][0-9]) ([+-][01][0-9][0-5][0-9])$")
        message(FATAL_ERROR "${where} trailer is not \" -- NAME <EMAIL>  "
            "Day, DD Mon YYYY HH:MM:SS +HHMM\": \"${trailer}\"")
    endif()
    set(weekday ${CMAKE_MATCH_1})
    math(EXPR day "${CMAKE_MATCH_2}")
    list(FIND months ${CMAKE_MATCH_3} month_index)
    set(year ${CMAKE_MATCH_4})
    set(zone ${CMAKE_MATCH_8})
    math(EXPR time_of_day "${CMAKE_MATCH_5} * 3600 + ${CMAKE_MATCH_6} * 60 + ${CMAKE_MATCH_7}")
    string(REGEX REPLACE "(.)(..)(..)" "\\1(\\2 * 3600 + \\3 * 60)" zone ${zone})
    math(EXPR time_of_day "${time_of_day} - ${zone}")

    # The days from 1970 to the date, counted in years that begin in
    # March, so that a leap day ends its year; 719468 is the count from
    # 1 March of year 0. A day past the month's end runs into the next
    # month, which string(TIMESTAMP) then shows.
    math(EXPR m "(${month_index} + 10) % 12")
    math(EXPR y "${year} - ${m} / 10")
    math(EXPR days "${y} * 365 + ${y} / 4 - ${y} / 100 + ${y} / 400 - 719468
        + (153 * ${m} + 2) / 5 + ${day} - 1")
    # string(TIMESTAMP) shows the time that SOURCE_DATE_EPOCH gives; no
    # check of the configure runs after this one to read it.
    math(EXPR midnight "${days} * 86400")
    set(ENV{SOURCE_DATE_EPOCH} ${midnight})
    string(TIMESTAMP shown "%d %m %Y %a %B" UTC)
    math(EXPR month "${month_index} + 1")
    separate_arguments(shown)
    list(POP_FRONT shown shown_day shown_month shown_year shown_weekday month_name)
    if(NOT shown_day EQUAL day OR NOT shown_month EQUAL month OR NOT shown_year EQUAL year)
        message(FATAL_ERROR "${where} month has no day ${day}: \"${trailer}\"")
    elseif(NOT shown_weekday STREQUAL weekday)
        message(FATAL_ERROR "${where} date is a ${shown_weekday}, not a "
            "${weekday}: \"${trailer}\"")
    endif()
    set(MANUAL_DATE "${month_name} ${day}, ${year}" PARENT_SCOPE)
    math(EXPR time "${midnight} + ${time_of_day}")
    set(CHANGELOG_TIME ${time} PARENT_SCOPE)
endfunction()
