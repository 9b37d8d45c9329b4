# Removes the files that the installs from a build tree wrote under the
# DESTDIR that the environment gives, none if it is unset, as the tree's
# install record lists them, and drops them from the record. A file is
# removed only while it is the one that was installed; a file changed since,
# one that cannot be seen or removed, and a line of the record that is
# damaged are named, stay in the record and fail the removal. A file that
# is gone is named and dropped. The directories are left, since other files
# may share them.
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
record_destdir("$ENV{DESTDIR}" wanted)

file(LOCK "${install_record}.lock" TIMEOUT 60)
file(READ "${install_record}" record)
# Every line ends in a newline, so one that does not was cut short.
string(REGEX MATCH "\n$" ends_whole "${record}")
set(kept "")
set(failed "")
set(others "")
set(paths "")
set(number 0)
while(NOT record STREQUAL "")
    math(EXPR number "${number} + 1")
    record_cut("${record}" "\n" line record)
    record_parse("${line}" entry)
    if(entry_kind STREQUAL "" OR (record STREQUAL "" AND NOT ends_whole))
        string(APPEND kept "${line}\n")
        string(APPEND failed "\n  ${install_record}, line ${number}: not a "
            "line that an install writes")
    elseif(NOT entry_destdir STREQUAL wanted)
        string(APPEND kept "${line}\n")
        list(APPEND others "${entry_destdir}")
    else()
        # The newest line for a path tells what is there.
        string(MD5 id "${entry_path}")
        if(NOT DEFINED newest_${id})
            list(APPEND paths ${id})
        endif()
        set(newest_${id} "${line}")
    endif()
endwhile()

set(handled 0)
foreach(id IN LISTS paths)
    record_parse("${newest_${id}}" entry)
    set(path "${entry_path}")
    set(gone_as "Already gone")
    if(entry_kind STREQUAL writing)
        set(present_as "differs from what an unfinished install was writing there")
    else()
        set(present_as "changed since it was installed")
    endif()
    record_look("${path}" state)
    if(state STREQUAL present AND NOT IS_SYMLINK "${path}"
            AND NOT IS_DIRECTORY "${path}")
        file(SHA256 "${path}" hash)
        if(hash STREQUAL entry_hash)
            file(REMOVE "${path}")
            set(gone_as Removed)
            set(present_as "could not be removed")
            record_look("${path}" state)
        endif()
    endif()
    if(state STREQUAL gone)
        message(STATUS "${gone_as}: ${path}")
        math(EXPR handled "${handled} + 1")
    else()
        if(state STREQUAL hidden)
            set(present_as "cannot be seen: a directory above it cannot be searched")
        endif()
        string(APPEND failed "\n  ${path}: ${present_as}")
        string(APPEND kept "${newest_${id}}\n")
    endif()
endforeach()

file(WRITE "${install_record}" "${kept}")
if(NOT failed STREQUAL "")
    message(FATAL_ERROR "Left in place, and kept in the record:${failed}")
elseif(handled EQUAL 0)
    set(elsewhere "")
    list(REMOVE_DUPLICATES others)
    foreach(other IN LISTS others)
        record_decode("${other}" other)
        if(other STREQUAL "")
            string(APPEND elsewhere "\n  no DESTDIR")
        else()
            string(APPEND elsewhere "\n  DESTDIR='${other}'")
        endif()
    endforeach()
    if(NOT elsewhere STREQUAL "")
        set(elsewhere " The record holds files installed under:${elsewhere}")
    endif()
    message(STATUS "Nothing to remove: no file installed from this build "
        "tree is recorded under DESTDIR '$ENV{DESTDIR}'.${elsewhere}")
endif()
