# The install record of a build tree, as installs write it and the
# uninstall target reads it. Each line names a file that an install wrote,
# or was about to write, in four fields parted by tabs: "writing" or
# "installed", a SHA-256, the DESTDIR of the install (empty for none) and
# the file's path from the root. The "writing" line goes in before the
# install writes the file, with the SHA-256 of the file it copies, so that
# an install cut short leaves a record of what it may have written; the
# "installed" line follows once the file is written, with the SHA-256 of
# what was written.
#
# The removal takes a file only where the file at that path still has the
# SHA-256 of its newest line, so that a file replaced or moved in since,
# however its path is spelled now, is left. Both paths are kept as the
# kernel resolves them: each symbolic link is followed where it stands, so
# that a ".." after it leaves the link's target, not the directory that
# holds the link. Every byte of both but letters, digits and "/._+,=@~-"
# is written as %XX, so that any name a file system allows comes back
# whole, and a line holds nothing that CMake's lists would split at.

cmake_policy(VERSION 3.25)

set(record_byte "([A-Za-z0-9/._+,=@~-]|%[0-9a-f][0-9a-f])")
set(record_line_format "^(writing|installed)\t([0-9a-f]+)\t(${record_byte}*)\t(/${record_byte}*)$")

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

# record_cut(TEXT SEPARATOR HEAD REST): HEAD is TEXT up to its first
# SEPARATOR, one byte, and REST what follows that, or "" where there is none.
function(record_cut text separator head rest)
    string(FIND "${text}" "${separator}" at)
    if(at EQUAL -1)
        set(${head} "${text}" PARENT_SCOPE)
        set(${rest} "" PARENT_SCOPE)
    else()
        string(SUBSTRING "${text}" 0 ${at} first)
        math(EXPR at "${at} + 1")
        string(SUBSTRING "${text}" ${at} -1 after)
        set(${head} "${first}" PARENT_SCOPE)
        set(${rest} "${after}" PARENT_SCOPE)
    endif()
endfunction()

# record_resolve(PATH OUT): PATH from the root, as the kernel resolves it.
# A relative PATH is taken from the working directory, where the command
# was typed. Names that do not exist yet are kept as they stand, as the
# install will make them.
function(record_resolve path out)
    if(NOT path MATCHES "^/")
        set(path "${CMAKE_CURRENT_SOURCE_DIR}/${path}")
    endif()
    set(resolved "")
    set(links 0)
    while(NOT path STREQUAL "")
        record_cut("${path}" / name path)
        if(name STREQUAL "..")
            string(FIND "${resolved}" "/" last REVERSE)
            if(last GREATER -1)
                string(SUBSTRING "${resolved}" 0 ${last} resolved)
            endif()
        elseif(name STREQUAL "" OR name STREQUAL ".")
        elseif(IS_SYMLINK "${resolved}/${name}")
            math(EXPR links "${links} + 1")
            if(links GREATER 40)
                message(FATAL_ERROR "Too many symbolic links in ${resolved}/${name}")
            endif()
            file(READ_SYMLINK "${resolved}/${name}" target)
            if(target MATCHES "^/")
                set(resolved "")
            endif()
            set(path "${target}/${path}")
        else()
            string(APPEND resolved "/${name}")
        endif()
    endwhile()
    if(resolved STREQUAL "")
        set(resolved /)
    endif()
    set(${out} "${resolved}" PARENT_SCOPE)
endfunction()

# record_destdir(DESTDIR OUT): DESTDIR as the record keeps it, encoded.
function(record_destdir destdir out)
    if(NOT destdir STREQUAL "")
        record_resolve("${destdir}" destdir)
        record_encode("${destdir}" destdir)
    endif()
    set(${out} "${destdir}" PARENT_SCOPE)
endfunction()

# record_append(KIND FILE): adds a line of KIND for the recorded path, with
# the SHA-256 of FILE.
function(record_append kind file)
    file(SHA256 "${file}" hash)
    file(LOCK "${install_record}.lock" GUARD FUNCTION TIMEOUT 60)
    file(APPEND "${install_record}"
        "${kind}\t${hash}\t${recorded_destdir}\t${recorded_path}\n")
endfunction()

