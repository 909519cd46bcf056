# Build settings shared by every target of the suite.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

option(SUITE_WERROR "Treat warnings in our code as errors" ON)

add_library(suite_warnings INTERFACE)
target_compile_options(suite_warnings INTERFACE -Wall -Wextra)
# The data model links records through their leading link fields (list
# headers double as end markers), which strict aliasing would not allow.
add_compile_options(-fno-strict-aliasing)
if(SUITE_WERROR)
  target_compile_options(suite_warnings INTERFACE -Werror)
endif()

# The main program of the test executables: each run makes and removes its
# own temporary and configuration folders (see TestMain.cpp).
add_library(suite_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/TestMain.cpp)
target_link_libraries(suite_test_main PUBLIC GTest::gtest)
target_link_libraries(suite_test_main PRIVATE suite_warnings)

# suite_folder_library(<target> [SHARED] [LIBS <libs>...])
# One library per source folder: every *.cpp of the folder (not of its
# sub-folders). Tests in <folder>/tests/*.cpp form one GoogleTest executable
# <target>_tests, run by CTest; each run has its own temporary and
# configuration folders and removes them.
function(suite_folder_library target)
  cmake_parse_arguments(ARG "SHARED" "" "LIBS;TEST_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(ARG_SHARED)
    add_library(${target} SHARED ${sources})
  elseif(sources)
    add_library(${target} STATIC ${sources})
  else()
    add_library(${target} INTERFACE)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
  else()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    target_link_libraries(${target} PRIVATE suite_warnings)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(${target}_tests ${tests})
    target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_TEST_LIBS} suite_test_main suite_warnings)
    target_compile_definitions(${target}_tests PRIVATE
      TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests"
      SUITE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      SUITE_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_test(NAME ${target} COMMAND ${target}_tests)
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "HOST_AUDIO=null;HOST_MIDI=loopback;HOST_DISPLAY=none"
      TIMEOUT 600)
  endif()
endfunction()

# Debian's python3 carries numpy, soundfile and mido; another python3 may come
# first on the PATH without them.
set(SUITE_PYTHON /usr/bin/python3)

# End-to-end runs each start a virtual display of their own and take one
# place of the resource "x_display"; `make test` hands ctest this file, which
# gives SUITE_X_LANES places, so that that many run at the same time beside
# the unit tests.
set(SUITE_X_LANES 2 CACHE STRING "End-to-end runs at the same time under make test")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/x-lanes.json
     CONTENT "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"x_display\": [{\"id\": \"0\", \"slots\": ${SUITE_X_LANES}}]}]}\n")

# An end-to-end run on a virtual X display, bare and under openbox: the
# tests NAME_bare and NAME_openbox run COMMAND with "@MODE@" in it replaced
# by the mode. They take a display place, end after TIMEOUT seconds and
# count exit status 77 (a tool missing) as skipped.
function(suite_x_test name)
  cmake_parse_arguments(X "" "TIMEOUT" "COMMAND" ${ARGN})
  foreach(mode bare openbox)
    string(REPLACE "@MODE@" "${mode}" command "${X_COMMAND}")
    add_test(NAME ${name}_${mode} COMMAND ${command})
    set_tests_properties(${name}_${mode} PROPERTIES RESOURCE_GROUPS x_display:1 TIMEOUT ${X_TIMEOUT} SKIP_RETURN_CODE 77)
  endforeach()
endfunction()
