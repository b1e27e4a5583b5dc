# The parts that need a library beyond the compiler's own set: the package program's window
# (FLTK and X11), scenc plot (cairo) and scenc serve (cpp-httplib). Each has an option that is
# on when its libraries are found. Left unset, a missing library leaves the part out with a
# message naming what it leaves out; set ON, a missing library stops the configure step and
# names the Debian packages to install.

# scenario_feature(OPTION FOUND "PACKAGES" "WHAT IT LEAVES OUT"): sets OPTION to ON or OFF in
# the calling scope.
function(scenario_feature option found packages leaves_out)
  if(DEFINED CACHE{${option}} AND NOT ${option})
    message(STATUS "${option}=OFF: leaving out ${leaves_out}")
    set(${option} OFF PARENT_SCOPE)
  elseif(found)
    set(${option} ON PARENT_SCOPE)
  elseif(DEFINED CACHE{${option}})
    message(FATAL_ERROR "${option} is ON but its libraries were not found; "
                        "as root, run: apt-get install ${packages}")
  else()
    message(WARNING "${packages}: not found, leaving out ${leaves_out} "
                    "(install them, or set ${option}=OFF to silence this)")
    set(${option} OFF PARENT_SCOPE)
  endif()
endfunction()

find_package(FLTK QUIET NO_MODULE)
find_package(X11 QUIET)
set(gui_found FALSE)
if(FLTK_FOUND AND X11_FOUND)
  set(gui_found TRUE)
endif()
scenario_feature(SCENARIO_GUI "${gui_found}" "libfltk1.3-dev fluid libx11-dev"
                 "the package program's waiting window (it shows its messages on standard error)")

find_package(Cairo QUIET)
scenario_feature(SCENARIO_PLOT "${Cairo_FOUND}" "pkg-config libcairo2-dev" "scenc plot")

find_package(httplib QUIET)
scenario_feature(SCENARIO_SERVE "${httplib_FOUND}" "pkg-config libcpp-httplib-dev" "scenc serve")
