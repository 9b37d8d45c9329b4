# The packages: the static build's tarball, for any x86-64 Linux, made by
# tarball.cmake, and in every other build the Debian package of the tool as
# Debian links it, made by cpack from the install rules. Both take the
# steps of release.cmake and carry the time of the changelog's newest
# entry (see changelog_date.cmake), unless SOURCE_DATE_EPOCH says
# otherwise, so that two builds of one source, from a checkout or from an
# export without git, make the same package. The Debian package needs
# dpkg-dev for its dependencies; the tarball needs nothing more than the
# build.
set(packed_tool ${CMAKE_INSTALL_BINDIR}/nonce${CMAKE_EXECUTABLE_SUFFIX})
if(NONCE_LINKED_STATICALLY)
    add_custom_target(tarball
        COMMAND ${CMAKE_COMMAND}
            -D BUILD_DIR=${PROJECT_BINARY_DIR}
            -D NAME=${PROJECT_NAME}-${PROJECT_VERSION}-x86_64-linux-musl
            -D CHANGELOG_TIME=${CHANGELOG_TIME}
            -D TOOL=${packed_tool}
            -D STRIP=${CMAKE_STRIP}
            -P ${CMAKE_CURRENT_LIST_DIR}/tarball.cmake
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
        VERBATIM)
    add_dependencies(tarball nonce compressed_docs)
    return()
endif()

# cpack reads the time and stops without dpkg-dev in cpack_project.cmake,
# and strips the tool, fixes the modes and checks what it packed in the
# steps before and after it packs.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack_staged.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack_packed.cmake)
set(CPACK_NONCE_CHANGELOG_TIME ${CHANGELOG_TIME})
set(CPACK_NONCE_TOOL ${packed_tool})
set(CPACK_NONCE_STRIP ${CMAKE_STRIP})
set(CPACK_NONCE_BUILD_DIR ${PROJECT_BINARY_DIR})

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
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
# cpack gives the members of the .deb's ar archive, which hold its files,
# the modes that the umask allows, so it runs under a fixed one.
add_custom_target(deb
    COMMAND sh -c "umask 022 && exec \"$@\"" sh ${CMAKE_CPACK_COMMAND} -G DEB
    VERBATIM)
add_dependencies(deb nonce compressed_docs)
