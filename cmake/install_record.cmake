# Each install from this build tree records every file it writes, before
# it writes it, in a record of the tree's own, and the uninstall target
# removes them again. Unlike install_manifest.txt, which every install
# overwrites at its end, the record keeps what each install into any
# prefix or DESTDIR wrote, even one that stopped half-way, and leaves out
# cpack's staging installs. cmake/record.cmake says how it is kept.

set(install_record ${PROJECT_BINARY_DIR}/install_record.txt)
install(CODE "set(install_record [==[${install_record}]==])
include([==[${CMAKE_CURRENT_LIST_DIR}/record.cmake]==])
begin_recorded_install()")

# install_recorded(TARGETS TARGET | FILES FILE DESTINATION DIR [RENAME NAME]):
# install() of the one target or file, recorded.
function(install_recorded)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGETS;FILES;DESTINATION;RENAME" "")
    if(arg_TARGETS)
        set(source $<TARGET_FILE:${arg_TARGETS}>)
        set(name $<TARGET_FILE_NAME:${arg_TARGETS}>)
        set(arg_DESTINATION ${CMAKE_INSTALL_BINDIR})
    else()
        cmake_path(ABSOLUTE_PATH arg_FILES OUTPUT_VARIABLE source)
        cmake_path(GET source FILENAME name)
        if(arg_RENAME)
            set(name ${arg_RENAME})
        endif()
    endif()
    install(CODE "record_writing([==[${source}]==] [==[${arg_DESTINATION}]==] [==[${name}]==])")
    install(${ARGN})
    install(CODE "record_installed()")
endfunction()

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -D install_record=${install_record}
        -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
    VERBATIM)
