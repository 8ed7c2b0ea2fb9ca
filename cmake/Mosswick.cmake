# Shared settings for the project's own targets.

function(mosswick_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# mosswick_library(name SOURCES ... LIBS ...): a core library of one subsystem folder.
function(mosswick_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  mosswick_warnings(${name})
endfunction()

# mosswick_test(name SOURCES ... LIBS ...): one GoogleTest executable registered with CTest.
# Widget tests run on Qt's offscreen platform; every test gets a private HOME and XDG folders
# from the test fixture, never the real ones.
function(mosswick_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} mosswick_testsupport GTest::gtest GTest::gmock)
  mosswick_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MOSSWICK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
