# Run by cpack on the install it has staged, before it packs it.
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)

# The directory above the staged files too, since the ACLs that it would
# pass down would set the modes of the files that make up the package.
prepare_staged(${CPACK_TOPLEVEL_DIRECTORY}
    ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_NONCE_TOOL}
    "${CPACK_NONCE_STRIP}")
