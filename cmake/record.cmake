# The install record of a build tree, as installs write it and the
# uninstall target reads it. Each install adds two lines for every file it
# writes, in seven fields parted by tabs:
#
#   kind      "writing", added before the install writes the file, so that
#             an install cut short leaves a record of what it may have
#             written; or "installed", added once the file is written
#   install   a random name for the install, which makes every line unique
#   user      the number of the user who ran it
#   sha256    of the file it copies, or of the file it wrote
#   identity  device:inode:change time of the file it wrote, down to the
#             nanosecond, which no other program's file in the same place
#             has, even with the same bytes; "-" on a "writing" line
#   destdir   the install's DESTDIR, empty for none
#   path      the file's path from the root
#
# Both paths are kept as the kernel resolves them: each symbolic link is
# followed where it stands, so that a ".." after it leaves the link's
# target, not the directory that holds the link. Every byte of both but
# letters, digits and "/._+,=@~-" is written as %XX, so that any name a
# file system allows comes back whole, and a line holds no byte that the
# tools reading it treat otherwise.
#
# The removal acts on the lines of its DESTDIR and its user alone, and
# decides each path by its newest line: it removes the file only where
# that line is an "installed" one and the file there is a regular file
# with that identity and that SHA-256. A line that no install writes, such
# as one cut short, is named by its number on every run, kept byte for
# byte, and never read as a path; a last line without its newline is cut
# short. The removal writes the rest of the record beside it and renames
# it into place, so that the record is replaced whole or not at all.
#
# Neither an install nor a removal goes through a directory or link that a
# user other than root and the one running it could change: one owned by
# such a user, or a directory that others may write without the sticky
# bit. Whoever else could change it could redirect them. The build tree
# itself is trusted: whoever installs from it runs what its owner built.
# The record and its lock belong to the tree's owner, whoever installs,
# and appends and the removal take turns through the lock. cpack's
# staging installs are not recorded: its project file marks its process.

cmake_policy(VERSION 3.25)

# The tools' messages and their reading of bytes are the C locale's.
set(ENV{LC_ALL} C)

# record_pattern(USER DESTDIR OUT): OUT is the extended regular expression,
# for grep, of the lines that an install writes, with USER and DESTDIR the
# expressions for those fields. It is the one definition of a line.
set(record_byte "([A-Za-z0-9/._+,=@~-]|%(0[1-9a-f]|[1-9a-f][0-9a-f]))")
function(record_pattern user destdir out)
    set(${out} "^(writing|installed)\t[A-Za-z0-9]+\t${user}\t[0-9a-f]{64}\t(-|[0-9]+:[0-9]+:[0-9]+\\.[0-9]+)\t${destdir}\t/${record_byte}*$" PARENT_SCOPE)
endfunction()
record_pattern("[0-9]+" "${record_byte}*" record_line)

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

