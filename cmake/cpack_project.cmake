# Read by cpack before it installs what it packs, for each generator.
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)

release_time(time ${CPACK_NONCE_CHANGELOG_TIME})
set(ENV{SOURCE_DATE_EPOCH} ${time})
install_as_packed()
find_program(dpkg_shlibdeps dpkg-shlibdeps NO_CMAKE_SYSTEM_PATH)
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT dpkg_shlibdeps)
    message(FATAL_ERROR "The Debian package needs dpkg-dev: "
        "sudo apt-get install -y dpkg-dev")
endif()
