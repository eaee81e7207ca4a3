# Compiler settings shared by every target.
set(VELM_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address;undefined' or 'thread'")

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  # Through a launcher that keeps each checkout's precompiled headers its own while the units
  # using them are shared between clones (see the script).
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/ccache-launch.sh ${CCACHE_PROGRAM})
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

# Shared libraries and plug-ins link with this: every symbol they use must be resolved.
set(VELM_NO_UNDEFINED -Wl,--no-undefined)
if(VELM_SANITIZE)
  string(REPLACE ";" "," _san "${VELM_SANITIZE}")
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_san})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND "thread" IN_LIST VELM_SANITIZE)
    # clang's shared ThreadSanitizer runtime crashes at start on this platform; the static one is
    # linked into executables only, so shared libraries leave its symbols to the program.
    set(VELM_NO_UNDEFINED "")
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Shared libraries link with --no-undefined, so clang's sanitizer runtime must be a shared
    # library as gcc's is; executables find it through their run path.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} --print-runtime-dir
                    OUTPUT_VARIABLE _san_rtdir OUTPUT_STRIP_TRAILING_WHITESPACE)
    add_link_options(-shared-libsan -Wl,-rpath,${_san_rtdir})
  endif()
endif()

# Precompiled headers. Library targets precompile their own copy of a shared header set; test
# binaries reuse one precompiled header per kind (with or without Qt), built once by a donor target.
# Clang accepts a precompiled header whatever macros the using unit adds; gcc builds use them too.
option(VELM_PCH "Precompiled headers for the standard library, Qt and GoogleTest" ON)
set(VELM_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch CACHE INTERNAL "")
if(VELM_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Without the timestamp the compiler cache can store and reuse precompiled headers.
  set(CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH ${CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH} -Xclang -fno-pch-timestamp)
endif()

# velm_pch(<target> STD|QT|FORMS): the target's own units start with the precompiled set. Targets
# of one kind compiled with the same extra options share one precompiled header, built once by a
# donor that carries only those options and its headers' libraries (so no target's own macros
# leak into another's units). FORMS is the Qt set and the server records (VelmFormsPch.h).
function(velm_pch target kind)
  if(NOT VELM_PCH)
    return()
  endif()
  # Named through the include path, so CMake's wrapper header reads the same in every checkout.
  if(kind STREQUAL "FORMS")
    set(_header <VelmFormsPch.h>)
  elseif(kind STREQUAL "QT")
    set(_header <VelmQtPch.h>)
  else()
    set(_header <VelmStdPch.h>)
  endif()
  target_include_directories(${target} PRIVATE ${VELM_PCH_DIR})
  # A program's units are compiled as position-independent executable code, the donors' as
  # shared-library code: a program keeps a set of its own.
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    target_precompile_headers(${target} PRIVATE ${_header})
    return()
  endif()
  get_target_property(_opts ${target} COMPILE_OPTIONS)
  if(NOT _opts)
    set(_opts "")
  endif()
  # The fuzz targets' coverage feedback is added to these libraries later; their header shares it.
  if(VELM_BUILD_FUZZ AND target IN_LIST VELM_FUZZ_INSTRUMENTED)
    list(APPEND _opts -fsanitize=fuzzer-no-link)
  endif()
  string(MD5 _key "${kind};${_opts}")
  string(SUBSTRING ${_key} 0 8 _key)
  string(TOLOWER ${kind} _kind)
  set(_donor velm_pch_lib_${_kind}_${_key})
  if(NOT TARGET ${_donor})
    add_library(${_donor} OBJECT ${VELM_PCH_DIR}/PchAnchor.cpp)
    set_target_properties(${_donor} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
    if(_opts)
      target_compile_options(${_donor} PRIVATE ${_opts})
    endif()
    if(kind STREQUAL "FORMS")
      # The server records' headers (and their generation) come with the kit and the library.
      target_link_libraries(${_donor} PRIVATE VelmAdminKit VelmUILibA Qt6::Widgets Qt6::Network)
    elseif(kind STREQUAL "QT")
      target_link_libraries(${_donor} PRIVATE Qt6::Widgets)
    endif()
    target_include_directories(${_donor} PRIVATE ${VELM_PCH_DIR})
    target_precompile_headers(${_donor} PRIVATE ${_header})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_donor})
