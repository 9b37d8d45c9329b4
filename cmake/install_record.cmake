# Each install from this build tree adds the files it wrote to a record of
# the tree's own, and the uninstall target removes them again. Unlike
# install_manifest.txt, which every install overwrites, the record cannot
# be redirected by a later install into another prefix, nor by cpack's
# staging installs, which it leaves out. Each line is the DESTDIR of the
# install, a tab, and the path under it, so that a removal takes away only
# what was installed under the DESTDIR in its own environment.

set(install_record ${PROJECT_BINARY_DIR}/install_record.txt)
install(CODE "set(install_record [[${install_record}]])
set(cpack_staging [[${PROJECT_BINARY_DIR}/_CPack_Packages/]])")
install(CODE [[
string(FIND "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/" "${cpack_staging}" at)
if(NOT at EQUAL 0)
    set(recorded)
    if(EXISTS "${install_record}")
        file(STRINGS "${install_record}" recorded)
    endif()
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        list(APPEND recorded "$ENV{DESTDIR}\t${file}")
    endforeach()
    list(REMOVE_DUPLICATES recorded)
    list(JOIN recorded "\n" recorded)
    file(WRITE "${install_record}" "${recorded}\n")
endif()
]])

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -D install_record=${install_record}
        -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
    VERBATIM)
