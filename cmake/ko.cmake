# ko_library(<name> GLOBS <patterns...> [EXCLUDE <regex>] DEPS <targets...>)
# Builds a static library from the files matching the globs; an empty match
# yields an interface library so that a half-populated tree still configures.
function(ko_library name)
  cmake_parse_arguments(K "" "EXCLUDE" "GLOBS;DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${K_GLOBS})
  if(K_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${K_EXCLUDE}")
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_compile_options(${name} PRIVATE ${KO_WARNINGS})
    target_link_libraries(${name} PUBLIC ${K_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${K_DEPS})
  endif()
endfunction()

# Test sources compile with these flags after the build type's: they build in about two thirds
# of the time and debug well, while the code they test keeps the build type's optimisation.
set(KO_TEST_FLAGS -Og CACHE STRING "Extra compile flags of the test executables' own sources")

# Seconds one test case may take before ctest ends it, so that a hang fails in seconds instead of
# ctest's default 1500. The longest cases take up to 2 s (0.2-2 s by folder) on a busy machine.
# Sanitizer builds run up to ten times slower and get ten times the limit.
set(KO_TEST_TIMEOUT 30 CACHE STRING "Seconds a GoogleTest case of ko_test may run (ten times this under -fsanitize)")

# ko_test(<name> GLOBS <patterns...> DEPS <targets...> [LABEL <label>] [PCH <headers...>]
#         [TIMEOUT <seconds>])
# One GoogleTest executable per test folder; every test case is its own ctest entry, ended after
# TIMEOUT seconds (default KO_TEST_TIMEOUT). The test framework's headers, and PCH (headers most
# of its files include), are precompiled once.
function(ko_test name)
  cmake_parse_arguments(K "" "LABEL;TIMEOUT" "GLOBS;DEPS;PCH" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${K_GLOBS})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${KO_WARNINGS} ${KO_TEST_FLAGS})
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${K_PCH})
  target_link_libraries(${name} PRIVATE ${K_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT K_TIMEOUT)
    set(K_TIMEOUT ${KO_TEST_TIMEOUT})
  endif()
  if("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${CMAKE_BUILD_TYPE}}" MATCHES "-fsanitize=")
    math(EXPR K_TIMEOUT "${K_TIMEOUT} * 10")
  endif()
  # The discovery script flattens these into name-value pairs: each value must be a single item
  # (a list value, such as two ENVIRONMENT entries or two labels, would shift every pair after it).
  set(props TIMEOUT ${K_TIMEOUT} ENVIRONMENT "KO_BUILD_DIR=${CMAKE_BINARY_DIR}")
  if(K_LABEL)
    list(APPEND props LABELS ${K_LABEL})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()
