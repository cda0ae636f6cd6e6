# The program finds its outside libraries beside itself, wherever its folder is copied to: its
# RUNPATH is exactly $ORIGIN, with no absolute path into the build tree and no current
# directory. Usage: cmake -DPROGRAM=<file> -P runpath_check.cmake
execute_process(COMMAND readelf --dynamic "${PROGRAM}" OUTPUT_VARIABLE dynamic
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\\((RPATH|RUNPATH)\\)[^\n]*" paths "${dynamic}")
if(NOT paths STREQUAL "(RUNPATH)            Library runpath: [$ORIGIN]")
    message(FATAL_ERROR "expected a RUNPATH of exactly $ORIGIN, found: ${paths}")
endif()
