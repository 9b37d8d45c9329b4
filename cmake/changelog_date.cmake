# changelog_date(CHANGELOG): sets MANUAL_DATE, as "December 19, 2026", and
# CHANGELOG_TIME, in seconds since 1970, to the date and time of the
# newest entry in CHANGELOG, read from its trailer without Debian's tools.
# A trailer that is not in Debian's format, with the day and month in
# English, or whose date is not a real one, stops the build, naming its
# line.
function(changelog_date changelog)
    file(READ ${changelog} entries)
    string(FIND "${entries}" "\n -- " newline)
    if(newline EQUAL -1)
        message(FATAL_ERROR "${changelog} has no trailer, \" -- NAME <EMAIL>  DATE\"")
    endif()
    string(SUBSTRING "${entries}" 0 ${newline} before)
    string(REGEX MATCHALL "\n" lines_before "${before}")
    list(LENGTH lines_before line)
    math(EXPR line "${line} + 2")
    string(REGEX MATCH "\n( -- [^\n]*)" trailer "${entries}")
    set(trailer "${CMAKE_MATCH_1}")

    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(JOIN weekdays | weekday)
    list(JOIN months | month)
    if(NOT trailer MATCHES "^ -- [^<>]+ <[^<>]+>  (${weekday}), ([0-3]?[0-9]) (${month}) ([0-9][0-9][0-9][0-9]) ([0-2][0-9]):([0-5][0-9]):([0-5][0-9]) ([+-][01][0-9][0-5][0-9])$"
            OR CMAKE_MATCH_5 GREATER 23)
        message(FATAL_ERROR "${changelog}, line ${line}: the newest entry's "
            "trailer is not \" -- NAME <EMAIL>  Day, DD Mon YYYY HH:MM:SS "
            "+HHMM\": \"${trailer}\"")
    endif()
    set(weekday ${CMAKE_MATCH_1})
    math(EXPR day "${CMAKE_MATCH_2}")
    list(FIND months ${CMAKE_MATCH_3} month)
    set(year ${CMAKE_MATCH_4})
    math(EXPR time_of_day "${CMAKE_MATCH_5} * 3600 + ${CMAKE_MATCH_6} * 60 + ${CMAKE_MATCH_7}")
    string(SUBSTRING ${CMAKE_MATCH_8} 0 1 sign)
    string(SUBSTRING ${CMAKE_MATCH_8} 1 2 hours)
    string(SUBSTRING ${CMAKE_MATCH_8} 3 2 minutes)
    math(EXPR zone_offset "${sign}(${hours} * 3600 + ${minutes} * 60)")

    # Counted from March, a year ends with its leap day, so the days before
    # month m, from 0 for March, are (153m + 2) / 5, and February has as
    # many as are left before the next March; 719468 is the count of days
    # from 1 March of year 0 to 1970, which began on a Thursday.
    math(EXPR m "(${month} + 10) % 12")
    math(EXPR y "${year} - ${m} / 10")
    math(EXPR march "${y} * 365 + ${y} / 4 - ${y} / 100 + ${y} / 400 - 719468")
    math(EXPR days "${march} + (153 * ${m} + 2) / 5 + ${day} - 1")
    math(EXPR month_length "(153 * (${m} + 1) + 2) / 5 - (153 * ${m} + 2) / 5")
    if(m EQUAL 11)
        math(EXPR next_march "(${y} + 1) * 365 + (${y} + 1) / 4 - (${y} + 1) / 100
            + (${y} + 1) / 400 - 719468")
        math(EXPR month_length "${next_march} - ${march} - 337")
    endif()
    math(EXPR weekday_of_date "(${days} % 7 + 11) % 7")
    list(GET weekdays ${weekday_of_date} weekday_of_date)
    if(day LESS 1 OR day GREATER month_length)
        message(FATAL_ERROR "${changelog}, line ${line}: the newest entry's "
            "month has no day ${day}: \"${trailer}\"")
    elseif(NOT weekday STREQUAL weekday_of_date)
        message(FATAL_ERROR "${changelog}, line ${line}: the newest entry's "
            "date is a ${weekday_of_date}, not a ${weekday}: \"${trailer}\"")
    endif()

    set(month_names January February March April May June July August
        September October November December)
    list(GET month_names ${month} month_name)
    set(MANUAL_DATE "${month_name} ${day}, ${year}" PARENT_SCOPE)
    math(EXPR time "${days} * 86400 + ${time_of_day} - ${zone_offset}")
    set(CHANGELOG_TIME ${time} PARENT_SCOPE)
endfunction()
