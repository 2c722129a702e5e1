# Helpers shared by every folder.

set(TUMBLE_ASSETS_DIR ${CMAKE_SOURCE_DIR}/assets)

function(tumble_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Werror -Wno-missing-field-initializers
    # GCC 12 reports false -Wrestrict positives inside std::string at -O2 and above.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# tumble_engine_module(name SOURCES ... DEPS ...): an engine library `engine_<name>`.
function(tumble_engine_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(engine_${name} ${TUMBLE_LIBRARY_KIND} ${ARG_SOURCES})
  tumble_warnings(engine_${name})
  target_include_directories(engine_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(engine_${name} PUBLIC ${ARG_DEPS})
  target_compile_definitions(engine_${name} PUBLIC TUMBLE_ASSETS_DIR="${TUMBLE_ASSETS_DIR}")
  target_link_libraries(tumble_engine INTERFACE engine_${name})
endfunction()

# tumble_test(name SOURCES ... DEPS ...): a GoogleTest program registered with CTest, with the
# shared fixtures of testing/. Parameterised cases are named by their suite's name generator
# alone (NO_PRETTY_VALUES), so a CTest name never carries a printed parameter.
function(tumble_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tumble_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tumble_testing GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "TUMBLE_ASSETS=${TUMBLE_ASSETS_DIR}")
endfunction()

# tumble_bench(name SOURCES ... DEPS ...): a Google Benchmark program (not run by CTest).
function(tumble_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tumble_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# tumble_module(name DEPS ... TEST_DEPS ...): engine library from every *.cpp in the folder,
# and test_<name> from every tests/*.cpp.
function(tumble_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    message(STATUS "engine/${name}: no sources yet")
    return()
  endif()
  tumble_engine_module(${name} SOURCES ${srcs} DEPS ${ARG_DEPS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    tumble_test(test_${name} SOURCES ${tests} DEPS engine_${name} ${ARG_TEST_DEPS})
  endif()
endfunction()

# Adds every direct subfolder that has a CMakeLists.txt.
function(tumble_add_subfolders)
  file(GLOB subs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(s IN LISTS subs)
    if(IS_DIRECTORY ${s} AND EXISTS ${s}/CMakeLists.txt)
      add_subdirectory(${s})
    endif()
  endforeach()
endfunction()
