# vorn_test_area(<name> [WINDOWS] [WINDOW_MANAGER] DIRECTORY <dir>
#                [ALONE <gtest filter>] LIBRARIES <libs...>)
# One GoogleTest executable per area of the tree, built from every source
# file of <dir>; its cases are registered with CTest when the tests run.
# WINDOWS: every case runs on a virtual display of its own where Xvfb exists,
# so that cases running side by side never cover each other's windows.
# ALONE: the cases that time the program against a clock of their own run
# with no other case beside them, which would take the processor from their
# sound server and display on a machine of few cores.
find_package(GTest REQUIRED)
include(GoogleTest)
find_program(XVFB_PROGRAM Xvfb)

function(vorn_test_area name)
  cmake_parse_arguments(ARG "WINDOWS;WINDOW_MANAGER" "DIRECTORY;ALONE" "LIBRARIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIRECTORY}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} vorn_test_support GTest::gmock GTest::gtest_main)
  if(ARG_WINDOWS AND XVFB_PROGRAM)
    # WINDOW_MANAGER: the display also runs openbox (full screen needs one).
    if(ARG_WINDOW_MANAGER)
      set(display_wrapper own-display-wm)
    else()
      set(display_wrapper own-display)
    endif()
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/toolkit/${display_wrapper})
  endif()
  # Cases are named by their parameter's name, never by a dump of its bytes;
  # each carries its area's name as label (ctest -L <area>).
  if(ARG_ALONE)
    vorn_discover_cases(${name} "-${ARG_ALONE}")
    vorn_discover_cases(${name} "${ARG_ALONE}" RUN_SERIAL TRUE)
  else()
    vorn_discover_cases(${name} "*")
  endif()
endfunction()

# Registers the cases of <name> that <filter> selects, with its area's name
# as their label and any further properties given.
function(vorn_discover_cases name filter)
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    TEST_FILTER "${filter}"
    PROPERTIES LABELS ${name} ${ARGN}
    DISCOVERY_MODE PRE_TEST
    # Listing the cases of a sanitizer build on a busy machine takes longer
    # than the default five seconds.
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
