# Removes what the installs from a build tree wrote under the DESTDIR that
# the environment gives, none if it is unset, as the top of record.cmake
# says.
#
# usage: cmake -D install_record=FILE -P uninstall.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/record.cmake)

if(NOT EXISTS "${install_record}")
    message(FATAL_ERROR "No install record at ${install_record}: "
        "nothing has been installed from this build tree.")
endif()
# The removal runs in the build tree, not where the command was typed.
if(NOT "$ENV{DESTDIR}" MATCHES "^(/.*)?$")
    message(FATAL_ERROR "DESTDIR '$ENV{DESTDIR}' is relative, and the "
        "removal cannot tell where it was typed: give it as an absolute "
        "path. Nothing was removed.")
endif()
record_files(why)
if(NOT why STREQUAL "")
    message(FATAL_ERROR "Cannot remove: ${install_record} cannot be "
        "rewritten: ${why} Nothing was removed.")
endif()
record_destdir("$ENV{DESTDIR}" wanted)
file(LOCK "${install_record}.lock" TIMEOUT 60)

# Each pass over the record is one of grep's, so that the removal takes
# time in proportion to the record; only the lines of this DESTDIR and
# user come into CMake. The record's lines never hold a ";", which would
# split a list.
string(REGEX REPLACE "([.+])" "\\\\\\1" wanted_pattern "${wanted}")
record_pattern(${record_me} "${wanted_pattern}" mine)
# grep_record(OUT SCRIPT PATTERN): OUT is what the sh SCRIPT prints, given
# PATTERN and the record, with grep's status 1 for no line found.
function(grep_record out script pattern)
    execute_process(COMMAND sh -c "${script}" sh "${pattern}"
            "${install_record}"
        OUTPUT_VARIABLE printed RESULT_VARIABLE failed)
    if(failed GREATER 1 OR NOT failed MATCHES "^[0-9]+$")
        message(FATAL_ERROR "Cannot read ${install_record}. Nothing was removed.")
    endif()
    set(${out} "${printed}" PARENT_SCOPE)
endfunction()
grep_record(lines [[grep -a -n -E "$1" "$2"]] "${mine}")
grep_record(damaged_lines [[grep -a -n -v -E "$1" "$2" | cut -d : -f 1]]
    "${record_line}")
string(REGEX MATCHALL "[^\n]+" lines "${lines}")
string(REGEX MATCHALL "[^\n]+" damaged_lines "${damaged_lines}")
# Every line ends in a newline, so one that does not was cut short.
file(SIZE "${install_record}" size)
set(cut_line 0)
if(size GREATER 0)
    math(EXPR last "${size} - 1")
    file(READ "${install_record}" last_byte OFFSET ${last} LIMIT 1 HEX)
    if(NOT last_byte STREQUAL "0a")
        grep_record(cut_line [[grep -a -c '' "$2"]] "")
        string(STRIP "${cut_line}" cut_line)
        list(APPEND damaged_lines ${cut_line})
        list(REMOVE_DUPLICATES damaged_lines)
    endif()
endif()
set(failed "")
foreach(number IN LISTS damaged_lines)
    string(APPEND failed "\n  ${install_record}, line ${number}: not a line "
        "that an install writes; check it, and remove it by hand")
endforeach()

# The newest line of each path tells what is there.
set(paths "")
foreach(numbered IN LISTS lines)
    record_cut("${numbered}" : number line)
    if(number EQUAL cut_line)
        continue()
    endif()
    record_parse("${line}" entry)
    string(MD5 id "${entry_path}")
    if(NOT DEFINED newest_${id})
        list(APPEND paths ${id})
    endif()
    list(APPEND lines_${id} "${line}")
    set(newest_${id} "${line}")
endforeach()

# check_path(PATH OUT): OUT is "file" where every directory above PATH is
# trusted and none is a link, "gone" or "hidden" where one is missing or
# cannot be searched, or else what is wrong.
function(check_path path out)
    set(directory "")
    record_untrusted(/ why)
    record_cut("${path}" / name rest)
    while(why STREQUAL "")
        record_cut("${rest}" / name rest)
        if(rest STREQUAL "")
            break()
        endif()
        string(APPEND directory "/${name}")
        if(IS_SYMLINK "${directory}")
            set(${out} "leads elsewhere now, through the link ${directory}" PARENT_SCOPE)
            return()
        elseif(NOT IS_DIRECTORY "${directory}")
            record_look("${path}" state)
            set(${out} ${state} PARENT_SCOPE)
            return()
        endif()
        record_untrusted("${directory}" why)
    endwhile()
    if(NOT why STREQUAL "")
        set(${out} "${why}, who could redirect the removal: run it as that user" PARENT_SCOPE)
    else()
        set(${out} file PARENT_SCOPE)
    endif()
endfunction()

