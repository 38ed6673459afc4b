# minizip (zlib's contrib, as Debian's source package "minizip" ships it, patches applied by
# scripts/fetch_sources), which writes the support bundle's zip, as the target `dravok_minizip`:
# the writer and its I/O layer only, built the same in both builds; the zip goes to memory
# through our own I/O functions, so nothing of it touches a file.
set(DRAVOK_MINIZIP_SOURCE "${DRAVOK_DEPS_ROOT}/minizip" CACHE PATH "minizip's source tree")
if(NOT EXISTS "${DRAVOK_MINIZIP_SOURCE}/zip.c")
  message(FATAL_ERROR "minizip's sources are missing from ${DRAVOK_MINIZIP_SOURCE}: run scripts/setup")
endif()
add_library(dravok_minizip STATIC "${DRAVOK_MINIZIP_SOURCE}/zip.c" "${DRAVOK_MINIZIP_SOURCE}/ioapi.c")
target_include_directories(dravok_minizip SYSTEM PUBLIC "${DRAVOK_MINIZIP_SOURCE}")
# No encryption: a support bundle is not a locked archive.
target_compile_definitions(dravok_minizip PUBLIC NOCRYPT NOUNCRYPT)
if(WIN32)
  # MinGW's C library has no fopen64 & co.; the file functions it would use are never called.
  target_compile_definitions(dravok_minizip PRIVATE USE_FILE32API)
endif()
target_link_libraries(dravok_minizip PUBLIC ZLIB::ZLIB)
set_target_properties(dravok_minizip PROPERTIES POSITION_INDEPENDENT_CODE ON)
