# The toolchain of the static presets: g++ against musl, through musl-g++
# beside this file, linked into a static position-independent executable
# that loads nothing. There is no C++ library built for musl, so the
# sources include only the C library's headers, and their C++ is the
# language's alone.

set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/musl-g++)
# Set before the check, which CMake would otherwise follow with a second
# error, that no compiler was set.
find_program(NONCE_MUSL_GCC musl-gcc)
if(NOT NONCE_MUSL_GCC)
    message(FATAL_ERROR "The static build needs musl: "
        "sudo apt-get install -y musl-tools\n"
        "CMake stops here, before it looks for Ninja, and so says below that it found none.")
endif()
set(NONCE_TOOLCHAIN_FILES ${CMAKE_CXX_COMPILER} ${CMAKE_CURRENT_LIST_DIR}/static-pie.specs)
# Such a tool ships as the tarball, not as a Debian package, and its tests
# stop its clock in a way of their own.
set(NONCE_LINKED_STATICALLY ON)
