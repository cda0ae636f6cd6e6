# Runs quarnel-check once and judges it by its exit status and what it wrote, as a user would:
#   cmake -DCOMMAND=<program|argument|...> -DSTATUS=<n> [-DMATCH=<regex|regex|...>]
#         [-DNO_MATCH=<regex|...>] [-DWORKING_DIRECTORY=<folder>] [-DOUTPUT_FILE=<file>]
#         -P run_check.cmake
# The parts of COMMAND and the expressions are separated by "|"; each expression must match
# (MATCH) or must not match (NO_MATCH) standard output and standard error together. With
# OUTPUT_FILE, standard output is written to that file too, for a later run to read.
cmake_policy(SET CMP0007 NEW)
string(REPLACE "|" ";" command "${COMMAND}")
if(NOT WORKING_DIRECTORY)
    set(WORKING_DIRECTORY ".")
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err TIMEOUT 120 WORKING_DIRECTORY "${WORKING_DIRECTORY}")
if(OUTPUT_FILE)
    file(WRITE "${OUTPUT_FILE}" "${out}")
endif()
set(all "${out}${err}")
set(problems "")
if(NOT status STREQUAL "${STATUS}")
    string(APPEND problems "exit status ${status}, expected ${STATUS}\n")
endif()
string(REPLACE "|" ";" wanted "${MATCH}")
foreach(expression IN LISTS wanted)
    if(NOT all MATCHES "${expression}")
        string(APPEND problems "no match for: ${expression}\n")
    endif()
endforeach()
string(REPLACE "|" ";" unwanted "${NO_MATCH}")
foreach(expression IN LISTS unwanted)
    if(all MATCHES "${expression}")
        string(APPEND problems "unwanted match for: ${expression}\n")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "${problems}--- standard output:\n${out}--- standard error:\n${err}")
endif()
