# Run by cpack on the Debian package it has made, before it gives it its
# name. CPack finds the staged files with a pattern, which a build tree
# whose path holds [ or ] keeps from matching them, so the package is
# checked against the install's own list.
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)

if(CPACK_GENERATOR STREQUAL "DEB")
    execute_process(
        COMMAND dpkg-deb --fsys-tarfile ${CPACK_PACKAGE_FILES}
        COMMAND tar --list --verbose
        OUTPUT_VARIABLE listing
        COMMAND_ERROR_IS_FATAL ANY)
    file(READ ${CPACK_NONCE_BUILD_DIR}/install_manifest.txt installed)
    string(REGEX REPLACE "(^|\n)/" "\\1./" installed "${installed}")
    check_packed(${CPACK_PACKAGE_FILES} "${listing}" "${installed}"
        .${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_NONCE_TOOL})
endif()
