# Shared build settings. Every target of the project links np_options, which carries the
# warnings and, in the sanitizer configuration, the sanitizer flags for compiling and linking.
add_library(np_options INTERFACE)
target_compile_options(np_options INTERFACE
  -Wall -Wextra
  # The platform's message codes are four-character literals ('mQRW'), first character most significant.
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-multichar>)
if(NEWSPERCH_SANITIZE)
  target_compile_options(np_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(np_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(np_options INTERFACE NEWSPERCH_SANITIZE=1)
endif()
if(NEWSPERCH_FUZZ)
  target_compile_options(np_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(np_options INTERFACE -fsanitize=address,undefined)
endif()

# Folders whose CMakeLists.txt exists are added; a folder that is still empty is skipped.
function(np_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# np_add_test(NAME SOURCES a.cpp ... LIBS lib ... [TIMEOUT seconds])
# A GoogleTest executable whose tests are registered with ctest one by one, each with a deadline.
function(np_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE test_support)
  target_link_libraries(${name} PRIVATE ${T_LIBS} np_options GTest::gtest GTest::gmock GTest::gtest_main
    Threads::Threads)
  gtest_discover_tests(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} DISCOVERY_TIMEOUT 60)
endfunction()

# np_add_fuzzer(NAME SOURCE file.cpp LIBS lib ... [SEEDS dir])
# In the fuzz configuration a libFuzzer binary; in every other configuration the same entry point
# linked with a small driver that replays the seed files, registered as a test.
function(np_add_fuzzer name)
  cmake_parse_arguments(F "" "SOURCE;SEEDS" "LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCE})
  target_link_libraries(${name} PRIVATE ${F_LIBS} np_options Threads::Threads)
  if(NEWSPERCH_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY NP_FUZZERS ${name})
    set_target_properties(${name} PROPERTIES NP_SEEDS "${F_SEEDS}")
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplay.cpp)
    if(NEWSPERCH_TESTS)
      if(F_SEEDS)
        add_test(NAME ${name}.replay COMMAND ${name} ${F_SEEDS})
      else()
        add_test(NAME ${name}.replay COMMAND ${name})
      endif()
      set_tests_properties(${name}.replay PROPERTIES TIMEOUT 120)
    endif()
  endif()
endfunction()

find_package(Threads REQUIRED)
if(NEWSPERCH_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# np_kit(LIBRARY) in a kit folder: adds the folder's sources to LIBRARY (creating it on first use)
# and puts the folder's headers on LIBRARY's public include path.
function(np_kit library)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT TARGET ${library})
    add_library(${library} STATIC)
    target_link_libraries(${library} PUBLIC np_options Threads::Threads ${CMAKE_DL_LIBS})
    set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  target_sources(${library} PRIVATE ${sources})
  target_include_directories(${library} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
