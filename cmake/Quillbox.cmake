# Shared build settings and the two helpers every folder uses.

add_library(quillbox_options INTERFACE)
target_compile_options(quillbox_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(QUILLBOX_SANITIZE)
  target_compile_options(quillbox_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(quillbox_options INTERFACE -fsanitize=address,undefined)
endif()
# The fuzz build (clang only): every library gets libFuzzer's coverage instrumentation and the
# sanitizers; fuzz/ links its targets with -fsanitize=fuzzer, which brings libFuzzer's main.
if(QUILLBOX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUILLBOX_FUZZ needs clang (the fuzz preset sets it)")
  endif()
  target_compile_options(quillbox_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(quillbox_options INTERFACE -fsanitize=address,undefined)
endif()

# quillbox_library(<target> SOURCES ... [DEPS public deps...] [PRIVATE_DEPS ...])
# One static library per source folder (two where a folder holds two levels); every target sees
# src/ as its include root, so includes read "host/platform/Outlook.h", "linux/maildir/Store.h"
# and so on. SOURCES may name headers too. A target whose code is all in headers so far becomes
# an interface library: its users link it already, and tests/architecture sees where it stands.
function(quillbox_library name)
  cmake_parse_arguments(Q "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(compiled ${Q_SOURCES})
  list(FILTER compiled INCLUDE REGEX "\\.(c|cpp)$")
  if(compiled)
    add_library(${name} STATIC ${Q_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${Q_DEPS} quillbox_options PRIVATE ${Q_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE ${Q_SOURCES})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${Q_DEPS} quillbox_options)
  endif()
endfunction()

# quillbox_folder_files(<var> [EXCEPT files...])
# The headers and sources of the current folder, without the ones named: the upper target of a
# folder that holds two levels takes every file the lower one does not list, so a new file
# starts in the upper level.
function(quillbox_folder_files var)
  cmake_parse_arguments(Q "" "" "EXCEPT" ${ARGN})
  file(GLOB files RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(Q_EXCEPT)
    list(REMOVE_ITEM files ${Q_EXCEPT})
  endif()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# quillbox_test(<target> SOURCES ... DEPS ... [TIMEOUT seconds])
# A GoogleTest executable; its cases are registered with CTest one by one. Tests find their
# fixtures through QUILLBOX_TEST_DATA (tests/data) and the shared helpers in tests/support.
function(quillbox_test name)
  cmake_parse_arguments(Q "" "TIMEOUT" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${Q_DEPS} quillbox_test_support quillbox_options
                                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QUILLBOX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    QUILLBOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUILLBOX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(properties ENVIRONMENT "${Q_ENVIRONMENT}")
  if(Q_TIMEOUT)
    set(properties TIMEOUT ${Q_TIMEOUT} ${properties})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${properties})
endfunction()
