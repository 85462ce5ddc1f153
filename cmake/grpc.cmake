# ko_grpc: gRPC and protobuf for everything that speaks the host's protocol.
# With KO_STATIC_GRPC (the default when Debian's static archives are present)
# they are linked statically: the host starts a fresh plugin process several
# times per command, and loading some eighty shared libraries is most of the
# plugin's start-up time.
option(KO_STATIC_GRPC "Link gRPC, protobuf and abseil statically" ON)

set(_ko_grpc_static_ok OFF)
if(KO_STATIC_GRPC)
  execute_process(COMMAND pkg-config --static --libs-only-l grpc++ protobuf
                  OUTPUT_VARIABLE _ko_grpc_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE " " ";" _ko_grpc_libs "${_ko_grpc_libs}")
  set(_ko_grpc_archives)
  set(_ko_grpc_static_ok ON)
  foreach(flag ${_ko_grpc_libs})
    string(REGEX REPLACE "^-l" "" name "${flag}")
    # System libraries stay shared: libcurl and our TLS code share them.
    if(name MATCHES "^(ssl|crypto|z|dl|rt|m|atomic|pthread|systemd)$" OR name STREQUAL "")
      continue()
    endif()
    find_library(_ko_a_${name} NAMES lib${name}.a NO_CACHE)
    if(NOT _ko_a_${name})
      set(_ko_grpc_static_ok OFF)
      break()
    endif()
    list(APPEND _ko_grpc_archives ${_ko_a_${name}})
  endforeach()
  list(REMOVE_DUPLICATES _ko_grpc_archives)
endif()

# A target with the property KO_STATIC_OPENSSL set gets a private, static copy
# of OpenSSL (the plugin binary: fewer libraries and relocations at each
# start; libcurl, loaded later, keeps the shared one). Such a target must link
# with --as-needed so that the shared libraries named after the group drop out.
find_library(_ko_ssl_a NAMES libssl.a NO_CACHE)
find_library(_ko_crypto_a NAMES libcrypto.a NO_CACHE)
set(_ko_static_ssl "$<BOOL:$<TARGET_PROPERTY:KO_STATIC_OPENSSL>>")
if(_ko_ssl_a AND _ko_crypto_a)
  set(_ko_ssl "$<IF:${_ko_static_ssl},${_ko_ssl_a},-lssl>")
  set(_ko_crypto "$<IF:${_ko_static_ssl},${_ko_crypto_a},-lcrypto>")
else()
  set(_ko_ssl -lssl)
  set(_ko_crypto -lcrypto)
endif()

add_library(ko_grpc INTERFACE)
if(_ko_grpc_static_ok)
  message(STATUS "gRPC, protobuf and abseil: static")
  target_include_directories(ko_grpc INTERFACE ${GRPCPP_INCLUDE_DIRS} ${Protobuf_INCLUDE_DIRS})
  target_link_libraries(ko_grpc INTERFACE -Wl,--start-group ${_ko_grpc_archives} -lz ${_ko_ssl} ${_ko_crypto} -Wl,--end-group
                        OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB Threads::Threads dl rt atomic)
else()
  message(STATUS "gRPC, protobuf and abseil: shared")
  target_link_libraries(ko_grpc INTERFACE PkgConfig::GRPCPP protobuf::libprotobuf)
endif()
