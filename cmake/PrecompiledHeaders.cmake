# Precompiled headers for the heavy third-party headers nearly every source
# pulls in (JSON, Asio's coroutine machinery, GoogleTest). They save about a
# sixth of a cold build's compile time; QUORVEX_PCH=OFF turns them off.
option(QUORVEX_PCH "Use precompiled headers" ON)

set(QUORVEX_PCH_CORE_HEADERS
  <nlohmann/json.hpp>
  <boost/asio/awaitable.hpp>
  <boost/asio/co_spawn.hpp>
  <boost/asio/io_context.hpp>
  <boost/asio/thread_pool.hpp>
  <boost/asio/use_awaitable.hpp>
  <string> <vector> <map> <optional> <variant> <functional> <memory> <filesystem>)

function(quorvex_precompile target)
  if(NOT QUORVEX_PCH)
    return()
  endif()
  set(headers ${QUORVEX_PCH_CORE_HEADERS})
  if(ARGN)
    list(APPEND headers ${ARGN})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# The core libraries share one precompiled header, built once by an object
# library of its own (every library compiles with the same definitions and
# flags, so the header fits them all).
if(QUORVEX_PCH)
  file(WRITE ${CMAKE_BINARY_DIR}/generated/pch_anchor.cpp "// Builds the shared precompiled header.\n")
  add_library(quorvex_pch OBJECT ${CMAKE_BINARY_DIR}/generated/pch_anchor.cpp)
  target_link_libraries(quorvex_pch PRIVATE Boost::headers nlohmann_json::nlohmann_json)
  target_precompile_headers(quorvex_pch PRIVATE ${QUORVEX_PCH_CORE_HEADERS})
  # The header is used only by compiles with the same language flags; the
  # warning set matters too (-Wpedantic changes the predefined macros).
  quorvex_warnings(quorvex_pch)
endif()

function(quorvex_reuse_precompiled target)
  if(QUORVEX_PCH)
    target_precompile_headers(${target} REUSE_FROM quorvex_pch)
  endif()
endfunction()
