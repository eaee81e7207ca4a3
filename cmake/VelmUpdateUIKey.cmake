# The key pair that signs the update user-interface library built here: generated once in the
# build tree (never in the sources). VELM_UPDATEUI_PUBLIC_KEY is the public half as 64 hex digits,
# the program's default verification key; empty when no openssl tool is found (the program then
# refuses every downloaded library).
include_guard(GLOBAL)
find_program(VELM_OPENSSL_TOOL openssl)
set(VELM_UPDATEUI_KEY_DIR ${CMAKE_BINARY_DIR}/updateui-key CACHE INTERNAL "")
set(VELM_UPDATEUI_PRIVATE_KEY ${VELM_UPDATEUI_KEY_DIR}/signing-key.pem CACHE INTERNAL "")
set(VELM_UPDATEUI_PUBLIC_KEY "")
if(VELM_OPENSSL_TOOL)
  file(MAKE_DIRECTORY ${VELM_UPDATEUI_KEY_DIR})
  if(NOT EXISTS ${VELM_UPDATEUI_PRIVATE_KEY})
    execute_process(COMMAND ${VELM_OPENSSL_TOOL} genpkey -algorithm ed25519 -out ${VELM_UPDATEUI_PRIVATE_KEY}
                    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    file(CHMOD ${VELM_UPDATEUI_PRIVATE_KEY} PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
  execute_process(COMMAND ${VELM_OPENSSL_TOOL} pkey -in ${VELM_UPDATEUI_PRIVATE_KEY} -pubout -outform DER
                          -out ${VELM_UPDATEUI_KEY_DIR}/public-key.der
                  RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
  if(_rc EQUAL 0)
    file(READ ${VELM_UPDATEUI_KEY_DIR}/public-key.der _der HEX)
    string(LENGTH "${_der}" _len)
    if(_len GREATER_EQUAL 64)
      math(EXPR _from "${_len} - 64")
      string(SUBSTRING "${_der}" ${_from} 64 VELM_UPDATEUI_PUBLIC_KEY)
    endif()
  endif()
endif()
set(VELM_UPDATEUI_PUBLIC_KEY "${VELM_UPDATEUI_PUBLIC_KEY}" CACHE INTERNAL "")
# Where the signed library is put (velmsim serves it from there).
set(VELM_UPDATEUI_DIR ${CMAKE_BINARY_DIR}/updateui CACHE INTERNAL "")

# velm_sign_updateui(<target-name> <uui-target> <dll-target> <dir>): the signature of the pair in
# <dir>/VelmUpdateUI.sig, over the text "VelmUpdateUI.uui <sha256>\nVelmUIUpd.dll <sha256>\n".
function(velm_sign_updateui name uui dll dir)
  if(NOT VELM_OPENSSL_TOOL OR NOT VELM_UPDATEUI_PUBLIC_KEY)
    return()
  endif()
  add_custom_command(OUTPUT ${dir}/VelmUpdateUI.sig
    COMMAND ${CMAKE_COMMAND} -DUUI=$<TARGET_FILE:${uui}> -DDLL=$<TARGET_FILE:${dll}> -DOUT=${dir}/VelmUpdateUI.manifest
            -P ${PROJECT_SOURCE_DIR}/cmake/VelmUpdateUIManifest.cmake
    COMMAND ${VELM_OPENSSL_TOOL} pkeyutl -sign -rawin -inkey ${VELM_UPDATEUI_PRIVATE_KEY}
            -in ${dir}/VelmUpdateUI.manifest -out ${dir}/VelmUpdateUI.sig
    DEPENDS ${uui} ${dll} ${PROJECT_SOURCE_DIR}/cmake/VelmUpdateUIManifest.cmake
    COMMENT "Signing the update user interface in ${dir}" VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${dir}/VelmUpdateUI.sig)
endfunction()
