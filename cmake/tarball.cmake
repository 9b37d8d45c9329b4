# Packs the install of the build tree BUILD_DIR into NAME.tar.gz in the
# working directory, under the top directory NAME, with TOOL, the tool's
# path under it, stripped by STRIP, at the time that release_time gives.
#
# usage: cmake -D BUILD_DIR=DIRECTORY -D NAME=NAME -D CHANGELOG_TIME=SECONDS
#            -D TOOL=PATH -D STRIP=PROGRAM -P tarball.cmake
#
# The archive names no builder: every entry is root's, and the modes are
# those of prepare_staged, the top directory's too, so that root who
# unpacks it gets nothing that another user can change. With the entries
# sorted by name, one time for all, and no name or time in the gzip
# header, two builds of one source make the same file to the bit. GNU tar
# and gzip are on every Debian system.

include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)

set(tarball ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.tar.gz)
file(REMOVE ${tarball}.new)
release_time(time "${CHANGELOG_TIME}")

set(staging ${CMAKE_CURRENT_BINARY_DIR}/tarball-staging)
file(REMOVE_RECURSE ${staging})
if(EXISTS ${staging})
    message(FATAL_ERROR "${staging}, left by an earlier build, cannot be "
        "removed; whoever owns what is in it can remove it")
endif()
install_as_packed()
execute_process(
    COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${staging}/${NAME}
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
prepare_staged(${staging}/${NAME} ${staging}/${NAME}/${TOOL} "${STRIP}")

execute_process(
    COMMAND tar --create --format=gnu --sort=name --owner=0 --group=0
        --numeric-owner --mtime=@${time} --file=- --directory=${staging} ${NAME}
    COMMAND gzip -9n
    OUTPUT_FILE ${tarball}.new
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(
    COMMAND tar --list --verbose --file=${tarball}.new
    OUTPUT_VARIABLE listing
    COMMAND_ERROR_IS_FATAL ANY)
file(READ ${BUILD_DIR}/install_manifest.txt installed)
string(REPLACE "${staging}/" "" installed "${installed}")
check_packed(${tarball}.new "${listing}" "${installed}" ${NAME}/${TOOL})
file(RENAME ${tarball}.new ${tarball})
file(REMOVE_RECURSE ${staging})
