# Shared settings for the project's own targets.

function(mosswick_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# mosswick_library(name SOURCES ... LIBS ...): a core library of one subsystem folder.
# Nothing is made while the folder has no sources yet.
function(mosswick_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(lib ${ARG_LIBS})
    if(TARGET ${lib} OR lib MATCHES "::")
      target_link_libraries(${name} PUBLIC ${lib})
    endif()
  endforeach()
  mosswick_warnings(${name})
endfunction()

# Every test_*.cpp of a tests/ folder is one GoogleTest program registered with CTest. The
# shared main gives each program a private HOME and XDG folders and an application object on the
# offscreen platform. mosswick_tests_in_folder(LIBS lib...) links the programs against those
# libraries alone, with no widgets, which proves that the folder's code works without them;
# without LIBS they get everything and a QApplication.
# What the checked build's tests (and the programs they start, which inherit it) run with: a
# report ends the program with a failure. The start-up tests preload a helper into the program,
# which puts it before the checker's own library; that order is fine here.
if(MOSSWICK_SANITIZE)
  set(MOSSWICK_SANITIZER_ENV
    "ASAN_OPTIONS=verify_asan_link_order=0"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
endif()

function(mosswick_tests_in_folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(ARG_LIBS)
    set(libs ${ARG_LIBS} mosswick_testsupport_gui)
  else()
    set(libs mosswick_all mosswick_testsupport)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${libs} Qt6::Test GTest::gtest GTest::gmock)
    mosswick_warnings(${name})
    # The test programs' own code is most of the build's time, and most of that goes into
    # optimising it: it is built without, while the code under test keeps the build's own
    # optimisation. Only a test that declares a QObject class of its own needs moc.
    target_compile_options(${name} PRIVATE -O0)
    file(STRINGS ${src} declaresQObject REGEX "Q_OBJECT" LIMIT_COUNT 1)
    if(NOT declaresQObject)
      set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    set(env QT_QPA_PLATFORM=offscreen MOSSWICK_SOURCE_DIR=${PROJECT_SOURCE_DIR}
      ${MOSSWICK_SANITIZER_ENV})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "${env}")
  endforeach()
endfunction()
