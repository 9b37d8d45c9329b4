# The toolchain of the static preset: g++ against musl, as Debian's
# musl-tools has it for x86-64, linked into a static position-independent
# executable that loads nothing. There is no C++ library built for musl,
# so the sources include only the C library's headers, and their C++ is
# the language's alone.

set(musl_libdir /usr/lib/x86_64-linux-musl)
if(NOT EXISTS ${musl_libdir}/musl-gcc.specs OR NOT EXISTS ${musl_libdir}/rcrt1.o)
    message(FATAL_ERROR "The static build needs musl for x86-64: "
        "sudo apt-get install -y musl-tools")
endif()

# musl's specs make a static PIE that still asks for musl's dynamic
# loader, which a machine without musl lacks. These give it musl's start
# file for a static PIE and a link line with no loader.
set(static_pie_specs ${CMAKE_BINARY_DIR}/static-pie.specs)
file(WRITE ${static_pie_specs} "*startfile:
${musl_libdir}/rcrt1.o ${musl_libdir}/crti.o crtbeginS.o%s

*link:
-nostdlib -static -pie --no-dynamic-linker -z text
")

set(CMAKE_CXX_COMPILER g++ -specs=${musl_libdir}/musl-gcc.specs -specs=${static_pie_specs} -nostdinc++ -fno-rtti)
# Programs linked so take no preloaded library, which the tests must know.
set(NONCE_LINKED_STATICALLY ON)
