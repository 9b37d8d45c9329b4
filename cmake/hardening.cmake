# Hardening of the nonce target, in every configuration but Debug: glibc
# drops fortify at -O0 anyway. NONCE_HARDENING=OFF leaves it all out.

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

# Without --fatal-warnings the linker only warns about an option it does
# not know, and a check would pass a flag that does nothing. It goes with
# the flag, to the link alone: clang++ warns about it when compiling.
set(fatal_warnings LINKER:--fatal-warnings)

# The tool calls only the C library. Not every C++ driver drops unused
# libraries by itself (clang++ here does not), and loading libstdc++, libm
# and libgcc_s for nothing would slow every start-up.
check_linker_flag(CXX "${fatal_warnings};LINKER:--as-needed"
    NONCE_LINKER_AS_NEEDED)
if(NONCE_LINKER_AS_NEEDED)
    target_link_options(nonce PRIVATE LINKER:--as-needed)
endif()

# The fortify level is a compile option, not a definition, so that it
# comes after, and replaces, any level in a packager's flags.
if(NONCE_HARDENING)
    check_pie_supported()
    set_target_properties(nonce PROPERTIES POSITION_INDEPENDENT_CODE ON)
    set(optimised $<NOT:$<CONFIG:Debug>>)
    target_compile_options(nonce PRIVATE
        $<${optimised}:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3 -D_GLIBCXX_ASSERTIONS>)
    foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection
            -fcf-protection=full)
        string(MAKE_C_IDENTIFIER "NONCE${flag}" accepted)
        check_cxx_compiler_flag(${flag} ${accepted})
        if(${accepted})
            target_compile_options(nonce PRIVATE $<${optimised}:${flag}>)
        endif()
    endforeach()
    foreach(flag IN ITEMS LINKER:-z,relro,-z,now LINKER:-z,noexecstack)
        string(MAKE_C_IDENTIFIER "NONCE_${flag}" accepted)
        check_linker_flag(CXX "${fatal_warnings};${flag}" ${accepted})
        if(${accepted})
            target_link_options(nonce PRIVATE $<${optimised}:${flag}>)
        endif()
    endforeach()
endif()
