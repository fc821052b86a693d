# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Deployment values, fixed at build time. A library builds its own package by setting these.
set(LOREVANE_LIBRARY_ORIGIN "https://perpustakaan.lorevane.example" CACHE STRING
    "Origin (scheme://host[:port]) of the library's web application and API")
set(LOREVANE_ALT_READER_BASE_URL "https://baca.lorevane.example/web/public/reader/" CACHE STRING
    "Reader address of the library's second web host (ends in /web/public/reader/)")
set(LOREVANE_PROBE_HOST "" CACHE STRING
    "Host name resolved by the connectivity probe (empty: the library's own host)")
set(LOREVANE_LIBRARY_TIME_ZONE "UTC+07:00" CACHE STRING
    "The library's time zone, for its dates that carry no offset: an IANA name (Asia/Jakarta) or UTC+hh:mm")
option(LOREVANE_ALLOW_HTTP_LIBRARY "Allow an http library origin (the simulator preset only)" OFF)

if(NOT LOREVANE_LIBRARY_ORIGIN MATCHES "^https?://[^/?#@]+$")
  message(FATAL_ERROR "LOREVANE_LIBRARY_ORIGIN must be scheme://host[:port], got '${LOREVANE_LIBRARY_ORIGIN}'")
endif()
if(NOT LOREVANE_LIBRARY_TIME_ZONE MATCHES "^(UTC([+-][0-9][0-9]:[0-9][0-9])?|[A-Za-z_]+(/[A-Za-z0-9_+-]+)*)$")
  message(FATAL_ERROR "LOREVANE_LIBRARY_TIME_ZONE must be an IANA name or UTC+hh:mm, got '${LOREVANE_LIBRARY_TIME_ZONE}'")
endif()
if(NOT LOREVANE_ALT_READER_BASE_URL MATCHES "^https?://[^/?#@]+/.*/$")
  message(FATAL_ERROR "LOREVANE_ALT_READER_BASE_URL must be an absolute address ending in '/'")
endif()
# Over http the sign-in token and the books' read tokens would cross the network in the clear: only a build for
# the simulator on loopback may do that.
if(NOT LOREVANE_ALLOW_HTTP_LIBRARY AND (LOREVANE_LIBRARY_ORIGIN MATCHES "^http:" OR
                                       LOREVANE_ALT_READER_BASE_URL MATCHES "^http:"))
  message(FATAL_ERROR "The library must be on https (got '${LOREVANE_LIBRARY_ORIGIN}' and "
          "'${LOREVANE_ALT_READER_BASE_URL}'); http is only for the simulator preset (LOREVANE_ALLOW_HTTP_LIBRARY=ON)")
endif()
if(LOREVANE_PROBE_HOST STREQUAL "")
  string(REGEX REPLACE "^https?://([^:/]+).*$" "\\1" _lorevane_probe "${LOREVANE_LIBRARY_ORIGIN}")
else()
  set(_lorevane_probe "${LOREVANE_PROBE_HOST}")
endif()
set(LOREVANE_EFFECTIVE_PROBE_HOST "${_lorevane_probe}")
