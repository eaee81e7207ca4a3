# velm_idl_generate(<target> UNITS <file.idl>... [INCLUDE_DIRS <dir>...] [OUT_DIR <dir>] [SHARED])
#
# Runs tools/idlgen on the units at build time (one command for all, with a depfile listing the
# units they import and the generator's own sources) and builds the generated sources as a
# unity-built library <target> linked with velm_xrpc. Generated files live in the build tree only.
# The target's property VELM_IDL_MANIFESTS lists the manifests.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VELM_IDLGEN_DIR ${CMAKE_CURRENT_LIST_DIR}/../tools/idlgen CACHE INTERNAL "")

function(velm_idl_generate target)
  cmake_parse_arguments(G "SHARED" "OUT_DIR" "UNITS;INCLUDE_DIRS" ${ARGN})
  if(NOT G_OUT_DIR)
    set(G_OUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
  endif()
  file(MAKE_DIRECTORY ${G_OUT_DIR})
  set(_inc)
  foreach(dir IN LISTS G_INCLUDE_DIRS)
    list(APPEND _inc -I ${dir})
  endforeach()
  set(_sources)
  set(_manifests)
  set(_outputs)
  set(_units)
  foreach(unit IN LISTS G_UNITS)
    get_filename_component(_abs ${unit} ABSOLUTE)
    get_filename_component(_name ${unit} NAME_WE)
    set(_base ${G_OUT_DIR}/${_name})
    list(APPEND _units ${_abs})
    list(APPEND _outputs ${_base}.h ${_base}.cpp ${_base}.json)
    list(APPEND _sources ${_base}.cpp)
    list(APPEND _manifests ${_base}.json)
  endforeach()
  # One run for all units: the files they import are parsed once. Unchanged outputs keep their
  # times, so an edit recompiles only the units whose generated code changed.
  add_custom_command(
    OUTPUT ${_outputs}
    COMMAND Python3::Interpreter ${VELM_IDLGEN_DIR}/idlgen.py ${_inc} --out-dir ${G_OUT_DIR}
            --depfile ${G_OUT_DIR}/${target}.d ${_units}
    DEPENDS ${_units} ${VELM_IDLGEN_DIR}/idlgen.py
    DEPFILE ${G_OUT_DIR}/${target}.d
    COMMENT "idlgen ${target}"
    VERBATIM)
  # The runtime is built once and shared by every generated library.
  if(NOT TARGET velm_gen_runtime)
    add_library(velm_gen_runtime STATIC ${VELM_IDLGEN_DIR}/runtime/VelmGenRuntime.cpp)
    target_include_directories(velm_gen_runtime PUBLIC ${VELM_IDLGEN_DIR}/runtime)
    target_link_libraries(velm_gen_runtime PUBLIC velm_xrpc)
  endif()
  if(G_SHARED)
    add_library(${target} SHARED ${_sources})
  else()
    add_library(${target} STATIC ${_sources})
  endif()
  set_target_properties(${target} PROPERTIES VELM_IDL_MANIFESTS "${_manifests}"
                                             VELM_IDL_OUT_DIR "${G_OUT_DIR}")
  velm_unity(${target} BATCH 8 ALWAYS)
  target_include_directories(${target} PUBLIC ${G_OUT_DIR} ${VELM_IDLGEN_DIR}/runtime)
  target_link_libraries(${target} PUBLIC velm_gen_runtime velm_xrpc)
  # Generated code legitimately leaves parameters of empty exports unused.
  target_compile_options(${target} PRIVATE -Wno-unused-parameter)
endfunction()
