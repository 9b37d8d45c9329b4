# Packs the install of the build tree that is the working directory into
# NAME.tar.gz there, under the top directory NAME, at CHANGELOG_TIME or
# SOURCE_DATE_EPOCH.
#
# usage: cmake -D NAME=NAME -D CHANGELOG_TIME=SECONDS -P tarball.cmake
#
# The archive names no builder: every entry is root's, every directory,
# the top one too, and the tool are 755 and the other files 644, whatever
# the builder's uid and umask, so that root who unpacks it gets nothing
# that another user can change. With the entries sorted by name, one time
# for all, and no name or time in the gzip header, two builds of one source
# make the same file to the bit. GNU tar and gzip are on every Debian
# system.

set(time "$ENV{SOURCE_DATE_EPOCH}")
if(time STREQUAL "")
    set(time "${CHANGELOG_TIME}")
endif()
if(NOT time MATCHES "^[0-9]+$")
    message(FATAL_ERROR "The tarball's time is not a count of seconds: ${time}")
endif()

set(staging tarball-staging)
file(REMOVE_RECURSE ${staging})
execute_process(
    COMMAND ${CMAKE_COMMAND} --install . --prefix ${staging}/${NAME} --strip
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(
    COMMAND tar --create --format=gnu --sort=name --owner=0 --group=0
        --numeric-owner --mtime=@${time} --mode=a=rX,u+w
        --file=- --directory=${staging} ${NAME}
    COMMAND gzip -9n
    OUTPUT_FILE ${NAME}.tar.gz.new
    COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${NAME}.tar.gz.new ${NAME}.tar.gz)
file(REMOVE_RECURSE ${staging})
