# quarnel-check.exe under wine, judged as its users judge it: by its exit status and what it
# writes (run_check.cmake). The process test of Linux drives the checker through fork, ptys and
# LD_LIBRARY_PATH; here the same contracts are held on Windows' own terms.
set(run_check "${CMAKE_CURRENT_SOURCE_DIR}/run_check.cmake")
string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
set(fixtures "${QUARNEL_TEST_FIXTURE_DIR}")

# Folders where the checker finds a library of ours beside itself, by name: one with the
# fixture whose Byte2 is wrong for 654321, and the same in a folder whose name no ANSI code page
# holds; one for each of the job tests, with a name of its own.
set(beside "${fixtures}/byte2_early_beside")
set(far "${fixtures}/Jürgen/北京")
set(job_folder "${fixtures}/job_test")
set(interrupt_folder "${fixtures}/interrupt_test")
add_custom_target(check_windows_folders ALL
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${beside}" "${far}" "${job_folder}"
            "${interrupt_folder}"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:quarnel-check>" "${beside}/"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:tlbinf32>" "${beside}/"
    COMMAND "${CMAKE_COMMAND}" -E copy "${fixtures}/byte2_early/quarnel.dll" "${beside}/"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:quarnel-check>" "${far}/"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:tlbinf32>" "${far}/"
    COMMAND "${CMAKE_COMMAND}" -E copy "${fixtures}/byte2_early/quarnel.dll" "${far}/"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:quarnel-check>"
            "${job_folder}/quarnel-check-jobtest.exe"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:tlbinf32>" "${job_folder}/"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:quarnel-check>"
            "${interrupt_folder}/quarnel-check-interrupt.exe"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:tlbinf32>" "${interrupt_folder}/"
    VERBATIM)
add_dependencies(check_windows_folders quarnel-check tlbinf32 check_fixtures)

# check_windows(NAME STATUS MATCH PROGRAM ARGUMENT... [NO_MATCH <expressions>]
#               [WORKING_DIRECTORY <folder>] [OUTPUT_FILE <file>]): MATCH holds expressions
# separated by "|", every one of which the output must match, NO_MATCH those it must not;
# OUTPUT_FILE keeps standard output for a later row (run_check.cmake).
function(check_windows name status match program)
    cmake_parse_arguments(PARSE_ARGV 4 row "" "NO_MATCH;WORKING_DIRECTORY;OUTPUT_FILE" "")
    list(JOIN row_UNPARSED_ARGUMENTS "|" arguments)
    set(options "")
    foreach(option IN ITEMS NO_MATCH WORKING_DIRECTORY OUTPUT_FILE)
        if(DEFINED row_${option})
            list(APPEND options "-D${option}=${row_${option}}")
        endif()
    endforeach()
    add_test(NAME check.windows.${name}
             COMMAND "${CMAKE_COMMAND}" "-DCOMMAND=${emulator}|${program}|${arguments}"
                     "-DSTATUS=${status}" "-DMATCH=${match}" ${options} -P "${run_check}")
endfunction()

# The two runs of the first million Longs are the checker as a user runs it, one worker for
# each processor; the others need no more than two.
set(checker "$<TARGET_FILE:quarnel-check>")
check_windows(reference 0 "quarnel +[^\n]*quarnel\\.dll|TLBINF32 +[^\n]*TLBINF32\\.DLL|Every contract holds\\."
              "${checker}" --range 0:1000000)
check_windows(byte2_beside 1 "Long 654321 \\(0x0009FBF1\\): Byte2\\(654321\\) gave 10 \\(0A\\), expected 9 \\(09\\)|Contracts fail: Byte2"
              "${beside}/quarnel-check.exe" --range 0:1000000)
check_windows(byte2_given 1 "Long 654321 \\(0x0009FBF1\\)|Contracts fail: Byte2"
              "${checker}" --quarnel "${fixtures}/byte2_early/quarnel.dll" --range 654000:655000
              --jobs 2)
