# Each install from this build tree adds every file it writes, as soon as
# it has written it, to a record of the tree's own, and the uninstall
# target removes them again. Unlike install_manifest.txt, which every
# install overwrites at its end, the record keeps what each install into
# any prefix or DESTDIR wrote, even one that failed half-way, and leaves
# out cpack's staging installs. cmake/record.cmake says how it is kept.

set(install_record ${PROJECT_BINARY_DIR}/install_record.txt)
install(CODE "set(install_record [==[${install_record}]==])
include([==[${CMAKE_CURRENT_LIST_DIR}/record.cmake]==])
begin_recorded_install()")

# install_recorded(ARGUMENT...): install(ARGUMENT...), with the files that
# it writes added to the record.
function(install_recorded)
    install(${ARGN})
    install(CODE "record_installed_files()")
endfunction()

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -D install_record=${install_record}
        -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
    VERBATIM)
