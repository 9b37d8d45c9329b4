# The flags of the tool's build, held by nonce_flags for every executable
# that links it. Every build has what keeps the tool to the C library.
# Every configuration but Debug has the hardening, which NONCE_HARDENING=OFF
# leaves out; nonce_hardening holds it for the tests' programs too, so
# that blhc finds no line of a packager's build log without it.

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)
include(CheckCXXSourceCompiles)

# A compiler may take a flag and only warn that it does nothing with it, as
# clang++ does with stack clash protection on ARM, so a warning fails a
# check. Without --fatal-warnings the linker, too, only warns about an
# option it does not know. It goes with the flag, to the link alone:
# clang++ warns about it when compiling.
set(CMAKE_REQUIRED_FLAGS -Werror)
set(fatal_warnings LINKER:--fatal-warnings)

add_library(nonce_hardening INTERFACE)
add_library(nonce_flags INTERFACE)
target_link_libraries(nonce_flags INTERFACE nonce_hardening)
# The static build's link line is in its toolchain's files, which CMake
# does not track as it tracks its own.
set_property(TARGET nonce_flags PROPERTY
    INTERFACE_LINK_DEPENDS "${NONCE_TOOLCHAIN_FILES}")

# add_honoured(TARGET compile|link CONDITION FLAG...): adds to TARGET,
# where the generator expression CONDITION holds, each FLAG that the
# compiler or the linker honours for the target.
function(add_honoured target kind condition)
    foreach(flag IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER "NONCE_HONOURS${flag}" honoured)
        if(kind STREQUAL link)
            check_linker_flag(CXX "${fatal_warnings};${flag}" ${honoured})
        else()
            check_cxx_compiler_flag(${flag} ${honoured})
        endif()
        if(${honoured})
            cmake_language(CALL target_${kind}_options ${target} INTERFACE
                $<${condition}:${flag}>)
        endif()
    endforeach()
endfunction()

# The tool calls only the C library. Without exceptions it names no
# unwinder, which on ARM every function would link in, nearly doubling
# the tool. armel's soft-float arithmetic comes from libgcc's archive, not
# libgcc_s, and --as-needed drops the libraries that clang++ would load
# for nothing, slowing every start-up.
add_honoured(nonce_flags compile 1 -fno-exceptions)
add_honoured(nonce_flags link 1 LINKER:--as-needed -static-libgcc)

# Fortify works only where the build type's and the packager's flags
# optimise, which Debian's noopt does not, so it goes only there. Its
# level is a compile option, not a definition, so that it comes after,
# and replaces, any level in a packager's flags. A format string that is
# not a literal and has no arguments fails the build, as in every Debian
# package's. Of the rest, each target takes what it has: -fcf-protection
# is x86's, return address signing and branch targets arm64's, and stack
# clash probes are missing from some, 32-bit ARM among them.
if(NONCE_HARDENING)
    check_pie_supported()
    set_target_properties(nonce_hardening PROPERTIES
        INTERFACE_POSITION_INDEPENDENT_CODE ON)
    set(optimised $<NOT:$<CONFIG:Debug>>)
    set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
    unset(NONCE_FORTIFIES CACHE)
    check_cxx_source_compiles("#ifndef __OPTIMIZE__\n#error\n#endif\nint main() {}"
        NONCE_FORTIFIES)
    if(NONCE_FORTIFIES)
        target_compile_options(nonce_hardening INTERFACE
            $<${optimised}:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>)
    endif()
    target_compile_options(nonce_hardening INTERFACE
        $<${optimised}:-D_GLIBCXX_ASSERTIONS -Wformat -Werror=format-security>)
    add_honoured(nonce_hardening compile ${optimised} -fstack-protector-strong
        -fstack-clash-protection -fcf-protection=full
        -mbranch-protection=standard)
    add_honoured(nonce_hardening link ${optimised} LINKER:-z,relro LINKER:-z,now
        LINKER:-z,noexecstack)
endif()
unset(CMAKE_REQUIRED_FLAGS)
