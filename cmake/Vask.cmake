# Shared build helpers. The fuzz preset instruments every library for coverage (fuzzer-no-link);
# fuzz targets add the libFuzzer driver.

set(VASK_WARNINGS -Wall -Wextra -Wpedantic -Werror)

# vask_library(<name> [DEPS <targets...>])
# A static library from every .cpp/.c in the calling folder (recursively).
function(vask_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs})
  target_compile_options(${name} PRIVATE ${VASK_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# vask_test(<area> [DEPS <targets...>])
# One GoogleTest executable per library from every test_*.cpp in the calling folder; each
# test is a ctest entry labelled <area>.
function(vask_test area)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe test_${area})
  add_executable(${exe} ${srcs})
  target_compile_options(${exe} PRIVATE ${VASK_WARNINGS})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${exe} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${exe} PRIVATE
    VASK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    VASK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Test names are GoogleTest's own (suite, test, parameter name or index): a parameter's
  # printed value can be a byte dump of pointers that changes from build to build.
  gtest_discover_tests(${exe}
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${area} TIMEOUT 300
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# vask_bench(<name> <sources...> DEPS <targets...>)
function(vask_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VASK_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()

# vask_fuzz(<name> <sources...> DEPS <targets...>)
# The seeds are the files in corpus/<name>/ beside the sources. Each target is also a ctest
# entry labelled fuzz that runs VASK_FUZZ_RUNS inputs from those seeds; what it finds goes to a
# working corpus in the build folder, never into the sources.
set(VASK_FUZZ_RUNS 20000 CACHE STRING "Inputs each fuzz target's ctest entry runs")
function(vask_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  if(NOT IS_DIRECTORY ${seeds})
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus in ${seeds}")
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VASK_WARNINGS} -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
  set(work ${PROJECT_BINARY_DIR}/fuzz-corpus/${name})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${name} COMMAND ${name} -runs=${VASK_FUZZ_RUNS} -print_final_stats=1 ${work} ${seeds})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 1800)
endfunction()