# Nothing is removed while any path is untrusted.
set(refused "")
foreach(id IN LISTS paths)
    record_parse("${newest_${id}}" entry)
    check_path("${entry_path}" state_${id})
    if(state_${id} MATCHES ", who could redirect")
        string(APPEND refused "\n  ${entry_path}: ${state_${id}}")
    endif()
endforeach()
if(NOT refused STREQUAL "")
    message(FATAL_ERROR "Nothing was removed:${refused}")
endif()

set(dropped "")
set(handled 0)
foreach(id IN LISTS paths)
    record_parse("${newest_${id}}" entry)
    set(path "${entry_path}")
    set(state ${state_${id}})
    set(gone_as "Already gone")
    if(state STREQUAL file)
        record_look("${path}" state)
        record_identity("${path}" identity)
        if(state STREQUAL present AND identity STREQUAL "")
            set(state "is not a regular file")
        elseif(state STREQUAL present AND entry_kind STREQUAL writing)
            set(state "may be what an unfinished install was writing there")
        elseif(state STREQUAL present)
            # The device and inode tell the file, its change time whether
            # anything has been done to it since.
            string(REGEX MATCH "^[0-9]+:[0-9]+" inode "${identity}")
            string(REGEX MATCH "^[0-9]+:[0-9]+" installed_inode "${entry_identity}")
            if(identity STREQUAL entry_identity)
                file(SHA256 "${path}" hash)
            endif()
            if(NOT inode STREQUAL installed_inode)
                set(state "is not the file that was installed, though it may hold the same bytes")
            elseif(NOT identity STREQUAL entry_identity OR NOT hash STREQUAL entry_hash)
                set(state "changed since it was installed")
            else()
                file(REMOVE "${path}")
                set(gone_as Removed)
                record_look("${path}" state)
                if(state STREQUAL present)
                    set(state "could not be removed")
                endif()
            endif()
        endif()
    endif()
    if(state STREQUAL gone)
        message(STATUS "${gone_as}: ${path}")
        math(EXPR handled "${handled} + 1")
        list(APPEND dropped ${lines_${id}})
    else()
        if(state STREQUAL hidden)
            set(state "cannot be seen: a directory above it cannot be searched")
        endif()
        string(APPEND failed "\n  ${path}: ${state}")
        list(POP_BACK lines_${id})
        list(APPEND dropped ${lines_${id}})
    endif()
endforeach()

# The rest of the record is written beside it and renamed into place, with
# the old one's owner and mode. grep ends a cut last line with a newline,
# which is taken off again.
if(NOT dropped STREQUAL "")
    set(new_record "${install_record}.new")
    list(JOIN dropped "\n" dropped)
    file(WRITE "${new_record}.dropped" "${dropped}\n")
    set(unterminated "")
    if(cut_line GREATER 0)
        set(unterminated "truncate -s -1 \"$3\" &&")
    endif()
    execute_process(COMMAND sh -c "grep -a -v -x -F -f \"$1\" \"$2\" >\"$3\"; [ $? -lt 2 ] && ${unterminated} sync \"$3\" && chmod --reference=\"$2\" \"$3\" && { [ \"$(id -u)\" != 0 ] || chown --reference=\"$2\" \"$3\"; } && mv \"$3\" \"$2\"" sh
            "${new_record}.dropped" "${install_record}" "${new_record}"
        RESULT_VARIABLE unwritten ERROR_VARIABLE why)
    file(REMOVE "${new_record}" "${new_record}.dropped")
    if(unwritten)
        string(APPEND failed "\n  ${install_record}: could not be rewritten "
            "(${unwritten}): ${why}it is kept whole as it was, and lists "
            "the files removed now, which the next removal will find gone")
    endif()
endif()

if(NOT failed STREQUAL "")
    message(FATAL_ERROR "Left in place, and kept in the record:${failed}")
elseif(handled EQUAL 0)
    grep_record(others [[grep -a -E "$1" "$2" | cut -f 3,6 | sort -u]]
        "${record_line}")
    string(REGEX MATCHALL "[^\n]+" others "${others}")
    set(elsewhere "")
    foreach(other IN LISTS others)
        record_cut("${other}" "\t" user other)
        record_decode("${other}" other)
        record_user_name(${user} user)
        if(other STREQUAL "")
            string(APPEND elsewhere "\n  by ${user}, with no DESTDIR")
        else()
            string(APPEND elsewhere "\n  by ${user}, with DESTDIR='${other}'")
        endif()
    endforeach()
    if(NOT elsewhere STREQUAL "")
        set(elsewhere " The record holds files installed:${elsewhere}")
    endif()
    record_user_name(${record_me} me)
    message(STATUS "Nothing to remove: no file that ${me} installed from "
        "this build tree is recorded under DESTDIR '$ENV{DESTDIR}'."
        "${elsewhere}")
endif()
