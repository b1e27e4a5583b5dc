# cpp-httplib as Debian builds it, for scenc serve: a shared library whose compile definitions
# (OpenSSL, zlib and Brotli support) change the header's classes, so they must come from its
# pkg-config file; without pkg-config it counts as not found. Defines httplib::httplib.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(PC_HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(httplib REQUIRED_VARS PC_HTTPLIB_FOUND
                                  VERSION_VAR PC_HTTPLIB_VERSION)
if(httplib_FOUND AND NOT TARGET httplib::httplib)
  add_library(httplib::httplib INTERFACE IMPORTED)
  target_link_libraries(httplib::httplib INTERFACE PkgConfig::PC_HTTPLIB)
endif()
