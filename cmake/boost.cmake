# Boost is header-only for us (Asio, Beast, JSON). The cross compiler must not see the whole
# system include folder, so it reaches Boost through a staging folder holding one symlink.
set(DRAVOK_BOOST_ROOT "/usr/include/boost" CACHE PATH "Folder holding the Boost headers")
set(_staging "${CMAKE_BINARY_DIR}/staging/include")
file(MAKE_DIRECTORY "${_staging}")
if(NOT EXISTS "${_staging}/boost")
  file(CREATE_LINK "${DRAVOK_BOOST_ROOT}" "${_staging}/boost" SYMBOLIC)
endif()

add_library(boost_headers INTERFACE)
target_include_directories(boost_headers SYSTEM INTERFACE "${_staging}")
# No Asio pipes (nothing here uses them): on Windows their names take a random nonce from
# bcrypt.dll, whose import Wine answers by loading GnuTLS into every process at its start.
target_compile_definitions(boost_headers INTERFACE
  BOOST_ASIO_SEPARATE_COMPILATION BOOST_BEAST_SEPARATE_COMPILATION BOOST_JSON_NO_LIB
  BOOST_ASIO_NO_DEPRECATED BOOST_ASIO_DISABLE_PIPE)
find_package(Threads REQUIRED)
target_link_libraries(boost_headers INTERFACE Threads::Threads)
if(WIN32)
  target_link_libraries(boost_headers INTERFACE ws2_32 mswsock)
endif()
