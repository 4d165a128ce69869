# Makes the Octave package NAME-VERSION.tar.gz in the form `pkg install`
# takes: DESCRIPTION, COPYING, INDEX and the prebuilt modules with their help
# files in inst/. Every function the build made is in it, found from the
# lists the build rule keeps; nothing here names a function.
#
#   cmake -DOUT=DIR -DSETTINGS=FILE -P octave_package.cmake
#
# SETTINGS (written by extensions/CMakeLists.txt) sets NAME, VERSION,
# OCTAVE_VERSION, SOURCE (the folder of DESCRIPTION.in and COPYING), FILES
# (every file of the Octave folder) and INDEX (category:name per function).
if(NOT DEFINED OUT OR NOT DEFINED SETTINGS)
  message(FATAL_ERROR "octave_package.cmake: give OUT and SETTINGS")
endif()
include(${SETTINGS})
foreach(var NAME VERSION OCTAVE_VERSION SOURCE FILES INDEX)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "octave_package.cmake: ${var} is not set")
  endif()
endforeach()

set(stem ${NAME}-${VERSION})
set(stage ${OUT}/${stem}.staging)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/${stem}/inst)
foreach(file ${FILES})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "octave_package.cmake: ${file} is not built")
  endif()
  file(COPY ${file} DESTINATION ${stage}/${stem}/inst)
endforeach()

set(MARLIN_PACKAGE_NAME ${NAME})
set(MARLIN_PACKAGE_VERSION ${VERSION})
set(MARLIN_OCTAVE_VERSION ${OCTAVE_VERSION})
string(TIMESTAMP MARLIN_PACKAGE_DATE "%Y-%m-%d" UTC)
configure_file(${SOURCE}/DESCRIPTION.in ${stage}/${stem}/DESCRIPTION @ONLY)
file(COPY ${SOURCE}/COPYING DESTINATION ${stage}/${stem})

# INDEX: one category per extension group, each function under its group.
set(index "${NAME} >> Marlin imaging functions\n")
set(categories "")
foreach(entry ${INDEX})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 group)
  list(APPEND categories ${group})
endforeach()
list(REMOVE_DUPLICATES categories)
list(SORT categories)
foreach(group ${categories})
  if(group STREQUAL "octave")
    set(title "Host functions")
  else()
    string(SUBSTRING ${group} 0 1 first)
    string(SUBSTRING ${group} 1 -1 rest)
    string(TOUPPER ${first} first)
    set(title "${first}${rest} functions")
  endif()
  string(APPEND index "${title}\n")
  foreach(entry ${INDEX})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 entry_group)
    list(GET parts 1 name)
    if(entry_group STREQUAL group)
      string(APPEND index " ${name}\n")
    endif()
  endforeach()
endforeach()
file(WRITE ${stage}/${stem}/INDEX ${index})

execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUT}/${stem}.tar.gz ${stem}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${stage})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "octave_package.cmake: tar failed")
endif()
message(STATUS "Octave package: ${OUT}/${stem}.tar.gz")
