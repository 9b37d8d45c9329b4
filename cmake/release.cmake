# What the Debian package and the static tarball do alike to the install
# they pack, in script mode: tarball.cmake and cpack's steps for the
# Debian package (cpack_*.cmake) include it. Each function stops the
# build, with a message, where its step fails.

# release_time(VARIABLE CHANGELOG_TIME): sets VARIABLE to the time that
# the packages' files carry: SOURCE_DATE_EPOCH, or CHANGELOG_TIME where it
# is unset or empty, as $(git log -1 --pretty=%ct) leaves it in an export
# without git. Any other value must be a count of seconds as date +%s
# prints it, up to 8589934591 (in 2242), the most that the 11 octal digits
# of a tar header hold without an extension that not every reader knows.
function(release_time variable changelog_time)
    set(time "$ENV{SOURCE_DATE_EPOCH}")
    if(time STREQUAL "")
        set(time ${changelog_time})
    elseif(NOT time MATCHES "^(0|[1-9][0-9]*)$" OR time GREATER 8589934591)
        message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${time}\", not a count "
            "of seconds from 0 to 8589934591 as date +%s prints it")
    endif()
    set(${variable} ${time} PARENT_SCOPE)
endfunction()

# An install of the package's own, not the one the builder's environment
# asks for: DESTDIR would put it elsewhere, and CMAKE_INSTALL_MODE would
# make its files links into the build tree.
function(install_as_packed)
    unset(ENV{DESTDIR})
    unset(ENV{CMAKE_INSTALL_MODE})
endfunction()

# prepare_staged(DIRECTORY TOOL STRIP): strips TOOL, under DIRECTORY, with
# the program STRIP, and gives everything under DIRECTORY, DIRECTORY too,
# the modes that Debian's dh_fixperms gives: directories and the tool 755,
# other files 644, and no setuid, setgid or sticky bit, whatever the umask
# and the setgid bit of the directories around it. The ACLs that they
# pass down go too, where setfacl is installed, since cpack packs a mode
# worked out from a file's ACL, not the one that chmod sets.
function(prepare_staged directory tool strip)
    if(NOT EXISTS "${tool}")
        message(FATAL_ERROR "The install holds no ${tool}")
    elseif(strip STREQUAL "")
        message(FATAL_ERROR "The packages need strip (package binutils)")
    endif()
    execute_process(COMMAND ${strip} "${tool}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${strip} could not strip ${tool}: ${failed}")
    endif()
    find_program(setfacl setfacl)
    if(setfacl)
        execute_process(COMMAND ${setfacl} -R -b "${directory}"
            OUTPUT_QUIET ERROR_QUIET)
    endif()
    execute_process(COMMAND chmod -R go=rX,u+rw,a-s "${directory}"
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "chmod could not set the modes in ${directory}")
    endif()
endfunction()

# check_packed(PACKAGE LISTING INSTALLED TOOL): removes PACKAGE and stops
# the build unless LISTING, GNU tar's verbose listing of the files in it,
# holds a regular file for each line of INSTALLED, the install's own list
# of its files as they are named in the package, and besides them only
# directories, all with the modes of prepare_staged, where TOOL is the
# tool's name in the package.
function(check_packed package listing installed tool)
    string(REGEX MATCHALL "[^\n]+" entries "${listing}")
    set(packed "")
    set(wrong "")
    foreach(entry IN LISTS entries)
        if(NOT entry MATCHES "^([^ ]+) +[^ ]+ +[0-9]+ +[^ ]+ +[^ ]+ (.*)$")
            list(APPEND wrong "${entry}")
            continue()
        endif()
        set(mode ${CMAKE_MATCH_1})
        set(name "${CMAKE_MATCH_2}")
        if(mode MATCHES "^-")
            list(APPEND packed "${name}")
            set(want -rw-r--r--)
            if(name STREQUAL tool)
                set(want -rwxr-xr-x)
            endif()
        else()
            set(want drwxr-xr-x)
        endif()
        if(NOT mode STREQUAL want)
            list(APPEND wrong "${entry}")
        endif()
    endforeach()
    string(REGEX MATCHALL "[^\n]+" expected "${installed}")
    list(SORT packed)
    list(SORT expected)
    if(NOT packed STREQUAL expected)
        file(REMOVE "${package}")
        list(JOIN expected "\n  " expected)
        list(JOIN packed "\n  " packed)
        if(packed STREQUAL "")
            set(packed nothing)
        endif()
        message(FATAL_ERROR "The package holds other files than the install "
            "does, which are:\n  ${expected}\nIt holds:\n  ${packed}")
    elseif(wrong)
        file(REMOVE "${package}")
        list(JOIN wrong "\n  " wrong)
        message(FATAL_ERROR "These entries of the package have another mode "
            "or type than they must:\n  ${wrong}\nA default ACL on a "
            "directory above the build can give such modes where setfacl "
            "(package acl) is not installed to remove it.")
    endif()
endfunction()
