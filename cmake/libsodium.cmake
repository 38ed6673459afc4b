# libsodium (Ed25519 signatures and SHA-2 for the update client), as the target `sodium`.
#   Native: Debian's libsodium-dev, its static library.
#   MinGW: Debian's source package of the same release (scripts/fetch_sources unpacks it into
#     .deps/, patched and with the configure script autoreconf makes), built by its own configure
#     for the MinGW host at build time: the build upstream supports, which picks the same
#     implementations the native library has; only the minimal set of primitives, static.
set(DRAVOK_SODIUM_SOURCE "${DRAVOK_DEPS_ROOT}/libsodium-1.0.18" CACHE PATH
    "libsodium's source tree, for the MinGW build")

add_library(sodium STATIC IMPORTED GLOBAL)
if(WIN32)
  if(NOT EXISTS "${DRAVOK_SODIUM_SOURCE}/configure")
    message(FATAL_ERROR "libsodium's sources are missing from ${DRAVOK_SODIUM_SOURCE}: run scripts/setup")
  endif()
  include(ExternalProject)
  set(_prefix "${CMAKE_BINARY_DIR}/libsodium")
  # configure runs make itself; it gets the cores the machine has, as the build does.
  cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_LOGICAL_CORES)
  set(_cc "${CMAKE_C_COMPILER}")
  if(DRAVOK_CCACHE)
    set(_cc "${DRAVOK_CCACHE} ${CMAKE_C_COMPILER}")
  endif()
  ExternalProject_Add(libsodium_mingw
    SOURCE_DIR "${DRAVOK_SODIUM_SOURCE}"
    BINARY_DIR "${_prefix}/build"
    INSTALL_DIR "${_prefix}"
    CONFIGURE_COMMAND <SOURCE_DIR>/configure --host=${TOOLCHAIN_PREFIX} "CC=${_cc}"
                      "CFLAGS=-O2 -ffunction-sections -fdata-sections" --disable-shared
                      --enable-static --enable-minimal --disable-dependency-tracking
                      --prefix=<INSTALL_DIR>
    BUILD_COMMAND make -j${_cores}
    INSTALL_COMMAND make install
    BUILD_BYPRODUCTS "${_prefix}/lib/libsodium.a"
    LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
  # An imported target's include folder must exist when CMake runs, before the build fills it.
  file(MAKE_DIRECTORY "${_prefix}/include")
  set_target_properties(sodium PROPERTIES
    IMPORTED_LOCATION "${_prefix}/lib/libsodium.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_prefix}/include"
    INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC
    # randombytes reads the system's generator through advapi32 (RtlGenRandom).
    INTERFACE_LINK_LIBRARIES advapi32)
  add_dependencies(sodium libsodium_mingw)
else()
  find_path(DRAVOK_SODIUM_INCLUDE sodium.h)
  find_library(DRAVOK_SODIUM_LIBRARY NAMES libsodium.a sodium)
  if(NOT DRAVOK_SODIUM_INCLUDE OR NOT DRAVOK_SODIUM_LIBRARY)
    message(FATAL_ERROR "libsodium is missing: run scripts/setup")
  endif()
  set_target_properties(sodium PROPERTIES
    IMPORTED_LOCATION "${DRAVOK_SODIUM_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${DRAVOK_SODIUM_INCLUDE}")
endif()
