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
# The runtime is g++'s shared one, so that the program add-ons the hosts load and the hosts
# themselves share one copy of it. Every test, and every program a test starts, stops at the first
# report, so that a race fails the test whose run showed it.
set(NP_TEST_ENVIRONMENT "")
if(NEWSPERCH_TSAN)
  if(NEWSPERCH_SANITIZE OR NEWSPERCH_FUZZ)
    message(FATAL_ERROR "ThreadSanitizer cannot share a build with AddressSanitizer")
  endif()
  target_compile_options(np_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(np_options INTERFACE -fsanitize=thread)
  set(NP_TEST_ENVIRONMENT
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan-suppressions.txt")
endif()
if(NEWSPERCH_FUZZ)
  target_compile_options(np_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(np_options INTERFACE -fsanitize=address,undefined)
endif()

# Adds the listed folders, each of which must have a CMakeLists.txt: a folder that lost it is an
# error, not a part of the build that silently goes missing.
function(np_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} is listed but has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# np_add_test(NAME SOURCES a.cpp ... LIBS lib ... [TIMEOUT seconds] [LOCK resource])
# A GoogleTest executable whose tests are registered with ctest one by one, each with a deadline;
# tests that name one LOCK never run at the same time.
function(np_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT;LOCK" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  set(lock "")
  if(T_LOCK)
    set(lock RESOURCE_LOCK ${T_LOCK})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE test_support)
  target_link_libraries(${name} PRIVATE ${T_LIBS} np_options GTest::gtest GTest::gmock GTest::gtest_main
    Threads::Threads)
  set(properties TIMEOUT ${T_TIMEOUT} ${lock})
  if(NP_TEST_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${NP_TEST_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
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
      if(NP_TEST_ENVIRONMENT)
        set_tests_properties(${name}.replay PROPERTIES ENVIRONMENT "${NP_TEST_ENVIRONMENT}")
      endif()
    endif()
  endif()
endfunction()

find_package(Threads REQUIRED)
if(NEWSPERCH_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# np_kit(SOURCES a.cpp ... [USES kit ...]) in a kit folder: the kit's static library, named
# platform_<folder>, with only this folder on its public include path, linking the kits below it
# that it uses (by folder name). A kit that includes a header of a kit it does not use, one
# above it in the line, fails to build.
function(np_kit)
  cmake_parse_arguments(K "" "" "SOURCES;USES" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(library platform_${folder})
  add_library(${library} STATIC ${K_SOURCES})
  target_include_directories(${library} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${library} PUBLIC np_options Threads::Threads ${CMAKE_DL_LIBS})
  foreach(kit IN LISTS K_USES)
    target_link_libraries(${library} PUBLIC platform_${kit})
  endforeach()
  set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set_property(GLOBAL APPEND PROPERTY NP_PLATFORM_KITS ${library})
endfunction()
