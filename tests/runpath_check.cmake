# The program finds its outside libraries only relative to itself: every RUNPATH entry starts
# with $ORIGIN, the first is $ORIGIN itself, and there is no absolute path into the build tree,
# no "." and no empty entry (the loader reads an empty one as the current directory).
# Usage: cmake -DPROGRAM=<file> -P runpath_check.cmake
cmake_policy(SET CMP0007 NEW)
execute_process(COMMAND readelf --dynamic "${PROGRAM}" OUTPUT_VARIABLE dynamic
                COMMAND_ERROR_IS_FATAL ANY)
if(dynamic MATCHES "\\(RPATH\\)")
    message(FATAL_ERROR "an RPATH, which LD_LIBRARY_PATH cannot override:\n${dynamic}")
endif()
if(NOT dynamic MATCHES "\\(RUNPATH\\)[^\n]*\\[([^]\n]*)\\]")
    message(FATAL_ERROR "no RUNPATH:\n${dynamic}")
endif()
set(runpath "${CMAKE_MATCH_1}")
string(REPLACE ":" ";" entries "${runpath}")
list(LENGTH entries count)
string(REGEX MATCHALL ":" separators "${runpath}")
list(LENGTH separators separator_count)
math(EXPR expected_separators "${count} - 1")
list(GET entries 0 first)
if(NOT first STREQUAL "$ORIGIN" OR NOT separator_count EQUAL expected_separators)
    message(FATAL_ERROR "RUNPATH [${runpath}]: the first entry must be $ORIGIN, none empty")
endif()
foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^\\$ORIGIN(/|$)")
        message(FATAL_ERROR "RUNPATH [${runpath}]: the entry '${entry}' is not under $ORIGIN")
    endif()
endforeach()
