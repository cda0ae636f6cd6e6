# Fails when a test program holds tests that none of its CTest entries runs:
#   cmake -DCOMMAND=<program|argument|...> -DFORM=gtest|qt [-DPICKED=<name|...>]
#         -P left_out_check.cmake
# With gtest, COMMAND lists the tests outside every entry's filter (--gtest_list_tests with the
# filters negated); with qt, it lists every test function (-functions), and PICKED names those
# that the entries run. The parts of COMMAND and of PICKED are separated by "|".
cmake_policy(SET CMP0007 NEW)
string(REPLACE "|" ";" command "${COMMAND}")
string(REPLACE "|" ";" picked "${PICKED}")
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err TIMEOUT 120)
if(NOT status STREQUAL "0")
    # As it was written, unwrapped: it may say why the test is skipped.
    message(NOTICE "${out}${err}")
    message(FATAL_ERROR "the listing ended with ${status}")
endif()

# Whatever else is written (the runner's greeting, an emulator's notes) has neither form.
string(REPLACE ";" "\\;" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
set(left_out "")
set(suite "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "\r$" "" line "${line}")
    if(FORM STREQUAL "qt")
        if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
            list(FIND picked "${CMAKE_MATCH_1}" at)
            if(at EQUAL -1)
                list(APPEND left_out "${CMAKE_MATCH_1}")
            endif()
        endif()
    elseif(line MATCHES "^([A-Za-z0-9_/]+\\.)( .*)?$")
        # "Suite." or "Prefix/Suite.", then its tests indented: "  Test", "  Test/0  # ...".
        set(suite "${CMAKE_MATCH_1}")
    elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)")
        list(APPEND left_out "${suite}${CMAKE_MATCH_1}")
    endif()
endforeach()
if(left_out)
    list(JOIN left_out "\n  " names)
    message(FATAL_ERROR "no CTest entry runs these tests:\n  ${names}")
endif()