check_windows(crash 1 "Long 74565 \\(0x00012345\\): Byte1\\(74565\\) crashed with exception 0xC0000005 \\(access violation\\)"
              "${checker}" --quarnel "${fixtures}/byte1_crash/quarnel.dll" --range 74000:75000
              --jobs 2)
check_windows(crash_json 1 "\"exception\": \"0xC0000005\"|\"tool\": \"quarnel-check\""
              "${checker}" --json --quarnel "${fixtures}/byte1_crash/quarnel.dll"
              --range 74000:75000 --jobs 2)
check_windows(hang 1 "Long 1000000 \\(0x000F4240\\): Byte3\\(1000000\\) gave no result within 1\\.00 s"
              "${checker}" --quarnel "${fixtures}/byte3_hang/quarnel.dll" --range 999990:1000010
              --time-limit 1 --jobs 2)
check_windows(missing_library 2 "cannot load quarnel from [^\n]*quarnel\\.dll: "
              "${checker}" --quarnel "${fixtures}/none/quarnel.dll" --range 0:10)
check_windows(usage 2 "quarnel-check: unknown argument: --bogus" "${checker}" --bogus)
# Options begin with "-" on Windows too: "/json" is no option but an argument, which it takes
# none of.
check_windows(slash_option 2 "quarnel-check: unknown argument: /json" "${checker}" /json
              --range 0:10)

# Paths as they are, whatever the code page: the checker and the libraries in a folder named in
# letters of two scripts, each library read for its digest, and the reports of two parts of a
# range written there and joined, by their names and by a wildcard, as Windows programs expand
# one.
# (CMake's expressions have no counted repeat.)
string(REPEAT "[0-9a-f]" 64 sha256)
set(digest "\r?\n +sha256 ${sha256}\r?\n")
set(far_text "[^\n]*\\\\Jürgen\\\\北京\\\\")
# In the JSON document the names are escaped: Jürgen\北京 is J\u00fcrgen\\\u5317\u4eac.
set(far_json "J\\\\u00fcrgen[\\\\]+\\\\u5317\\\\u4eac[\\\\]+")
set(far_byte2 "Long 654321 \\(0x0009FBF1\\): Byte2\\(654321\\) gave 10")
check_windows(far_beside 1
              "quarnel +${far_text}quarnel\\.dll${digest}|TLBINF32 +${far_text}TLBINF32\\.DLL${digest}|${far_byte2}"
              "${far}/quarnel-check.exe" --range 654000:655000 --jobs 2)
check_windows(far_part1 1 "${far_json}quarnel\\.dll|\"sha256\": \"${sha256}\""
              "${far}/quarnel-check.exe" --json --range 654000:655000 --jobs 2
              NO_MATCH "\"sha256\": \"\"" OUTPUT_FILE "${far}/part 1.json")
check_windows(far_part2 0 "${far_json}TLBINF32\\.DLL|\"sha256\": \"${sha256}\""
              "${checker}" --json --quarnel "${far}/quarnel.dll" --tlbinf32 "${far}/TLBINF32.DLL"
              --range 655001:656000 --jobs 2 NO_MATCH "\"sha256\": \"\""
              OUTPUT_FILE "${far}/part 2.json")
set_tests_properties(check.windows.far_part1 check.windows.far_part2 PROPERTIES
                     FIXTURES_SETUP far_parts)
set(joined "quarnel +${far_text}quarnel\\.dll${digest}|Longs +654000 to 656000 |${far_byte2}")
check_windows(far_merge 1 "${joined}" "${checker}" --merge "${far}/part 1.json" "${far}/part 2.json"
              --range 654000:656000)
# (Relative, so that wine quotes no blank in the build's own folder, which would keep it as it
# is.)
check_windows(merge_wildcard 1 "${joined}" "${checker}" --merge "part*.json"
              --range 654000:656000 WORKING_DIRECTORY "${far}")
