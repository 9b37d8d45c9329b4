# Each install from this build tree records the files it writes, and the
# uninstall target removes them again, as the top of record.cmake says.
# Unlike install_manifest.txt, which every install overwrites at its end,
# the record keeps every install into any prefix or DESTDIR.

set(install_record ${PROJECT_BINARY_DIR}/install_record.txt)
install(CODE "set(install_record [==[${install_record}]==])
include([==[${CMAKE_CURRENT_LIST_DIR}/record.cmake]==])
record_begin()")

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
