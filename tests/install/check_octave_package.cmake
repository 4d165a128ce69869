# cmake -DWORK=DIR -DOCTAVE=octave-cli -DSCRIPT_DIR=DIR -DPACKAGER=octave_package.cmake
#       -DSETTINGS=FILE -P check_octave_package.cmake
# Makes the package, installs it with `pkg install` under WORK only (its own
# prefix and package lists), then loads it in a fresh Octave and checks the
# functions and their help there.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -DOUT=${WORK} -DSETTINGS=${SETTINGS} -P ${PACKAGER}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
file(GLOB tarball ${WORK}/marlin-imaging-*.tar.gz)
if(NOT rc EQUAL 0 OR NOT tarball)
  message(FATAL_ERROR "making the package failed: ${err}")
endif()

set(pkg_setup "pkg ('prefix', '${WORK}/share', '${WORK}/arch'); pkg ('local_list', '${WORK}/local_list'); pkg ('global_list', '${WORK}/global_list');")
set(flags --no-gui --norc --no-history --quiet)
execute_process(COMMAND ${OCTAVE} ${flags} --eval "${pkg_setup} pkg ('install', '-local', '${tarball}');"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg install failed:\n${out}\n${err}")
endif()
execute_process(COMMAND ${OCTAVE} ${flags} --eval
                "${pkg_setup} pkg load marlin-imaging; addpath ('${SCRIPT_DIR}'); l = pkg ('list'); installed_functions (l{1}.dir);"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "installed functions: ok")
  message(FATAL_ERROR "the installed package fails:\n${out}\n${err}")
endif()
