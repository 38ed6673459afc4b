# The barcode and QR encoders, compiled from their upstream sources for both builds (Debian ships
# no MinGW build of either), and the picture decoder's headers; scripts/fetch_sources unpacks
# them into .deps/.
#   zint 2.11.1: only the linear symbologies a receipt uses (EAN and UPC, Code 39, Code 128,
#     Interleaved 2 of 5), entered below its dispatcher: the dispatcher would pull every other
#     symbology and the character-set tables, about half a megabyte of dravok.exe.
#   Nayuki's QR Code generator 1.8.0, its C version: no allocation, no exceptions.
set(DRAVOK_DEPS_ROOT "${CMAKE_SOURCE_DIR}/.deps" CACHE PATH "Folder of the unpacked encoder sources")
set(_zint "${DRAVOK_DEPS_ROOT}/zint-2.11.1-src/backend")
set(_qr "${DRAVOK_DEPS_ROOT}/QR-Code-generator-1.8.0/c")
# stb_image 2.30 decodes the pictures of receipt lines: the 2.27 of this Debian release writes out
# of bounds on crafted JPEG Huffman tables. The folder holds nothing but stb's own files, so the
# cross compiler may see it.
set(DRAVOK_STB_IMAGE_ROOT "${DRAVOK_DEPS_ROOT}/libstb-0.0~git20241109.5c20573")
if(NOT EXISTS "${_zint}/upcean.c" OR NOT EXISTS "${_qr}/qrcodegen.c" OR
   NOT EXISTS "${DRAVOK_STB_IMAGE_ROOT}/stb_image.h")
  message(FATAL_ERROR "The encoder sources are missing from ${DRAVOK_DEPS_ROOT}: run scripts/setup")
endif()

add_library(dravok_encoders STATIC
  ${_zint}/upcean.c ${_zint}/code128.c ${_zint}/code.c ${_zint}/2of5.c ${_zint}/common.c
  ${_zint}/gs1.c ${_qr}/qrcodegen.c)
target_include_directories(dravok_encoders SYSTEM PUBLIC ${_zint} ${_qr})
# Their code, their warnings: none of ours apply.
target_compile_options(dravok_encoders PRIVATE -w)
set_target_properties(dravok_encoders PROPERTIES C_STANDARD 99)
