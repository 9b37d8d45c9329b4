# The install record of a build tree, as installs write it and the
# uninstall target reads it: one line for each file that an install wrote,
# the DESTDIR of the install, then a tab and the file's path under it. The
# DESTDIR is the real, absolute path of the directory, or empty for none,
# so that one directory is one DESTDIR however it is spelled. Every byte
# of both but letters, digits and "/._+,=@~-" is written as %XX, so that
# any name a file system allows comes back whole from file(STRINGS), which
# cuts lines at bytes from 0x80 up, and from CMake's lists, which split at
# ";" but not between "[" and "]".

function(record_encode text out)
    set(encoded "")
    string(LENGTH "${text}" length)
    set(at 0)
    while(at LESS length)
        string(SUBSTRING "${text}" ${at} 1 byte)
        if(byte MATCHES "^[A-Za-z0-9/._+,=@~-]$")
            string(APPEND encoded "${byte}")
        else()
            string(HEX "${byte}" byte)
            string(APPEND encoded "%${byte}")
        endif()
        math(EXPR at "${at} + 1")
    endwhile()
    set(${out} "${encoded}" PARENT_SCOPE)
endfunction()

function(record_decode text out)
    set(decoded "")
    string(FIND "${text}" "%" at)
    while(at GREATER -1)
        string(SUBSTRING "${text}" 0 ${at} plain)
        math(EXPR after "${at} + 1")
        string(SUBSTRING "${text}" ${after} 2 code)
        math(EXPR after "${after} + 2")
        string(SUBSTRING "${text}" ${after} -1 text)
        math(EXPR code "0x${code}")
        string(ASCII ${code} byte)
        string(APPEND decoded "${plain}${byte}")
        string(FIND "${text}" "%" at)
    endwhile()
    set(${out} "${decoded}${text}" PARENT_SCOPE)
endfunction()

# record_destdir(DESTDIR OUT): DESTDIR as the record keeps it. A relative
# one is taken from the working directory, as the install takes it.
function(record_destdir destdir out)
    if(NOT destdir STREQUAL "")
        file(REAL_PATH "${destdir}" destdir)
        string(REGEX REPLACE "/+$" "" destdir "${destdir}")
    endif()
    set(${out} "${destdir}" PARENT_SCOPE)
endfunction()

# At the start of an install. cpack's staging is not an install, and the
# variable that tells is set in cpack's own process by its project file.
# CMake's install manifest splits a path at ";", so a path that holds one
# could not be recorded whole, nor its files all be installed.
function(begin_recorded_install)
    set(recording_installs OFF PARENT_SCOPE)
    if(DEFINED ENV{NONCE_CPACK_STAGING})
        return()
    endif()
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    string(FIND "${root}" ";" semicolon)
    if(semicolon GREATER -1)
        message(FATAL_ERROR "Cannot install into '${root}': it holds a ';', "
            "at which CMake's install splits paths. Nothing was installed.")
    endif()
    string(LENGTH "${CMAKE_INSTALL_MANIFEST_FILES}" length)
    set(recorded_length ${length} PARENT_SCOPE)
    set(recording_installs ON PARENT_SCOPE)
endfunction()

# After each install rule: records the files that the rule added to the
# manifest. Installs that run at once take turns with the record.
function(record_installed_files)
    if(NOT recording_installs)
        return()
    endif()
    string(SUBSTRING "${CMAKE_INSTALL_MANIFEST_FILES}" ${recorded_length} -1
        added)
    string(LENGTH "${CMAKE_INSTALL_MANIFEST_FILES}" length)
    set(recorded_length ${length} PARENT_SCOPE)
    record_destdir("$ENV{DESTDIR}" destdir)
    record_encode("${destdir}" destdir)
    # No path holds a ";", so each one parts two files; the list commands
    # would not split where a "[" is open.
    set(lines "")
    while(NOT added STREQUAL "")
        string(FIND "${added}" ";" end)
        if(end EQUAL -1)
            set(file "${added}")
            set(added "")
        else()
            string(SUBSTRING "${added}" 0 ${end} file)
            math(EXPR end "${end} + 1")
            string(SUBSTRING "${added}" ${end} -1 added)
        endif()
        if(NOT file STREQUAL "")
            record_encode("${file}" file)
            string(APPEND lines "${destdir}\t${file}\n")
        endif()
    endwhile()
    file(LOCK "${install_record}.lock" GUARD FUNCTION TIMEOUT 60)
    file(APPEND "${install_record}" "${lines}")
endfunction()