set_tests_properties(check.windows.far_merge check.windows.merge_wildcard PROPERTIES
                     FIXTURES_REQUIRED far_parts)
# And on a console, as the characters they are.
add_test(NAME check.windows.far_console
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/windows_console_test.sh"
                 ${CMAKE_CROSSCOMPILING_EMULATOR} "${checker}" "${far}")
set_tests_properties(check.windows.far_console PROPERTIES TIMEOUT 60)

# DLLs as they are really built. One that needs a DLL beside it finds it there, held against an
# earlier build loaded apart from it; the same DLL in a folder without what it needs is refused
# as such, and never takes a DLL of that name from the current folder. A DLL for the other
# machine, and one that exports its functions only under decorated names, are named as such.
check_windows(helper_beside 1
              "quarnel +[^\n]*needs_helper\\\\quarnel\\.dll|Byte2\\(654321\\): new 9 \\(09\\), old 10 \\(0A\\)"
              "${checker}" --quarnel "${fixtures}/needs_helper/quarnel.dll"
              --against "${fixtures}/byte2_early/quarnel.dll" --range 654000:655000 --jobs 2)
check_windows(against_wrong_helper 2
              "cannot load the earlier quarnel from [^\n]*helper_elsewhere\\\\quarnel\\.dll: a DLL that it needs is missing \\(error 126\\)"
              "${checker}" --against "${fixtures}/helper_elsewhere/quarnel.dll"
              --range 654000:655000 --jobs 2 WORKING_DIRECTORY "${fixtures}/wrong_helper")
if(QUARNEL_TEST_MINGW_ARCH STREQUAL "i686")
    set(other_machine "64-bit \\(x64\\) DLL: use the 64-bit")
else()
    set(other_machine "32-bit \\(x86\\) DLL: use the 32-bit")
endif()
check_windows(other_machine 2
              "cannot load quarnel from [^\n]*other_machine\\\\quarnel\\.dll: a ${other_machine} quarnel-check\\.exe"
              "${checker}" --quarnel "${fixtures}/other_machine/quarnel.dll" --range 0:10)
check_windows(decorated 1
              "missing Byte0 Byte1 Byte2 Byte3 DwordFromBytes ParseDword|Byte0 is exported only under its decorated name _Byte0@4: export it under its plain name too, with a \\.def file \\(EXPORTS Byte0\\)|ParseDword is exported only under its decorated name _ParseDword@12"
              "${checker}" --quarnel "${fixtures}/decorated/quarnel.dll" --range 0:10)

# A 32-bit DLL built __cdecl is named so, and its functions are not called; on 64-bit Windows,
# with one convention, it is a right quarnel.
if(QUARNEL_TEST_MINGW_ARCH STREQUAL "i686")
    check_windows(cdecl 1
                  "Byte0 is built __cdecl: it left its 4 bytes of arguments on the stack|ParseDword is built __cdecl: it left its 12 bytes|Byte0 +missing  not taken \\(see above\\), not called"
                  "${checker}" --quarnel "${fixtures}/cdecl/quarnel.dll" --range 0:100000 --jobs 2)
else()
    check_windows(cdecl 0 "Every contract holds\\." "${checker}" --quarnel "${fixtures}/cdecl/quarnel.dll"
                  --range 0:100000 --jobs 2)
endif()

# The verdict as JUnit XML, in the file named, and a file that cannot be written told at once.
set(junit "${CMAKE_CURRENT_BINARY_DIR}/junit.xml")
add_test(NAME check.windows.junit
         COMMAND "${CMAKE_COMMAND}"
                 "-DCOMMAND=${emulator}|${checker}|--quarnel|${fixtures}/byte1_crash/quarnel.dll|--range|74000:75000|--jobs|2|--junit|${junit}"
                 -DSTATUS=1 "-DMATCH=Contracts fail: Byte1" "-DFILE=${junit}"
                 "-DFILE_MATCH=^<[?]xml version=\"1.0\" encoding=\"UTF-8\"[?]>|<testcase classname=\"quarnel\" name=\"Byte1\">|message=\"1 failure in 1001 calls, of which 1 crashed, hung or ended the process\" type=\"unreturned\">Long 74565 [(]0x00012345[)]: Byte1[(]74565[)] crashed with exception 0xC0000005"
                 -P "${run_check}")
