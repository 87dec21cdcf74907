# System libraries, all from Debian packages (scripts/lib/packages.txt).
find_package(Threads REQUIRED)
find_package(Boost 1.81 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
# libcurl and PortAudio are opened by their sonames at their first use (src/http/curl_library.h,
# src/audio/portaudio_library.h), not linked: a start that makes no exchange and records nothing
# loads neither them nor the libraries they link. Their users take only their headers.
function(quorvex_headers_of imported target)
  add_library(${target} INTERFACE)
  foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(value ${imported} ${property})
    if(value)
      set_property(TARGET ${target} PROPERTY ${property} ${value})
    endif()
  endforeach()
endfunction()
quorvex_headers_of(CURL::libcurl quorvex_curl_headers)
quorvex_headers_of(PkgConfig::PORTAUDIO quorvex_portaudio_headers)
if(QUORVEX_BUILD_GTK)
  # x11: the window backend sends itself an X client message (upload_pool_release.cpp).
  pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 x11)
  # GTK's package file has every executable export all its symbols (for GtkBuilder's signal names,
  # which nothing here uses). For the app that is some 29,000 names: the dynamic linker searches
  # them on every symbol lookup of every library at start, and their tables stay resident.
  get_target_property(QUORVEX_GTK_LINK_OPTIONS PkgConfig::GTK INTERFACE_LINK_OPTIONS)
  if(QUORVEX_GTK_LINK_OPTIONS)
    list(REMOVE_ITEM QUORVEX_GTK_LINK_OPTIONS "-Wl,--export-dynamic")
    set_target_properties(PkgConfig::GTK PROPERTIES INTERFACE_LINK_OPTIONS "${QUORVEX_GTK_LINK_OPTIONS}")
  endif()
endif()
if(QUORVEX_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
