# How the project's GoogleTest programs are declared.

# Adds a GoogleTest executable built from SOURCES and linked to LIBS.
function(thp_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "THP_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
