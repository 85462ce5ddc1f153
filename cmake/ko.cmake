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

# ko_test(<name> GLOBS <patterns...> DEPS <targets...> [LABELS <labels...>] [PCH <headers...>])
# One GoogleTest executable per test folder; every test case is its own ctest entry. The
# test framework's headers, and PCH (headers most of its files include), are precompiled once.
function(ko_test name)
  cmake_parse_arguments(K "" "" "GLOBS;DEPS;LABELS;PCH" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${K_GLOBS})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${KO_WARNINGS} ${KO_TEST_FLAGS})
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${K_PCH})
  target_link_libraries(${name} PRIVATE ${K_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(props ENVIRONMENT "KO_BUILD_DIR=${CMAKE_BINARY_DIR};KO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(K_LABELS)
    list(APPEND props LABELS "${K_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()
