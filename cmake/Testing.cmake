# How the project's GoogleTest programs are declared.

# The run log of every program a test starts goes to the build tree, never to
# the state folder of the user who runs the tests. (Under Wine the prefix's
# own %LOCALAPPDATA%, in the build tree too, takes it.)
set(THP_TEST_STATE_HOME "${CMAKE_BINARY_DIR}/test-state")
set(THP_TEST_PROPERTIES ENVIRONMENT_MODIFICATION "XDG_STATE_HOME=set:${THP_TEST_STATE_HOME}")

# Adds a GoogleTest executable built from SOURCES and linked to LIBS.
function(thp_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "THP_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                                  ${THP_TEST_PROPERTIES})
endfunction()
