# One extension group folder (extensions/<group>) becomes:
#   ext_<group>          static PIC library of its cores (every *.cpp but *_mex.cpp)
#   NAME (NAME.so)       one module per NAME_mex.cpp for our host, exporting only mexFunction
#   NAME.mex             the same binding built by mkoctfile for GNU Octave (when found),
#                        placed with its help file NAME.m in MARLIN_OCTAVE_MODULE_DIR
#   NAME.oct             Octave's own face of NAME, one per NAME_oct.cpp, beside the
#                        NAME.mex (Octave takes the .oct of a folder first); the
#                        NAME.mex is also copied to MARLIN_OCTAVE_MEX_FACE_DIR, so
#                        that tests can put that face first on the path
# Adding a function to a group is adding its files; nothing here changes.

function(marlin_add_extension_group dir)
  get_filename_component(group ${dir} NAME)
  file(GLOB all_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB bindings CONFIGURE_DEPENDS ${dir}/*_mex.cpp)
  file(GLOB octave_faces CONFIGURE_DEPENDS ${dir}/*_oct.cpp)
  set(cores ${all_sources})
  foreach(face ${bindings} ${octave_faces})
    list(REMOVE_ITEM cores ${face})
  endforeach()
  if(NOT cores)
    return()
  endif()

  add_library(ext_${group} STATIC ${cores})
  target_link_libraries(ext_${group} PUBLIC ext_common)
  set_target_properties(ext_${group} PROPERTIES POSITION_INDEPENDENT_CODE ON)

  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h ${MARLIN_EXT_ROOT}/common/*.h
       ${MARLIN_EXT_ROOT}/binding/*.h)
  foreach(binding ${bindings})
    get_filename_component(stem ${binding} NAME_WE)
    string(REGEX REPLACE "_mex$" "" name ${stem})
    marlin_add_host_module(${name} ${group} ${binding})
    if(MARLIN_MKOCTFILE)
      marlin_add_octave_module(${name} ${dir} "${binding};${cores}" "${headers}")
    endif()
  endforeach()
  if(MARLIN_MKOCTFILE)
    foreach(face ${octave_faces})
      get_filename_component(stem ${face} NAME_WE)
      string(REGEX REPLACE "_oct$" "" name ${stem})
      marlin_add_octave_face(${name} ${dir} "${face};${cores}" "${headers}")
    endforeach()
  endif()
endfunction()

# NAME.so for our host: the mx*/mex* references stay open for the host
# library to resolve, and only mexFunction leaves the module.
function(marlin_add_host_module name group binding)
  add_library(${name} MODULE ${binding})
  target_link_libraries(${name} PRIVATE ext_${group} marlin_host)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${MARLIN_MODULE_DIR}
    LINK_DEPENDS ${MARLIN_MODULE_EXPORTS})
  target_link_options(${name} PRIVATE -Wl,--version-script=${MARLIN_MODULE_EXPORTS})
  # clang's sanitizer runtimes live in the executable, so fuzz builds leave
  # their symbols open in the module.
  if(NOT MARLIN_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(GLOBAL APPEND PROPERTY MARLIN_MODULES ${name})
endfunction()

# NAME.oct: Octave's own face over the same cores, its help text made from
# NAME.m; and a copy of NAME.mex with NAME.m where only that face is found.
function(marlin_add_octave_face name dir sources headers)
  set(out ${MARLIN_OCTAVE_MODULE_DIR}/${name}.oct)
  set(work ${PROJECT_BINARY_DIR}/octave_build/${name}_oct)
  file(MAKE_DIRECTORY ${work})
  set(help ${work}/${name}_help.h)
  add_custom_command(OUTPUT ${help}
    COMMAND ${CMAKE_COMMAND} -DIN=${dir}/${name}.m -DOUT=${help}
            -P ${PROJECT_SOURCE_DIR}/cmake/octave_help.cmake
    DEPENDS ${dir}/${name}.m ${PROJECT_SOURCE_DIR}/cmake/octave_help.cmake
    VERBATIM)
  # Octave's own headers use a lambda capture that C++20 deprecates.
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E env "CXXFLAGS=${MARLIN_OCTAVE_CXXFLAGS} -Wno-deprecated"
            ${MARLIN_MKOCTFILE} -I${MARLIN_EXT_ROOT} -I${work} -o ${out} ${sources}
    WORKING_DIRECTORY ${work}
    DEPENDS ${sources} ${headers} ${help}
    COMMENT "Building ${name}.oct for Octave"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY MARLIN_OCTAVE_OUTPUTS ${out})
  set(mex_face ${MARLIN_OCTAVE_MEX_FACE_DIR}/${name}.mex ${MARLIN_OCTAVE_MEX_FACE_DIR}/${name}.m)
  add_custom_command(OUTPUT ${mex_face}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MARLIN_OCTAVE_MODULE_DIR}/${name}.mex
            ${dir}/${name}.m ${MARLIN_OCTAVE_MEX_FACE_DIR}
    DEPENDS ${MARLIN_OCTAVE_MODULE_DIR}/${name}.mex ${dir}/${name}.m
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY MARLIN_OCTAVE_MEX_FACES ${mex_face})
endfunction()

# NAME.mex for Octave from the same sources, with the help file beside it.
function(marlin_add_octave_module name dir sources headers)
  set(out ${MARLIN_OCTAVE_MODULE_DIR}/${name}.mex)
  # mkoctfile leaves its objects in the working directory: one per module.
  set(work ${PROJECT_BINARY_DIR}/octave_build/${name})
  file(MAKE_DIRECTORY ${work})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E env "CXXFLAGS=${MARLIN_OCTAVE_CXXFLAGS}"
            ${MARLIN_MKOCTFILE} --mex -I${MARLIN_EXT_ROOT} -o ${out} ${sources}
    WORKING_DIRECTORY ${work}
    DEPENDS ${sources} ${headers}
    COMMENT "Building ${name}.mex for Octave"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY MARLIN_OCTAVE_OUTPUTS ${out})
  # For the package INDEX: each function under its group folder's name.
  get_filename_component(category ${dir} NAME)
  set_property(GLOBAL APPEND PROPERTY MARLIN_OCTAVE_INDEX "${category}:${name}")
  if(EXISTS ${dir}/${name}.m)
    set(help ${MARLIN_OCTAVE_MODULE_DIR}/${name}.m)
    add_custom_command(OUTPUT ${help}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dir}/${name}.m ${help}
      DEPENDS ${dir}/${name}.m
      VERBATIM)
    set_property(GLOBAL APPEND PROPERTY MARLIN_OCTAVE_OUTPUTS ${help})
  endif()
endfunction()
