# Compiler settings shared by every target.
set(VELM_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address;undefined' or 'thread'")

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # lld links the large sanitized programs in about a third of the default linker's time.
  find_program(VELM_LLD ld.lld)
  if(VELM_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Generated records are trivial; untouched bytes must survive construction.
  add_compile_options(-fno-lifetime-dse)
endif()

if(VELM_SANITIZE)
  string(REPLACE ";" "," _san "${VELM_SANITIZE}")
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_san})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Shared libraries link with --no-undefined, so clang's sanitizer runtime must be a shared
    # library as gcc's is; executables find it through their run path.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} --print-runtime-dir
                    OUTPUT_VARIABLE _san_rtdir OUTPUT_STRIP_TRAILING_WHITESPACE)
    add_link_options(-shared-libsan -Wl,-rpath,${_san_rtdir})
  endif()
endif()

# Every test binary: gtest main, discovered at test time, run offscreen for Qt.
function(velm_add_test name)
  cmake_parse_arguments(T "THREADED;QT;SERIAL" "LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  set(_labels ${T_LABELS})
  if(T_THREADED)
    list(APPEND _labels threaded)
    add_dependencies(velm_threaded_tests ${name})
  endif()
  if(T_QT)
    list(APPEND _labels qt)
  endif()
  # A binary that runs velmsim binds the system's fixed ports on its own loopback address, so its
  # cases (each a ctest test of its own) run one at a time; other binaries still run beside it.
  set(_locks)
  if(T_SERIAL OR "velm_sim" IN_LIST T_LIBS)
    list(APPEND _locks ${name})
  endif()
  # Binaries that share something system-wide (a named shared memory, say) name one lock.
  if(T_LOCK)
    list(APPEND _locks ${T_LOCK})
  endif()
  # Listing the tests of a sanitizer build can take long on a loaded two-core machine.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 TEST_LIST ${name}_TESTS)
  # The discovery passes its properties on as a flat list, which splits list values (two labels,
  # two locks); a file of our own, read by ctest after the discovered tests, sets them whole.
  set(_props "ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1\"")
  if(_labels)
    string(APPEND _props " LABELS \"${_labels}\"")
  endif()
  if(_locks)
    string(APPEND _props " RESOURCE_LOCK \"${_locks}\"")
  endif()
  set(_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${_file} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ${_props})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_file})
endfunction()

function(velm_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# Add a subdirectory only once it exists, so components can land independently.
function(velm_add_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# One test executable per <Name>Test.cpp in the current folder, named <prefix>_<Name>Test, so
# each file builds and runs on its own.
function(velm_add_test_glob prefix)
  cmake_parse_arguments(G "THREADED;QT" "LOCK" "LIBS;LABELS;EXTRA_SOURCES" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  set(_flags)
  if(G_THREADED)
    list(APPEND _flags THREADED)
  endif()
  if(G_QT)
    list(APPEND _flags QT)
  endif()
  if(G_LOCK)
    list(APPEND _flags LOCK ${G_LOCK})
  endif()
  foreach(src IN LISTS _tests)
    get_filename_component(_name ${src} NAME_WE)
    velm_add_test(${prefix}_${_name} ${_flags} SOURCES ${src} ${G_EXTRA_SOURCES} LIBS ${G_LIBS} LABELS ${G_LABELS})
  endforeach()
endfunction()
