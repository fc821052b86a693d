# Deployment values, fixed at build time. A library builds its own package by setting these.
set(LOREVANE_LIBRARY_ORIGIN "https://perpustakaan.lorevane.example" CACHE STRING
    "Origin (scheme://host[:port]) of the library's web application and API")
set(LOREVANE_ALT_READER_BASE_URL "https://baca.lorevane.example/web/public/reader/" CACHE STRING
    "Reader address of the library's second web host (ends in /web/public/reader/)")
set(LOREVANE_PROBE_HOST "" CACHE STRING
    "Host name resolved by the connectivity probe (empty: the library's own host)")

if(NOT LOREVANE_LIBRARY_ORIGIN MATCHES "^https?://[^/?#@]+$")
  message(FATAL_ERROR "LOREVANE_LIBRARY_ORIGIN must be scheme://host[:port], got '${LOREVANE_LIBRARY_ORIGIN}'")
endif()
if(NOT LOREVANE_ALT_READER_BASE_URL MATCHES "^https?://[^/?#@]+/.*/$")
  message(FATAL_ERROR "LOREVANE_ALT_READER_BASE_URL must be an absolute address ending in '/'")
endif()
if(LOREVANE_PROBE_HOST STREQUAL "")
  string(REGEX REPLACE "^https?://([^:/]+).*$" "\\1" _lorevane_probe "${LOREVANE_LIBRARY_ORIGIN}")
else()
  set(_lorevane_probe "${LOREVANE_PROBE_HOST}")
endif()
set(LOREVANE_EFFECTIVE_PROBE_HOST "${_lorevane_probe}")
