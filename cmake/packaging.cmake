# The Debian package, made by cpack from the install rules.

# Two builds of one commit make the same package: its files' times are
# those of the commit, unless SOURCE_DATE_EPOCH says otherwise. cpack reads
# this file as it starts, so the time is that of the commit it packages.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/package_time.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git log -1 --format=%ct
        WORKING_DIRECTORY "@PROJECT_SOURCE_DIR@"
        OUTPUT_VARIABLE commit_time
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(commit_time)
        set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
    endif()
endif()
]] @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "nonce developers <nonce@example.org>")
set(CPACK_PACKAGE_DESCRIPTION [[
nonce prints N pseudo-random bytes, from 1 to 4095, as one line of
lowercase hexadecimal digits, for markers, test data and other values
that need not be secret.

The bytes are not for secrets: they come from the C library's rand,
seeded with the current time in whole seconds, so anyone who knows when
nonce ran can compute them, two runs in the same second print the same
line, and the bytes are not evenly spread. Do not use them for keys,
passwords, tokens or salts.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
# cpack gives the package's directories, and the members of the .deb
# itself, the modes that the umask allows, so it runs under a fixed one.
add_custom_target(deb
    COMMAND sh -c "umask 022 && exec \"$@\"" sh ${CMAKE_CPACK_COMMAND} -G DEB
    VERBATIM)
add_dependencies(deb nonce compressed_docs)
