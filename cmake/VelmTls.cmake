# The tunnel's TLS: OpenSSL's static archives (the distribution's libssl-dev by default, or those
# under OPENSSL_ROOT_DIR), linked into every program and library that speaks the tunnel. The
# machine's shared libssl.so.3 is left to the programs that load it (Qt Network, libcurl): its
# build or policy may refuse the one suite the system speaks. The archives' symbols stay out of
# every dynamic symbol table, so a process holding both copies never mixes them.
set(OPENSSL_USE_STATIC_LIBS TRUE)
# Where scripts/setup unpacks the distribution's libssl-dev when installing it would upgrade the
# machine's libssl3.
set(_velm_ssl_dev_unpacked "${CMAKE_SOURCE_DIR}/build/openssl-dev/usr")
if(NOT OPENSSL_ROOT_DIR AND EXISTS "${_velm_ssl_dev_unpacked}/include/openssl/ssl.h")
  set(OPENSSL_ROOT_DIR "${_velm_ssl_dev_unpacked}")
  # Its archives lie in the architecture's folder, which the module's hints do not search.
  foreach(_lib IN ITEMS ssl crypto)
    string(TOUPPER ${_lib} _var)
    set(_a "${_velm_ssl_dev_unpacked}/lib/${CMAKE_LIBRARY_ARCHITECTURE}/lib${_lib}.a")
    if(NOT OPENSSL_${_var}_LIBRARY AND EXISTS "${_a}")
      set(OPENSSL_${_var}_LIBRARY "${_a}" CACHE FILEPATH "OpenSSL's ${_lib} archive (unpacked by scripts/setup)")
    endif()
  endforeach()
endif()
find_package(OpenSSL 3)
if(NOT OpenSSL_FOUND)
  message(FATAL_ERROR "The tunnel needs OpenSSL 3's headers and static archives (libssl.a, libcrypto.a): "
                      "scripts/setup installs or unpacks the distribution's libssl-dev, or set OPENSSL_ROOT_DIR "
                      "to an OpenSSL 3 that has them.")
endif()
# A Debian tree keeps each architecture's configuration header apart.
if(OPENSSL_ROOT_DIR AND CMAKE_LIBRARY_ARCHITECTURE AND
   EXISTS "${OPENSSL_ROOT_DIR}/include/${CMAKE_LIBRARY_ARCHITECTURE}/openssl")
  set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES
               "${OPENSSL_ROOT_DIR}/include/${CMAKE_LIBRARY_ARCHITECTURE}")
endif()

foreach(_lib IN ITEMS "${OPENSSL_SSL_LIBRARY}" "${OPENSSL_CRYPTO_LIBRARY}")
  if(NOT _lib MATCHES "\\.a$")
    message(FATAL_ERROR "The tunnel links OpenSSL statically, but ${_lib} is not a static archive: "
                        "install libssl-dev, or set OPENSSL_ROOT_DIR to an OpenSSL 3 with libssl.a and libcrypto.a.")
  endif()
endforeach()
get_filename_component(_velm_ssl_archive "${OPENSSL_SSL_LIBRARY}" NAME)
get_filename_component(_velm_crypto_archive "${OPENSSL_CRYPTO_LIBRARY}" NAME)
add_link_options("LINKER:--exclude-libs,${_velm_ssl_archive}:${_velm_crypto_archive}")

# A tree that could never connect is not built: a probe linked like the tunnel completes the
# tunnel's handshake in memory. Its verdict is kept until the archives change.
set(_velm_tls_probe "${CMAKE_CURRENT_LIST_DIR}/probes/tls_tunnel_probe.c")
set(_velm_tls_key "${CMAKE_C_COMPILER}")
foreach(_f IN ITEMS "${OPENSSL_SSL_LIBRARY}" "${OPENSSL_CRYPTO_LIBRARY}" "${_velm_tls_probe}")
  file(TIMESTAMP "${_f}" _t "%s" UTC)
  list(APPEND _velm_tls_key "${_f}@${_t}")
endforeach()
if(NOT VELM_TLS_PROBE_PASSED STREQUAL _velm_tls_key)
  try_run(_velm_tls_run _velm_tls_compile ${CMAKE_BINARY_DIR}/tls-probe
          ${_velm_tls_probe}
          LINK_LIBRARIES OpenSSL::SSL OpenSSL::Crypto
          COMPILE_OUTPUT_VARIABLE _velm_tls_compile_out
          RUN_OUTPUT_VARIABLE _velm_tls_run_out)
  string(STRIP "${_velm_tls_run_out}" _velm_tls_run_out)
  if(NOT _velm_tls_compile)
    message(FATAL_ERROR "The tunnel's TLS probe does not build against ${OPENSSL_SSL_LIBRARY}: "
                        "install libssl-dev (OpenSSL 3 with its static archives).\n${_velm_tls_compile_out}")
  endif()
  if(NOT _velm_tls_run EQUAL 0)
    message(FATAL_ERROR "The OpenSSL linked for the tunnel (${OPENSSL_SSL_LIBRARY}, ${_velm_tls_run_out}) "
                        "cannot complete a TLS 1.0 handshake with the anonymous suite ADH-AES256-SHA: "
                        "configure a fresh build folder (cmake --fresh) with OPENSSL_ROOT_DIR set to an "
                        "OpenSSL 3 that offers it, for instance the distribution's libssl-dev as it ships, "
                        "unpacked with dpkg-deb -x (its usr folder).")
  endif()
  message(STATUS "Tunnel TLS: ${_velm_tls_run_out} (${OPENSSL_SSL_LIBRARY}), ADH-AES256-SHA at TLS 1.0")
  set(VELM_TLS_PROBE_PASSED "${_velm_tls_key}" CACHE INTERNAL "The archives the tunnel's TLS probe passed with")
endif()
