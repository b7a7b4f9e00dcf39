# Scripts a web view runs that the program injects itself (not page files):
# each stays a .js file of its own, linted and tested like the page's, and is
# built into the program as a C++ string.
#
# Included, it defines
#   solvane_embed_script(<target> <symbol> <file.js>)
# which gives <target> the header "injected/<file.js>.hpp" (in its binary
# folder) defining `inline constexpr std::string_view <symbol>`; a change to
# the script regenerates it. Run with -P, it writes one such header:
#   cmake -DINPUT=<file.js> -DOUTPUT=<header> -DSYMBOL=<symbol> -P embed_script.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ ${INPUT} text)
  set(delimiter "SOLVANE_JS")
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} contains the end of the raw string it is wrapped in")
  endif()
  get_filename_component(name ${INPUT} NAME)
  file(WRITE ${OUTPUT}.new
    "// Generated at build time from ${name}: edit that file.\n"
    "#pragma once\n\n#include <string_view>\n\n"
    "inline constexpr std::string_view ${SYMBOL} = R\"${delimiter}(${text})${delimiter}\";\n")
  file(RENAME ${OUTPUT}.new ${OUTPUT})
  return()
endif()

set(SOLVANE_EMBED_SCRIPT_TOOL ${CMAKE_CURRENT_LIST_FILE})
function(solvane_embed_script target symbol file)
  get_filename_component(input ${file} ABSOLUTE)
  get_filename_component(name ${file} NAME)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/embedded-scripts)
  set(output ${dir}/injected/${name}.hpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -P ${SOLVANE_EMBED_SCRIPT_TOOL}
    DEPENDS ${input} ${SOLVANE_EMBED_SCRIPT_TOOL}
    COMMENT "Embedding ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
