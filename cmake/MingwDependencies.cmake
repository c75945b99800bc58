# The dependencies of the Windows build cross-compiled with mingw-w64: libxml2
# built as a static library from Debian's source package into this build tree
# (once, by scripts/build-libxml2-mingw.sh), GoogleTest built from the sources
# Debian installs in /usr/src/googletest, and nlohmann/json, header-only, from
# Debian's headers.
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

# The json headers are copied into the build tree: pointing the cross
# compiler at /usr/include would let the build machine's C headers in.
find_path(THP_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY "${THP_NLOHMANN_JSON_DIR}/nlohmann" DESTINATION "${CMAKE_BINARY_DIR}/nlohmann_json")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/nlohmann_json")

if(THP_BUILD_TESTS)
  add_subdirectory(cmake/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()
