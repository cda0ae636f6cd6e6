# Our Windows reference libraries export exactly their functions, under their plain names (no
# stdcall decoration such as Byte0@4), and neither they nor the programs import a runtime DLL of
# the compiler's (libstdc++, libgcc, libwinpthread) or either outside library: a folder of the
# programs and the two libraries runs on its own.
# Usage: cmake -DOBJDUMP=<objdump> -DQUARNEL=<dll> -DTLBINF32=<dll> -DPROGRAMS=<exe;...>
#        -P windows_exports_check.cmake
cmake_policy(SET CMP0007 NEW)

function(exports_of file result)
    execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dump}")
    string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" names "${table}")
    list(TRANSFORM names REPLACE "^\\[ *[0-9]+\\] " "")
    list(SORT names)
    set(${result} "${names}" PARENT_SCOPE)
endfunction()

function(expect_exports file)
    set(expected ${ARGN})
    list(SORT expected)
    exports_of("${file}" exports)
    if(NOT exports STREQUAL expected)
        message(FATAL_ERROR "${file} exports [${exports}], not [${expected}]")
    endif()
endfunction()

expect_exports("${QUARNEL}" Byte0 Byte1 Byte2 Byte3 DwordFromBytes ParseDword)
expect_exports("${TLBINF32}" loword hiword lobyte hibyte)

foreach(file IN LISTS PROGRAMS QUARNEL TLBINF32)
    execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    list(TRANSFORM imports REPLACE "^DLL Name: " "")
    if(NOT imports)
        message(FATAL_ERROR "${file}: no imports found in\n${dump}")
    endif()
    foreach(import IN LISTS imports)
        string(TOLOWER "${import}" name)
        if(name MATCHES "^lib" OR name MATCHES "^(quarnel|tlbinf32)\\.dll$")
            message(FATAL_ERROR "${file} imports ${import}; all imports: ${imports}")
        endif()
    endforeach()
    message(STATUS "${file}: imports ${imports}")
endforeach()
