# The hardening flags a Debian package is built with (dpkg-buildflags with hardening=+all) on
# POSIX hosts: fortified C library calls in optimised builds, a stack protector, a
# position-independent executable, and relocations read-only and bound at start
# (relro, now). The Windows build links statically with MinGW-w64 and takes none of them.
if(WIN32)
  return()
endif()

add_compile_options(-fstack-protector-strong)
# _FORTIFY_SOURCE needs the optimiser; a compiler that defines it already is overruled, not
# warned about.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>"
                    "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
add_link_options(LINKER:-z,relro LINKER:-z,now)
