# The zips that `cpack` makes of a Windows build, as a user and a developer get them: exactly
# the files listed, in one folder named after the package; in the user's zip every program and
# DLL stripped, naming its debug information, which the other zip holds. The user's zip is left
# unzipped in FOLDER/unzipped for the rows that run what it holds.
# Usage: cmake -DCPACK=<cpack> -DOBJDUMP=<objdump> -DBUILD=<build folder> -DFOLDER=<scratch>
#        -DNAME=<package file name> -P windows_package_check.cmake
cmake_policy(SET CMP0007 NEW)
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND "${CPACK}" -G ZIP -B "${FOLDER}" WORKING_DIRECTORY "${BUILD}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${out}")
endif()

set(binaries quarnel_test.exe quarnel-check.exe quarnel.dll TLBINF32.DLL)
set(user_files ${binaries} LICENSE.txt README.txt)
set(debug_files ${binaries})
list(TRANSFORM debug_files APPEND ".debug")
foreach(zip IN ITEMS user debug)
    set(file "${FOLDER}/${NAME}.zip")
    if(zip STREQUAL "debug")
        set(file "${FOLDER}/${NAME}-debug.zip")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${file}" OUTPUT_VARIABLE listing
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "\n$" "" listing "${listing}")
    string(REPLACE "\n" ";" listing "${listing}")
    list(SORT listing)
    set(expected ${${zip}_files})
    list(TRANSFORM expected PREPEND "${NAME}/")
    list(SORT expected)
    if(NOT listing STREQUAL expected)
        message(FATAL_ERROR "${file} holds\n  ${listing}\nnot\n  ${expected}")
    endif()
endforeach()

file(MAKE_DIRECTORY "${FOLDER}/unzipped")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${FOLDER}/${NAME}.zip"
                WORKING_DIRECTORY "${FOLDER}/unzipped" COMMAND_ERROR_IS_FATAL ANY)
foreach(binary IN LISTS binaries)
    execute_process(COMMAND "${OBJDUMP}" -h "${FOLDER}/unzipped/${NAME}/${binary}"
                    OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
    if(sections MATCHES "\\.debug_")
        message(FATAL_ERROR "${binary} in the zip is not stripped:\n${sections}")
    endif()
    if(NOT sections MATCHES "\\.gnu_debuglink" OR NOT sections MATCHES "\\.rsrc")
        message(FATAL_ERROR "${binary} in the zip names no debug file or has no resources:\n${sections}")
    endif()
endforeach()
