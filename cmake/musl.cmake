# The toolchain of the static presets: g++ against musl, through musl-g++
# beside this file, linked into a static position-independent executable
# that loads nothing. There is no C++ library built for musl, so the
# sources include only the C library's headers, and their C++ is the
# language's alone. preset_tools.cmake has checked for musl-gcc.

set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/musl-g++)
set(NONCE_TOOLCHAIN_FILES ${CMAKE_CXX_COMPILER} ${CMAKE_CURRENT_LIST_DIR}/static-pie.specs)
# Such a tool ships as the tarball, not as a Debian package, and its tests
# stop its clock in a way of their own.
set(NONCE_LINKED_STATICALLY ON)
