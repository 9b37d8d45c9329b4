# Where the platform's time_t is narrower than 64 bits, as on 32-bit glibc
# systems by default, time() fails from 2038 on and every run would print
# the same line. glibc 2.34 and later widen it with _TIME_BITS=64, which
# asks for _FILE_OFFSET_BITS=64 beside it. 64-bit systems need neither.

include(CheckCXXSourceCompiles)

set(wide_time_t "#include <time.h>\nstatic_assert(sizeof(time_t) >= 8, \"\");\nint main() {}")
check_cxx_source_compiles("${wide_time_t}" NONCE_TIME_T_64_BITS)
if(NOT NONCE_TIME_T_64_BITS)
    set(CMAKE_REQUIRED_DEFINITIONS -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64)
    check_cxx_source_compiles("${wide_time_t}" NONCE_TIME_T_64_BITS_BY_REQUEST)
    unset(CMAKE_REQUIRED_DEFINITIONS)
    if(NONCE_TIME_T_64_BITS_BY_REQUEST)
        target_compile_definitions(nonce_headers INTERFACE
            _TIME_BITS=64 _FILE_OFFSET_BITS=64)
    else()
        message(WARNING "time_t is narrower than 64 bits here, so from "
            "2038 on every run of nonce will print the same line")
    endif()
endif()