endfunction()

# velm_unity(<target> [BATCH n] [ALWAYS]): hand-written units compiled in batches of n (default
# VELM_UNITY_BATCH; 0: all in one), so shared headers are read once per batch; ALWAYS batches even
# with VELM_UNITY off. A unit that cannot share a batch sets SKIP_UNITY_BUILD_INCLUSION on itself.
# The batch files (written at the end of configuration, once every folder has added its sources)
# include their units by paths relative to themselves, so they read the same in every checkout and
# a clone elsewhere reuses the compiler cache; CMake's own unity files name units by absolute path.
function(velm_unity target)
  cmake_parse_arguments(U "ALWAYS" "BATCH" "" ${ARGN})
  if(NOT DEFINED U_BATCH)
    set(U_BATCH ${VELM_UNITY_BATCH})
  endif()
  if(NOT VELM_UNITY AND NOT U_ALWAYS)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY VELM_UNITY_BATCH ${U_BATCH})
  get_property(_targets GLOBAL PROPERTY VELM_UNITY_TARGETS)
  if(NOT _targets)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _velm_unity_write)
  endif()
  set_property(GLOBAL APPEND PROPERTY VELM_UNITY_TARGETS ${target})
endfunction()

# Writes the batches of every velm_unity target. A unit joins a batch as CMake's unity build would
# take it: a C++ source of this target alone, with no options, definitions or include folders of
# its own, not excluded from batches or from the precompiled header; it then stays in the target
# as a header (so moc still scans it) and its batch is compiled in its place. A batch file is
# rewritten only when its text changes, so reconfiguring rebuilds nothing.
function(_velm_unity_write)
  get_property(_targets GLOBAL PROPERTY VELM_UNITY_TARGETS)
  list(REMOVE_DUPLICATES _targets)
  foreach(_t IN LISTS _targets)
    get_target_property(_batch ${_t} VELM_UNITY_BATCH)
    get_target_property(_srcdir ${_t} SOURCE_DIR)
    get_target_property(_sources ${_t} SOURCES)
    # Sources shared with another target of the folder keep their own compile there.
    set(_shared)
    get_property(_siblings DIRECTORY ${_srcdir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_o IN LISTS _siblings)
      if(NOT _o STREQUAL _t)
        get_target_property(_osrc ${_o} SOURCES)
        if(_osrc)
          foreach(_s IN LISTS _osrc)
            if(NOT _s MATCHES "\\$<")
              cmake_path(ABSOLUTE_PATH _s BASE_DIRECTORY ${_srcdir} NORMALIZE OUTPUT_VARIABLE _sa)
              list(APPEND _shared ${_sa})
            endif()
          endforeach()
        endif()
      endif()
    endforeach()
    set(_units)
    foreach(_src IN LISTS _sources)
      if(_src MATCHES "\\$<" OR NOT _src MATCHES "\\.(cpp|cxx|cc)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH _src BASE_DIRECTORY ${_srcdir} NORMALIZE OUTPUT_VARIABLE _abs)
      if(_abs IN_LIST _shared OR _abs IN_LIST _units)
        continue()
      endif()
      get_property(_gen SOURCE ${_abs} TARGET_DIRECTORY ${_t} PROPERTY GENERATED)
      if(NOT EXISTS ${_abs} AND NOT _gen)
        continue()
      endif()
      set(_alone OFF)
      foreach(_p HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS COMPILE_OPTIONS
                 COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_property(_v SOURCE ${_abs} TARGET_DIRECTORY ${_t} PROPERTY ${_p})
        if(_v)
          set(_alone ON)
        endif()
      endforeach()
      get_property(_lang SOURCE ${_abs} TARGET_DIRECTORY ${_t} PROPERTY LANGUAGE)
      if(_alone OR (_lang AND NOT _lang STREQUAL "CXX"))
        continue()
      endif()
      list(APPEND _units ${_abs})
    endforeach()
    list(LENGTH _units _n)
    if(_n LESS 2)
      continue()
    endif()
    set(_dir ${CMAKE_BINARY_DIR}/velm_unity/${_t})
    file(MAKE_DIRECTORY ${_dir})
    list(GET _units -1 _units_last)
    set(_batches)
    set(_text "")
    set(_k 0)
    set(_i 0)
    foreach(_u IN LISTS _units)
      file(RELATIVE_PATH _rel ${_dir} ${_u})
      string(APPEND _text "#include \"${_rel}\"\n")
      math(EXPR _k "${_k} + 1")
      if((_batch GREATER 0 AND _k EQUAL _batch) OR _u STREQUAL _units_last)
        set(_file ${_dir}/unity_${_i}.cxx)
        file(WRITE ${_file}.new "// Units of ${_t} compiled together.\n${_text}")
        file(COPY_FILE ${_file}.new ${_file} ONLY_IF_DIFFERENT)
        file(REMOVE ${_file}.new)
        list(APPEND _batches ${_file})
        set(_text "")
        set(_k 0)
        math(EXPR _i "${_i} + 1")
      endif()
    endforeach()
    set_property(SOURCE ${_units} TARGET_DIRECTORY ${_t} PROPERTY HEADER_FILE_ONLY ON)
    target_sources(${_t} PRIVATE ${_batches})
  endforeach()
endfunction()
option(VELM_UNITY "Unity builds of hand-written libraries" ON)
set(VELM_UNITY_BATCH 8 CACHE STRING "Units per batch of a unity build")

# Extra options of the test binaries' own units (the dev preset compiles them unoptimized and
# without the undefined-behaviour checks: the code under test keeps the build's optimization and
# every sanitizer; the test bodies, mostly expanded test and Qt templates, build in half the time).
set(VELM_TEST_COMPILE_OPTIONS "" CACHE STRING "Extra compile options of the test binaries' own units")
# Extra options of the generated configuration mirror (the dev preset compiles it unoptimized: its
# record classes are many and plain, and compile in half the time so).
set(VELM_GENERATED_COMPILE_OPTIONS "" CACHE STRING "Extra compile options of the generated configuration mirror")
# Extra options of the window areas (the dev preset compiles them unoptimized: they are the
# build's largest hand-written part, and their tests wait on the system far more than they compute).
set(VELM_FORMS_COMPILE_OPTIONS "" CACHE STRING "Extra compile options of VelmAdmin's window areas")

# The donors of the test binaries' precompiled headers.
function(_velm_test_pch_donor kind)
  if(TARGET velm_pch_${kind})
    return()
  endif()
  # An executable, so its units are compiled as the test binaries' are.
  add_executable(velm_pch_${kind} ${VELM_PCH_DIR}/PchAnchor.cpp)
  set_target_properties(velm_pch_${kind} PROPERTIES AUTOMOC OFF)
  target_compile_options(velm_pch_${kind} PRIVATE -fPIC ${VELM_TEST_COMPILE_OPTIONS})
  target_link_libraries(velm_pch_${kind} PRIVATE GTest::gtest GTest::gmock)
  target_include_directories(velm_pch_${kind} PRIVATE ${VELM_PCH_DIR})
  if(kind STREQUAL "qttest")
    # Qt's test library for its headers (QTest); a binary that does not link it reads none of them.
    target_link_libraries(velm_pch_${kind} PRIVATE Qt6::Widgets Qt6::Test)
    target_precompile_headers(velm_pch_${kind} PRIVATE <VelmQtTestPch.h>)
  else()
    target_precompile_headers(velm_pch_${kind} PRIVATE <VelmTestPch.h>)
  endif()
endfunction()

# The libraries reachable from the given ones (names as linked, aliases resolved).
function(velm_link_closure out)
  set(_todo ${ARGN})
  set(_seen)
  while(_todo)
    list(POP_FRONT _todo _lib)
    if(_lib IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_lib})
    if(TARGET ${_lib})
      get_target_property(_alias ${_lib} ALIASED_TARGET)
      if(_alias)
        set(_lib ${_alias})
        list(APPEND _seen ${_lib})
      endif()
      get_target_property(_links ${_lib} INTERFACE_LINK_LIBRARIES)
      if(_links)
        list(APPEND _todo ${_links})
      endif()
      get_target_property(_type ${_lib} TYPE)
      if(NOT _type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(_links ${_lib} LINK_LIBRARIES)
        if(_links)
          list(APPEND _todo ${_links})
        endif()
      endif()
    endif()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Whether any of the libraries links Qt's widgets (whose headers the Qt set precompiles),
# directly or through the libraries it links.
function(_velm_links_qt out)
  velm_link_closure(_all ${ARGN})
  set(_found OFF)
  foreach(_lib IN LISTS _all)
    if(_lib STREQUAL "Qt6::Widgets")
      set(_found ON)
    endif()
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

function(_velm_test_pch target qt)
  if(NOT VELM_PCH)
    return()
  endif()
  # Qt's targets ask for position-independent code; every test binary is compiled so, to match
  # whichever header it reuses.
  target_compile_options(${target} PRIVATE -fPIC)
  target_include_directories(${target} PRIVATE ${VELM_PCH_DIR})
  if(qt AND TARGET Qt6::Widgets)
    _velm_test_pch_donor(qttest)
    target_precompile_headers(${target} REUSE_FROM velm_pch_qttest)
  else()
    _velm_test_pch_donor(test)
    target_precompile_headers(${target} REUSE_FROM velm_pch_test)
  endif()
endfunction()

# Every test binary: gtest main, run offscreen for Qt. Each binary is one ctest test that runs
# all its cases in one process (a sanitizer start-up per binary, not per case) through
# tests/support/run_gtest.py, which prints only the failing or unfinished cases' output and stops
# a case that runs longer than VELM_TEST_CASE_TIMEOUT seconds. SHARDS n splits a long binary into
# n gtest shards (ctest tests <name>_part<i>) that run side by side.
set(VELM_TEST_CASE_TIMEOUT 300 CACHE STRING "Seconds one test case may run")
function(velm_add_test name)
  cmake_parse_arguments(T "THREADED;QT;SERIAL" "LOCK;SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # A folder may turn moc on for all its binaries; a binary none of whose units declares a Qt meta
  # object runs without it (no moc step, no empty moc unit to compile).
  get_target_property(_automoc ${name} AUTOMOC)
  if(_automoc)
    set(_needs_moc OFF)
    foreach(_src IN LISTS T_SOURCES)
      get_filename_component(_abs ${_src} ABSOLUTE)
      if(EXISTS ${_abs} AND NOT IS_DIRECTORY ${_abs})
        file(STRINGS ${_abs} _meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
        if(_meta)
          set(_needs_moc ON)
        endif()
      endif()
    endforeach()
    if(NOT _needs_moc)
      set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    endif()
  endif()
  target_compile_options(${name} PRIVATE ${VELM_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  # Position-dependent test programs: a sanitized test links and starts faster without the
  # million relative relocations of a position-independent one (ThreadSanitizer keeps its layout).
  if(NOT "thread" IN_LIST VELM_SANITIZE)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  _velm_links_qt(_qt ${T_LIBS})
  _velm_test_pch(${name} ${_qt})
  set(_labels ${T_LABELS})
  if(T_THREADED)
    list(APPEND _labels threaded)
    add_dependencies(velm_threaded_tests ${name})
  endif()
  if(T_QT)
    list(APPEND _labels qt)
  endif()
  # A binary that runs velmsim binds the system's fixed ports on its own loopback address, so its
  # shards run one at a time; other binaries still run beside it.
  set(_locks)
  if(T_SERIAL OR "velm_sim" IN_LIST T_LIBS)
    list(APPEND _locks ${name})
  endif()
  # Binaries that share something system-wide (a named shared memory, say) name one lock.
  if(T_LOCK)
    list(APPEND _locks ${T_LOCK})
  endif()
  # A quarantine of 32 MB instead of 256: a freed block is still poisoned while the next 32 MB are
  # freed, and the sanitized tests touch far fewer fresh pages (a quarter to a third less time, a
  # third of the memory).
  set(_env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=32 UBSAN_OPTIONS=print_stacktrace=1)
  set(_run Python3::Interpreter ${CMAKE_SOURCE_DIR}/tests/support/run_gtest.py ${VELM_TEST_CASE_TIMEOUT}
           $<TARGET_FILE:${name}>)
  # A folder can split one globbed binary: set(VELM_SHARDS_<name> n) before the glob.
  if(NOT T_SHARDS AND VELM_SHARDS_${name})
    set(T_SHARDS ${VELM_SHARDS_${name}})
  endif()
  if(NOT T_SHARDS OR T_SHARDS LESS 2)
    set(_tests ${name})
    add_test(NAME ${name} COMMAND ${_run})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}")
  else()
    set(_tests)
    math(EXPR _last "${T_SHARDS} - 1")
    foreach(i RANGE ${_last})
      add_test(NAME ${name}_part${i} COMMAND ${_run})
      set_tests_properties(${name}_part${i} PROPERTIES
        ENVIRONMENT "${_env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}")
      list(APPEND _tests ${name}_part${i})
    endforeach()
  endif()
  # Cases stop themselves after VELM_TEST_CASE_TIMEOUT; this only bounds a runner gone astray.
  set_tests_properties(${_tests} PROPERTIES TIMEOUT 3600)
  if(_labels)
    set_tests_properties(${_tests} PROPERTIES LABELS "${_labels}")
  endif()
  if(_locks)
    set_tests_properties(${_tests} PROPERTIES RESOURCE_LOCK "${_locks}")
  endif()
endfunction()

function(velm_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/admin)
  # A sanitized tree's benchmarks are never timed (they are run from the release tree): there they
  # are only compiled, as the test binaries' units are (their options and precompiled headers).
  if(VELM_SANITIZE AND TARGET GTest::gtest)
    target_compile_options(${name} PRIVATE ${VELM_TEST_COMPILE_OPTIONS})
    _velm_links_qt(_qt ${B_LIBS})
    _velm_test_pch(${name} ${_qt})
  endif()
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
  # The shared sources are compiled once, as the test binaries' units are, and linked into each.
  set(_extra)
  if(G_EXTRA_SOURCES)
    add_library(${prefix}_support OBJECT ${G_EXTRA_SOURCES})
    target_link_libraries(${prefix}_support PRIVATE ${G_LIBS} GTest::gtest GTest::gmock)
    target_include_directories(${prefix}_support PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    target_compile_options(${prefix}_support PRIVATE -fPIC ${VELM_TEST_COMPILE_OPTIONS})
    if(G_QT)
      set_target_properties(${prefix}_support PROPERTIES AUTOMOC ON)
    endif()
    set(_extra $<TARGET_OBJECTS:${prefix}_support>)
  endif()
  foreach(src IN LISTS _tests)
    get_filename_component(_name ${src} NAME_WE)
    velm_add_test(${prefix}_${_name} ${_flags} SOURCES ${src} ${_extra} LIBS ${G_LIBS} LABELS ${G_LABELS})
  endforeach()
endfunction()

# velm_build_stamp(<source>...): the sources' version notes name the build machine (and, from the
# compiler, the compile time). Only these units carry the host name, so the others stay cached.
cmake_host_system_information(RESULT VELM_BUILD_HOST QUERY HOSTNAME)
function(velm_build_stamp)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_DEFINITIONS "VELM_BUILD_HOST=\"${VELM_BUILD_HOST}\"")
endfunction()
