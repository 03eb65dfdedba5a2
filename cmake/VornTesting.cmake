# vorn_test_area(<name> DIRECTORY <dir> LIBRARIES <libs...>)
# One GoogleTest executable per area of the tree, built from every source
# file of <dir>; its cases are registered with CTest when the tests run.
find_package(GTest REQUIRED)
include(GoogleTest)

function(vorn_test_area name)
  cmake_parse_arguments(ARG "" "DIRECTORY" "LIBRARIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIRECTORY}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} vorn_test_support GTest::gmock GTest::gtest_main)
  # Cases are named by their parameter's name, never by a dump of its bytes;
  # each carries its area's name as label (ctest -L <area>).
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    PROPERTIES LABELS ${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