# At the start of an install. cpack's staging is not an install, and the
# variable that tells is set in cpack's own process by its project file.
function(begin_recorded_install)
    set(recording_installs OFF PARENT_SCOPE)
    if(DEFINED ENV{NONCE_CPACK_STAGING})
        return()
    endif()
    # CMake's install reads a "\" in DESTDIR as "/", and a "~" that leads
    # it as a home directory, and it makes a prefix's directories so but
    # then looks for them as written.
    foreach(path IN ITEMS "$ENV{DESTDIR}" "${CMAKE_INSTALL_PREFIX}")
        if(path MATCHES [[\\|^~]])
            message(FATAL_ERROR "Cannot install into '${path}': CMake's "
                "install reads a '\\' in it as '/' and a leading '~' as a "
                "home directory, so it would not write where the path "
                "says. Nothing was installed.")
        endif()
    endforeach()
    execute_process(COMMAND sh -c [[: >>"$1" && : >>"$1.lock"]] sh
            "${install_record}"
        RESULT_VARIABLE unwritable ERROR_VARIABLE why)
    if(unwritable)
        message(FATAL_ERROR "Cannot install: every install from this build "
            "tree is recorded in ${install_record}, which cannot be "
            "written: ${why}Nothing was installed.")
    endif()
    record_destdir("$ENV{DESTDIR}" destdir)
    set(recorded_destdir "${destdir}" PARENT_SCOPE)
    set(recording_installs ON PARENT_SCOPE)
endfunction()

# record_writing(SOURCE DESTINATION NAME): before an install rule, records
# that it will copy SOURCE to NAME in DESTINATION, which is taken from the
# prefix if relative, as the rule takes it.
function(record_writing source destination name)
    if(NOT recording_installs)
        return()
    endif()
    if(NOT destination MATCHES "^/")
        set(destination "${CMAKE_INSTALL_PREFIX}/${destination}")
    endif()
    record_resolve("$ENV{DESTDIR}${destination}" directory)
    record_encode("${directory}/${name}" recorded_path)
    set(recorded_path "${recorded_path}" PARENT_SCOPE)
    record_append(writing "${source}")
endfunction()

# After the rule: records what it wrote where record_writing said.
function(record_installed)
    if(NOT recording_installs)
        return()
    endif()
    record_decode("${recorded_path}" path)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "The install wrote no ${path}, which the "
            "record expects.")
    endif()
    record_append(installed "${path}")
endfunction()

# record_parse(LINE PREFIX): sets PREFIX_kind, PREFIX_hash, PREFIX_destdir
# (encoded) and PREFIX_path (decoded) from a line of the record, or
# PREFIX_kind to "" for a line that no install writes.
function(record_parse line prefix)
    set(${prefix}_kind "" PARENT_SCOPE)
    if(NOT line MATCHES "${record_line_format}")
        return()
    endif()
    set(kind ${CMAKE_MATCH_1})
    set(hash ${CMAKE_MATCH_2})
    set(destdir "${CMAKE_MATCH_3}")
    set(path "${CMAKE_MATCH_5}")
    string(LENGTH "${hash}" length)
    if(NOT length EQUAL 64 OR line MATCHES "%00")
        return()
    endif()
    record_decode("${path}" path)
    set(${prefix}_kind ${kind} PARENT_SCOPE)
    set(${prefix}_hash ${hash} PARENT_SCOPE)
    set(${prefix}_destdir "${destdir}" PARENT_SCOPE)
    set(${prefix}_path "${path}" PARENT_SCOPE)
endfunction()

# record_look(PATH OUT): whether PATH is "present", "gone", or "hidden"
# because a directory above it cannot be searched. It is gone only where
# the deepest directory above it that can be searched holds no such name,
# or the name is not a directory.
function(record_look path out)
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        set(${out} present PARENT_SCOPE)
        return()
    endif()
    set(below "${path}")
    cmake_path(GET below PARENT_PATH above)
    while(NOT IS_DIRECTORY "${above}/.")
        if(above STREQUAL "/")
            set(${out} hidden PARENT_SCOPE)
            return()
        endif()
        set(below "${above}")
        cmake_path(GET below PARENT_PATH above)
    endwhile()
    if(below STREQUAL path OR NOT IS_DIRECTORY "${below}")
        set(${out} gone PARENT_SCOPE)
    else()
        set(${out} hidden PARENT_SCOPE)
    endif()
endfunction()
