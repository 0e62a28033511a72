# The unit tests of the Windows build: every tests/<subsystem>/*.cpp that
# calls the library in-process becomes ketril_<subsystem>_tests.exe, linked
# with GoogleTest built from its sources by the same cross compiler (Debian's
# googletest package, /usr/src/googletest), and run under Wine.
#
# The one place that says which tests the Windows build leaves out, and why:
#   cli_*.cpp                        drive the real program through POSIX pipes;
#                                    the Linux test programs run them against
#                                    ketril.exe through the launcher instead
#   robustness/                      the same (the real program, and the soak's
#                                    referee forks engines)
#   platform/unique_file_signal_test POSIX signals (SIGHUP, SIGTERM raised at a
#                                    process); the Windows build removes its
#                                    temporary book on a console control event,
#                                    tested with the real program under Wine
#   search/hash_limit_test           setrlimit's address-space limit has no
#                                    Windows counterpart
#   tablebase/table_files_posix_test FIFOs, device files and POSIX signals; the
#                                    Windows build's tables are checked with
#                                    the real programs under Wine
set(KETRIL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for Windows")
if(NOT EXISTS ${KETRIL_GTEST_SOURCE}/CMakeLists.txt)
  message(STATUS "no GoogleTest sources at ${KETRIL_GTEST_SOURCE} (apt-get install googletest): "
                 "the Windows unit tests are left out")
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KETRIL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

set(KETRIL_WINDOWS_SKIPPED_TESTS
  platform/unique_file_signal_test.cpp
  search/hash_limit_test.cpp
  tablebase/table_files_posix_test.cpp)

# The test support without the process runner and the referee (POSIX
# processes), with the Win32 standard-input pipe; the data folder is handed over as a path Wine maps (Z: is /).
file(GLOB KETRIL_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
list(REMOVE_ITEM KETRIL_TEST_SUPPORT ${CMAKE_CURRENT_SOURCE_DIR}/support/process.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/support/referee.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/support/stdin_pipe_posix.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/support/temporary_stream_posix.cpp)
add_library(ketril_test_support STATIC ${KETRIL_TEST_SUPPORT})
target_include_directories(ketril_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ketril_test_support PUBLIC ketril_engine)
target_compile_definitions(ketril_test_support PUBLIC
  KETRIL_SOURCE_DIR="Z:${CMAKE_SOURCE_DIR}"
  KETRIL_DATA_DIR="Z:${CMAKE_CURRENT_SOURCE_DIR}/data")

add_custom_target(ketril_windows_unit_tests)
file(GLOB KETRIL_TEST_DIRS LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
foreach(dir ${KETRIL_TEST_DIRS})
  get_filename_component(name ${dir} NAME)
  if(NOT IS_DIRECTORY ${dir} OR name MATCHES "^(support|fuzz|integration|gauntlet|robustness|windows)$")
    continue()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(in_process)
  foreach(source ${sources})
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${source})
    get_filename_component(file_name ${source} NAME)
    if(file_name MATCHES "^cli_" OR relative IN_LIST KETRIL_WINDOWS_SKIPPED_TESTS)
      continue()
    endif()
    list(APPEND in_process ${source})
  endforeach()
  if(NOT in_process)
    continue()
  endif()
  set(target ketril_${name}_tests)
  add_executable(${target} ${in_process})
  target_link_libraries(${target} PRIVATE ketril_test_support gtest gtest_main)
  add_dependencies(ketril_windows_unit_tests ${target})
  # The test names are listed once, by one Wine run of each program at build
  # time; every test then runs as a Wine process of its own.
  gtest_discover_tests(${target} TEST_PREFIX "Windows." DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 600 ENVIRONMENT "WINEDEBUG=-all")
endforeach()
