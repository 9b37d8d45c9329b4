# Removes the files that the installs from a build tree wrote under the
# DESTDIR that the environment gives, none if it is unset, as the tree's
# install record lists them, and drops them from the record. A file that is
# already gone is named and dropped too; one that cannot be removed fails
# the removal and stays in the record. The directories are left, since
# other files may share them.
#
# usage: cmake -D install_record=FILE -P uninstall.cmake

include(${CMAKE_CURRENT_LIST_DIR}/record.cmake)

if(NOT EXISTS "${install_record}")
    message(FATAL_ERROR "No install record at ${install_record}: "
        "nothing has been installed from this build tree.")
endif()
# The removal runs in the build tree, not where the command was typed.
set(destdir "$ENV{DESTDIR}")
if(NOT destdir STREQUAL "" AND NOT IS_ABSOLUTE "${destdir}")
    message(FATAL_ERROR "DESTDIR '${destdir}' is relative, and the removal "
        "cannot tell where it was typed: give it as an absolute path. "
        "Nothing was removed.")
endif()
record_destdir("${destdir}" destdir)
record_encode("${destdir}" wanted)

file(LOCK "${install_record}.lock" TIMEOUT 60)
file(STRINGS "${install_record}" entries)
list(REMOVE_DUPLICATES entries)
set(kept)
set(others)
set(failed "")
set(handled 0)
foreach(entry IN LISTS entries)
    string(FIND "${entry}" "\t" tab)
    string(SUBSTRING "${entry}" 0 ${tab} entry_destdir)
    if(NOT entry_destdir STREQUAL wanted)
        list(APPEND kept "${entry}")
        list(APPEND others "${entry_destdir}")
        continue()
    endif()
    math(EXPR after_tab "${tab} + 1")
    string(SUBSTRING "${entry}" ${after_tab} -1 file)
    record_decode("${file}" file)
    set(path "${destdir}${file}")
    if(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
        message(STATUS "Already gone: ${path}")
        math(EXPR handled "${handled} + 1")
        continue()
    endif()
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        string(APPEND failed "\n  ${path}")
        list(APPEND kept "${entry}")
    else()
        message(STATUS "Removed: ${path}")
        math(EXPR handled "${handled} + 1")
    endif()
endforeach()

list(JOIN kept "\n" kept)
file(WRITE "${install_record}" "${kept}\n")
if(NOT failed STREQUAL "")
    message(FATAL_ERROR "Could not remove:${failed}")
elseif(handled EQUAL 0)
    set(elsewhere "")
    list(REMOVE_DUPLICATES others)
    foreach(other IN LISTS others)
        record_decode("${other}" other)
        string(APPEND elsewhere "\n  DESTDIR='${other}'")
    endforeach()
    if(NOT elsewhere STREQUAL "")
        set(elsewhere " The record holds files installed under:${elsewhere}")
    endif()
    message(STATUS "Nothing to remove: no file installed from this build "
        "tree is recorded under DESTDIR '$ENV{DESTDIR}'.${elsewhere}")
endif()
