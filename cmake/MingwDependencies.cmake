# The dependencies of the Windows build cross-compiled with mingw-w64: libxml2
# built as a static library from Debian's source package into this build tree
# (once, by scripts/build-libxml2-mingw.sh), and GoogleTest built from the
# sources Debian installs in /usr/src/googletest.
set(THP_MINGW_LIBXML2 "${CMAKE_BINARY_DIR}/libxml2/install")
if(NOT EXISTS "${THP_MINGW_LIBXML2}/lib/libxml2.a")
  message(STATUS "Building libxml2 for Windows into ${THP_MINGW_LIBXML2}")
  execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/build-libxml2-mingw.sh" "${CMAKE_BINARY_DIR}"
                  RESULT_VARIABLE libxml2_result)
  if(NOT libxml2_result EQUAL 0)
    message(FATAL_ERROR "libxml2 for Windows could not be built (scripts/build-libxml2-mingw.sh)")
  endif()
endif()
set(LIBXML2_INCLUDE_DIR "${THP_MINGW_LIBXML2}/include/libxml2" CACHE PATH "" FORCE)
set(LIBXML2_LIBRARY "${THP_MINGW_LIBXML2}/lib/libxml2.a" CACHE FILEPATH "" FORCE)
find_package(LibXml2 REQUIRED)
set_property(TARGET LibXml2::LibXml2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBXML_STATIC)
set_property(TARGET LibXml2::LibXml2 APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32)

if(THP_BUILD_TESTS)
  add_subdirectory(cmake/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()
