# The packages: the static build's tarball, for any x86-64 Linux, made by
# tarball.cmake, and in every other build the Debian package of the tool as
# Debian links it, made by cpack from the install rules. Both carry the
# time of the changelog's newest entry (see docs.cmake), unless
# SOURCE_DATE_EPOCH says otherwise, so that two builds of one source, from
# a checkout or from an export without git, make the same package. The
# Debian package needs dpkg-dev for its dependencies; the tarball needs
# nothing more than the build.
if(NONCE_LINKED_STATICALLY)
    add_custom_target(tarball
        COMMAND ${CMAKE_COMMAND}
            -D NAME=${PROJECT_NAME}-${PROJECT_VERSION}-x86_64-linux-musl
            -D CHANGELOG_TIME=${CHANGELOG_TIME}
            -P ${CMAKE_CURRENT_LIST_DIR}/tarball.cmake
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
        VERBATIM)
    add_dependencies(tarball nonce compressed_docs)
    return()
endif()

set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_project.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} @CHANGELOG_TIME@)
endif()
find_program(dpkg_shlibdeps dpkg-shlibdeps NO_CMAKE_SYSTEM_PATH)
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT dpkg_shlibdeps)
    message(FATAL_ERROR "The Debian package needs dpkg-dev: "
        "sudo apt-get install -y dpkg-dev")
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
# cpack gives the members of the .deb the modes that the umask allows, so
# it runs under a fixed one.
add_custom_target(deb
    COMMAND sh -c "umask 022 && exec \"$@\"" sh ${CMAKE_CPACK_COMMAND} -G DEB
    VERBATIM)
add_dependencies(deb nonce compressed_docs)
