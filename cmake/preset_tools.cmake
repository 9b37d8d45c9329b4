# The compilers and checkers that a preset names, each by the package
# that has it, checked before project(). project() would stop at the
# first compiler it cannot find and keep the rest of what it found in the
# cache. So one message names all of them, and the same command then
# works in the same tree. A test preset's GoogleTest and bats are named
# with them; the test tools are otherwise checked with the tests.

set(missing_packages "")
if(CMAKE_CXX_COMPILER STREQUAL "clang++")
    find_program(NONCE_CLANG clang++)
    set(clang_tools ${NONCE_CLANG})
    if(clang_tools AND CMAKE_CXX_CLANG_TIDY)
        find_program(NONCE_CLANG_TIDY ${CMAKE_CXX_CLANG_TIDY})
        set(clang_tools ${NONCE_CLANG_TIDY})
    endif()
    # Where clang keeps its sanitizers' runtimes differs by release, so
    # this asks it, once a tree, to link a program with them.
    if(clang_tools AND (CMAKE_CXX_FLAGS MATCHES "-fsanitize" OR NONCE_FUZZ)
            AND NOT NONCE_CLANG_SANITIZES)
        set(program ${CMAKE_BINARY_DIR}/CMakeFiles/sanitized)
        file(WRITE ${program}.cpp "int main() {}\n")
        execute_process(COMMAND ${NONCE_CLANG} -fsanitize=address,undefined ${program}.cpp
                -o ${program}
            RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
        file(REMOVE ${program} ${program}.cpp)
        if(failed)
            set(clang_tools "")
        else()
            set(NONCE_CLANG_SANITIZES ON CACHE INTERNAL "clang++ links the sanitizers' runtimes")
        endif()
    endif()
    if(NOT clang_tools)
        list(APPEND missing_packages clang clang-tidy libclang-rt-dev)
    endif()
endif()
if(CMAKE_TOOLCHAIN_FILE MATCHES "musl\\.cmake$")
    find_program(NONCE_MUSL_GCC musl-gcc)
    if(NOT NONCE_MUSL_GCC)
        list(APPEND missing_packages musl-tools)
    endif()
endif()
if(missing_packages AND NONCE_REQUIRE_TEST_TOOLS)
    find_path(NONCE_GTEST_HEADERS gtest/gtest.h)
    if(NOT NONCE_GTEST_HEADERS AND (NOT DEFINED NONCE_UNIT_TESTS OR NONCE_UNIT_TESTS))
        list(APPEND missing_packages libgtest-dev)
    endif()
    find_program(BATS bats)
    if(NOT BATS)
        list(APPEND missing_packages bats)
    endif()
endif()
if(missing_packages)
    list(JOIN missing_packages " " missing_packages)
    message(FATAL_ERROR "This build needs packages that are not installed, "
        "which this installs:\n  sudo apt-get install -y --no-install-recommends ${missing_packages}")
endif()