check_windows(junit_unwritable 2 "quarnel-check: cannot write the JUnit report [^\n]*no_such_folder.junit[.]xml: No such file or directory"
              "${checker}" --junit "${fixtures}/no_such_folder/junit.xml" --range 0:10)

# Libraries that misbehave while they are loaded, or write to standard output and error, and
# start a process that holds what it inherited for 30 s: none of it reaches the report, and the
# checker ends at once.
check_windows(load_hangs 1 "loading it did not finish within 1\\.00 s"
              "${checker}" --quarnel "${fixtures}/load_hangs/quarnel.dll" --range 0:10
              --time-limit 1 --jobs 2)
check_windows(load_aborts 1 "quarnel   not loaded: [^\n]*load_aborts[^\n]*quarnel\\.dll\n +loading it ended the process with exception 0x40000015 \\(aborted\\)"
              "${checker}" --quarnel "${fixtures}/load_aborts/quarnel.dll" --range 0:10
              --jobs 2)
# The first line as the library wrote it, without the CR of its CR LF (and with "." for each
# "[": CMake would read one as opening a bracket in the list of expressions).
check_windows(noisy 0 "Output    the libraries wrote [0-9]+ bytes to standard output and error; the first line:\r?\n +�.31mnoisy�.0m on standard error\r?\n|Every contract holds\\."
              "${checker}" --quarnel "${fixtures}/noisy/quarnel.dll" --range 0:10 --jobs 2)
set_tests_properties(check.windows.noisy PROPERTIES TIMEOUT 25)
# A library that ends the process through its exit, with the code of an access violation for
# its status, ended it: it did not crash.
check_windows(exits_as_crash 1
              "Long 7 \\(0x00000007\\): Byte0\\(7\\) ended the process with exit status -1073741819"
              "${checker}" --quarnel "${fixtures}/exits_as_crash/quarnel.dll" --range 0:10
              --jobs 2 NO_MATCH "access violation")
# A library whose code for being unloaded (DLL_PROCESS_DETACH) never ends fails, and its
# functions are checked all the same: no process of the checker ends by running that code.
check_windows(unload_hangs 1
              "unloading it did not finish within 1\\.00 s|Byte0 +1001 +0|Contracts fail: unloading quarnel"
              "${checker}" --quarnel "${fixtures}/unload_hangs/quarnel.dll" --range 0:1000
              --time-limit 1 --jobs 2)
set_tests_properties(check.windows.unload_hangs PROPERTIES TIMEOUT 30)

# No worker outlives the checker, not even a checker that is killed.
add_test(NAME check.windows.job
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/windows_job_test.sh"
                 ${CMAKE_CROSSCOMPILING_EMULATOR} "${job_folder}/quarnel-check-jobtest.exe"
                 "${fixtures}/byte3_hang/quarnel.dll")
set_tests_properties(check.windows.job PROPERTIES TIMEOUT 60)
# Nor an interrupted one, which ends with the status that Windows gives an interrupted program.
add_test(NAME check.windows.interrupted
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/windows_job_test.sh"
                 ${CMAKE_CROSSCOMPILING_EMULATOR} "${interrupt_folder}/quarnel-check-interrupt.exe"
                 "${fixtures}/byte3_hang/quarnel.dll" INT)
set_tests_properties(check.windows.interrupted PROPERTIES TIMEOUT 60)

