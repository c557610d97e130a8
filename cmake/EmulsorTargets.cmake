# Helpers shared by every folder's CMakeLists.txt.

set(EMULSOR_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND EMULSOR_WARNINGS -Wshadow=local)
endif()
if(EMULSOR_WERROR)
  list(APPEND EMULSOR_WARNINGS -Werror)
endif()

set(EMULSOR_SANITIZER_FLAGS "")
if(EMULSOR_SANITIZE)
  set(EMULSOR_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
endif()

# Options every target of ours gets.
function(emulsor_target_options target)
  target_compile_options(${target} PRIVATE ${EMULSOR_WARNINGS} ${EMULSOR_SANITIZER_FLAGS})
  target_link_options(${target} PRIVATE ${EMULSOR_SANITIZER_FLAGS})
  if(EMULSOR_SANITIZE)
    target_compile_options(${target} PUBLIC ${EMULSOR_SANITIZER_FLAGS})
    target_link_options(${target} PUBLIC ${EMULSOR_SANITIZER_FLAGS})
  endif()
endfunction()

# emulsor_library(<name> [QT] [LINKS libs...])
# A static library made of every .cpp in the calling folder (not below it).
# QT turns on moc/rcc for the target; a target without it must not link Qt.
function(emulsor_library name)
  cmake_parse_arguments(ARG "QT" "" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT sources)
    message(FATAL_ERROR "${name}: no sources in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} Threads::Threads PRIVATE ${ARG_PRIVATE_LINKS})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
  emulsor_target_options(${name})
endfunction()

# emulsor_test(<name> LINKS libs...)
# One GoogleTest binary made of every .cpp in tests/<name>/.
function(emulsor_test name)
  cmake_parse_arguments(ARG "QT;XVFB" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h)
  if(NOT sources)
    message(FATAL_ERROR "test_${name}: no sources in ${CMAKE_CURRENT_SOURCE_DIR}/${name}")
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(test_${name} PRIVATE
      EMULSOR_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
      EMULSOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      EMULSOR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(ARG_QT)
    set_target_properties(test_${name} PROPERTIES AUTOMOC ON)
    # No test waits forever on a modal window (tests/support/ModalGuard.cpp).
    target_link_libraries(test_${name} PRIVATE emulsor_modal_guard)
  endif()
  emulsor_target_options(test_${name})
  # Every test process starts through run-test.sh (test mode, offscreen or a private X server).
  set(runner ${PROJECT_SOURCE_DIR}/tests/support/run-test.sh)
  if(ARG_XVFB)
    set_target_properties(test_${name} PROPERTIES CROSSCOMPILING_EMULATOR "${runner};--xvfb")
    gtest_discover_tests(test_${name} PROPERTIES LABELS xvfb DISCOVERY_TIMEOUT 60)
  else()
    set_target_properties(test_${name} PROPERTIES CROSSCOMPILING_EMULATOR "${runner}")
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# emulsor_version_note(<target> [VERSION major.minor.patch.build])
# Puts our version note (platform/VersionNote.h) into an executable, with the
# project's version unless another is given; missing parts count as 0.
function(emulsor_version_note target)
  cmake_parse_arguments(ARG "" "VERSION" "" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION ${PROJECT_VERSION}.${EMULSOR_BUILD_NUMBER})
  endif()
  string(REPLACE "." ";" parts "${ARG_VERSION}")
  list(APPEND parts 0 0 0 0)
  list(GET parts 0 NOTE_MAJOR)
  list(GET parts 1 NOTE_MINOR)
  list(GET parts 2 NOTE_PATCH)
  list(GET parts 3 NOTE_BUILD)
  set(NOTE_TARGET ${target})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionNote.cpp.in ${source} @ONLY)
  target_sources(${target} PRIVATE ${source})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