# record_stat(PATH FORMAT OUT): OUT is what stat prints of PATH itself in
# FORMAT, or "" where it cannot.
function(record_stat path format out)
    execute_process(COMMAND stat -c "${format}" -- "${path}"
        OUTPUT_VARIABLE printed RESULT_VARIABLE failed ERROR_QUIET
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(failed)
        set(printed "")
    endif()
    set(${out} "${printed}" PARENT_SCOPE)
endfunction()

# record_user_name(USER OUT): the name of the user numbered USER.
function(record_user_name user out)
    execute_process(COMMAND id -nu ${user} OUTPUT_VARIABLE name
        ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(name STREQUAL "")
        set(name "user ${user}")
    endif()
    set(${out} "${name}" PARENT_SCOPE)
endfunction()

# record_untrusted(PATH OUT): OUT says why another user could change PATH,
# a directory or link that exists, or is "" where only root and the user
# running this can. Each path is looked at once in a run.
function(record_untrusted path out)
    get_property(looked GLOBAL PROPERTY "record_untrusted_${path}" SET)
    if(looked)
        get_property(why GLOBAL PROPERTY "record_untrusted_${path}")
        set(${out} "${why}" PARENT_SCOPE)
        return()
    endif()
    record_stat("${path}" "%u %a %F" info)
    set(why "")
    # The mode's digits: the special bits (the sticky bit is 1), then the
    # owner's, the group's and the others' (writing is 2).
    if(NOT info MATCHES "^([0-9]+) ([0-7]?)[0-7]([0-7])([0-7]) (.*)$")
        set(why "${path} cannot be looked at")
    elseif(NOT CMAKE_MATCH_1 EQUAL 0 AND NOT CMAKE_MATCH_1 EQUAL record_me)
        record_user_name(${CMAKE_MATCH_1} owner)
        set(why "${path} belongs to ${owner}")
    elseif(CMAKE_MATCH_5 STREQUAL directory
            AND "${CMAKE_MATCH_3}${CMAKE_MATCH_4}" MATCHES "[2367]"
            AND NOT "${CMAKE_MATCH_2}" MATCHES "[1357]")
        set(why "${path} can be written by other users")
    endif()
    set_property(GLOBAL PROPERTY "record_untrusted_${path}" "${why}")
    set(${out} "${why}" PARENT_SCOPE)
endfunction()

# record_resolve(PATH OUT): PATH from the root, as the kernel resolves it,
# or a fatal error where a directory or link on the way is untrusted. A
# relative PATH is taken from the working directory, where the command was
# typed. Names that do not exist yet are kept as they stand, as the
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
            continue()
        elseif(name STREQUAL "" OR name STREQUAL ".")
            continue()
        endif()
        set(here "${resolved}/${name}")
        if(EXISTS "${here}" OR IS_SYMLINK "${here}")
            record_untrusted("${here}" why)
            if(NOT why STREQUAL "")
                message(FATAL_ERROR "Cannot install: ${why}, who could "
                    "redirect what the install writes there. Run the "
                    "install as that user, or choose another prefix or "
                    "DESTDIR. Nothing was installed there.")
            endif()
        endif()
        if(IS_SYMLINK "${here}")
            math(EXPR links "${links} + 1")
            if(links GREATER 40)
                message(FATAL_ERROR "Too many symbolic links in ${here}")
            endif()
            file(READ_SYMLINK "${here}" target)
            if(target MATCHES "^/")
                set(resolved "")
            endif()
            set(path "${target}/${path}")
        else()
            set(resolved "${here}")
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

# record_files(OUT): sets record_me to the number of the user running
# this, and OUT to "" where the record and its lock can be written, or
# else to why not, with what to do instead. Where root makes them, they
# are given to the build tree's owner.
function(record_files out)
    execute_process(COMMAND id -u OUTPUT_VARIABLE me
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(record_me ${me} PARENT_SCOPE)
    execute_process(COMMAND sh -c [[: >>"$1" && : >>"$1.lock"]] sh
            "${install_record}"
        RESULT_VARIABLE unwritable ERROR_VARIABLE why)
    if(unwritable)
        record_stat("${install_record}" %U owner)
        if(owner STREQUAL root)
            string(APPEND why "It belongs to root: run this command with sudo.")
        elseif(NOT owner STREQUAL "")
            string(APPEND why "It belongs to ${owner}: run this command as ${owner}.")
        endif()
        set(${out} "${why}" PARENT_SCOPE)
        return()
    endif()
    if(me EQUAL 0)
        cmake_path(GET install_record PARENT_PATH tree)
        execute_process(COMMAND chown --reference=${tree} --
            "${install_record}" "${install_record}.lock")
    endif()
    set(${out} "" PARENT_SCOPE)
endfunction()

# record_begin(): at the start of an install. cpack's staging is not an
# install, and the variable that tells is set in cpack's own process by
# its project file.
function(record_begin)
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
    # The removal runs in the build tree, not where the command was typed.
    if(NOT "$ENV{DESTDIR}" MATCHES "^(/.*)?$")
        message(FATAL_ERROR "DESTDIR '$ENV{DESTDIR}' is relative, and its "
            "removal could not tell where it was typed: give it as an "
            "absolute path. Nothing was installed.")
    endif()
    record_files(why)
    if(NOT why STREQUAL "")
        message(FATAL_ERROR "Cannot install: every install from this build "
            "tree is recorded in ${install_record}, which cannot be "
            "written: ${why} Nothing was installed.")
    endif()
    # Resolving DESTDIR and the prefix checks the way to them, before the
    # install writes anything.
    record_destdir("$ENV{DESTDIR}" destdir)
    record_resolve("$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" unused)
    string(RANDOM LENGTH 16 install)
    set(record_me ${record_me} PARENT_SCOPE)
    set(recorded_destdir "${destdir}" PARENT_SCOPE)
    set(recorded_install ${install} PARENT_SCOPE)
    set(recording_installs ON PARENT_SCOPE)
endfunction()

# record_append(KIND FILE IDENTITY): adds a line of KIND for the recorded
# path, with the SHA-256 of FILE.
function(record_append kind file identity)
    file(SHA256 "${file}" hash)
    file(LOCK "${install_record}.lock" GUARD FUNCTION TIMEOUT 60)
    file(APPEND "${install_record}" "${kind}\t${recorded_install}\t"
        "${record_me}\t${hash}\t${identity}\t${recorded_destdir}\t"
        "${recorded_path}\n")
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
    record_append(writing "${source}" -)
endfunction()

# record_identity(PATH OUT): the identity of the regular file at PATH, or
# "" where there is none.
function(record_identity path out)
    record_stat("${path}" "%F %d:%i:%.9Z" info)
    if(info MATCHES "^regular (empty )?file ([0-9:.]+)$")
        set(${out} ${CMAKE_MATCH_2} PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# After the rule: records what it wrote where record_writing said.
function(record_installed)
    if(NOT recording_installs)
        return()
    endif()
    record_decode("${recorded_path}" path)
    record_identity("${path}" identity)
    if(identity STREQUAL "")
        message(FATAL_ERROR "The install wrote no file at ${path}, which "
            "the record expects.")
    endif()
    record_append(installed "${path}" ${identity})
endfunction()

# record_parse(LINE PREFIX): sets PREFIX_kind, _user, _hash, _identity,
# _destdir (encoded) and _path (decoded) from a line that matches
# record_line, which holds no ";" to split a list at.
function(record_parse line prefix)
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 0 kind)
    list(GET fields 2 user)
    list(GET fields 3 hash)
    list(GET fields 4 identity)
    list(GET fields 5 destdir)
    list(GET fields 6 path)
    record_decode("${path}" path)
    foreach(field IN ITEMS kind user hash identity destdir path)
        set(${prefix}_${field} "${${field}}" PARENT_SCOPE)
    endforeach()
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
