# Writes the help text of an Octave face (NAME.oct) from its help file
# NAME.m, as `help` prints that file beside a NAME.mex: each line without
# its comment mark.
#
#   cmake -DIN=NAME.m -DOUT=NAME_help.h -P octave_help.cmake
if(NOT DEFINED IN OR NOT DEFINED OUT)
  message(FATAL_ERROR "octave_help.cmake: give IN and OUT")
endif()
file(READ ${IN} text)
string(REGEX REPLACE "(^|\n)[%#]+" "\\1" text "${text}")
if(text MATCHES "\\)marlin_help\"")
  message(FATAL_ERROR "octave_help.cmake: ${IN} holds the text's closing mark")
endif()
set(header "// Made from ${IN} by octave_help.cmake.\n")
string(APPEND header "static const char* const marlin_help_text = R\"marlin_help(${text})marlin_help\";\n")
file(WRITE ${OUT}.new "${header}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