# The checker is one folder with the two DLLs: no DLL of the compiler's beside it.
add_test(NAME check.windows.imports
         COMMAND "${CMAKE_COMMAND}" -DOBJDUMP=${CMAKE_OBJDUMP}
                 -DQUARNEL=$<TARGET_FILE:quarnel> -DTLBINF32=$<TARGET_FILE:tlbinf32>
                 "-DPROGRAMS=$<TARGET_FILE:quarnel-check>" -P
                 "${PROJECT_SOURCE_DIR}/tests/windows_exports_check.cmake")

# What a Windows user is handed: the zip holds the files listed, stripped, and runs where it is
# unzipped; `cmake --install` puts the checker and both DLLs in one folder, which runs; and the
# checker and both DLLs carry their version record, the checker its manifest.
set(package_folder "${CMAKE_CURRENT_BINARY_DIR}/package_test")
add_test(NAME check.windows.package
         COMMAND "${CMAKE_COMMAND}" "-DCPACK=${CMAKE_CPACK_COMMAND}" "-DOBJDUMP=${CMAKE_OBJDUMP}"
                 "-DBUILD=${PROJECT_BINARY_DIR}" "-DFOLDER=${package_folder}"
                 "-DNAME=${QUARNEL_TEST_WINDOWS_PACKAGE}"
                 -P "${CMAKE_CURRENT_SOURCE_DIR}/windows_package_check.cmake")
set_tests_properties(check.windows.package PROPERTIES FIXTURES_SETUP windows_zip)
set(unzipped "${package_folder}/unzipped/${QUARNEL_TEST_WINDOWS_PACKAGE}")
check_windows(unzipped 0 "quarnel +[^\n]*unzipped\\\\${QUARNEL_TEST_WINDOWS_PACKAGE}\\\\quarnel\\.dll|Every contract holds\\."
              "${unzipped}/quarnel-check.exe" --range 0:100000 --jobs 2)
set_tests_properties(check.windows.unzipped PROPERTIES FIXTURES_REQUIRED windows_zip)

set(install_folder "${CMAKE_CURRENT_BINARY_DIR}/install_test")
add_test(NAME check.windows.install
         COMMAND "${CMAKE_COMMAND}" --install "${PROJECT_BINARY_DIR}" --prefix "${install_folder}")
set_tests_properties(check.windows.install PROPERTIES FIXTURES_SETUP windows_install)
check_windows(installed 0 "quarnel +[^\n]*install_test\\\\quarnel\\.dll|TLBINF32 +[^\n]*install_test\\\\TLBINF32\\.DLL|Every contract holds\\."
              "${install_folder}/quarnel-check.exe" --range 0:100000 --jobs 2)
set_tests_properties(check.windows.installed PROPERTIES FIXTURES_REQUIRED windows_install)

add_executable(version_record version_record.cpp)
target_include_directories(version_record PRIVATE "${PROJECT_SOURCE_DIR}/libraries")
target_link_libraries(version_record PRIVATE version shell32)
quarnel_test_warnings(version_record)
set(identity "FileVersion: 1\\.00\r?\n|ProductName: quarnel_test\r?\n|ProductVersion: 1\\.00\r?\n|LegalCopyright: [^\n]*MIT License")
check_windows(identity_checker 0
              "version 1\\.0\\.0\\.0, a program|${identity}|OriginalFilename: quarnel-check\\.exe|FileDescription: quarnel-check: |level=\"asInvoker\"|supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\""
              "$<TARGET_FILE:version_record>" "${unzipped}/quarnel-check.exe")
check_windows(identity_libraries 0
              "version 1\\.0\\.0\\.0, a DLL|${identity}|OriginalFilename: quarnel\\.dll|OriginalFilename: TLBINF32\\.DLL|FileDescription: quarnel |FileDescription: TLBINF32 "
              "$<TARGET_FILE:version_record>" "${unzipped}/quarnel.dll" "${unzipped}/TLBINF32.DLL"
              NO_MATCH "manifest:")
set_tests_properties(check.windows.identity_checker check.windows.identity_libraries PROPERTIES
                     FIXTURES_REQUIRED windows_zip)
