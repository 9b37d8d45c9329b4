# Removes the files that the installs from a build tree wrote under the
# DESTDIR that the environment gives, none if it is unset, as the tree's
# install record lists them, and drops them from the record. The
# directories are left, since other files may share them.
#
# usage: cmake -D install_record=FILE -P uninstall.cmake

if(NOT EXISTS "${install_record}")
    message(FATAL_ERROR "No install record at ${install_record}: "
        "nothing has been installed from this build tree.")
endif()

file(STRINGS "${install_record}" recorded)
set(kept)
set(failed)
set(removed 0)
foreach(entry IN LISTS recorded)
    string(FIND "${entry}" "\t" tab)
    string(SUBSTRING "${entry}" 0 ${tab} destdir)
    math(EXPR after_tab "${tab} + 1")
    string(SUBSTRING "${entry}" ${after_tab} -1 file)
    set(path "${destdir}${file}")
    if(NOT destdir STREQUAL "$ENV{DESTDIR}")
        list(APPEND kept "${entry}")
    elseif(EXISTS "${path}" OR IS_SYMLINK "${path}")
        file(REMOVE "${path}")
        if(EXISTS "${path}" OR IS_SYMLINK "${path}")
            list(APPEND failed "${path}")
            list(APPEND kept "${entry}")
        else()
            message(STATUS "Removed: ${path}")
            math(EXPR removed "${removed} + 1")
        endif()
    endif()
endforeach()

list(JOIN kept "\n" kept)
file(WRITE "${install_record}" "${kept}\n")
if(failed)
    list(JOIN failed "\n  " failed)
    message(FATAL_ERROR "Could not remove:\n  ${failed}")
elseif(removed EQUAL 0)
    message(STATUS "Nothing to remove: no file installed from this build "
        "tree is left under DESTDIR '$ENV{DESTDIR}'.")
endif()
