# What a Windows user is handed: one folder, which `cmake --install` puts in place and `cpack`
# zips (scripts/package-windows.sh), holding the lists below. The programs find the two
# reference DLLs beside themselves. In the zip (and with `cmake --install --strip`) every
# program and DLL is stripped and names its debug information, which goes in a zip of its own,
# for reading a user's crash with gdb or addr2line.
#
# To add a program of ours (the window), add its target to quarnel_test_windows_programs; a
# file, to quarnel_test_windows_files. An installer made from the same lists needs only its
# generator added to CPACK_GENERATOR.
set(quarnel_test_windows_programs quarnel-check)
set(quarnel_test_windows_libraries quarnel tlbinf32)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QUARNEL_TEST_WINDOWS_BITS 64)
    set(QUARNEL_TEST_WINDOWS_OTHER_BITS 32)
else()
    set(QUARNEL_TEST_WINDOWS_BITS 32)
    set(QUARNEL_TEST_WINDOWS_OTHER_BITS 64)
endif()
set(QUARNEL_TEST_WINDOWS_TITLE
    "quarnel_test ${QUARNEL_TEST_SHOWN_VERSION} for Windows (${QUARNEL_TEST_WINDOWS_BITS}-bit)")
string(LENGTH "${QUARNEL_TEST_WINDOWS_TITLE}" title_length)
string(REPEAT "=" ${title_length} QUARNEL_TEST_WINDOWS_RULE)
# Text files as Notepad reads them everywhere, with CR LF.
set(generated "${PROJECT_BINARY_DIR}/windows-package")
configure_file("${PROJECT_SOURCE_DIR}/LICENSE" "${generated}/LICENSE.txt" COPYONLY)
file(READ "${generated}/LICENSE.txt" licence)
file(CONFIGURE OUTPUT "${generated}/LICENSE.txt" CONTENT "${licence}" NEWLINE_STYLE CRLF)
configure_file("${CMAKE_CURRENT_LIST_DIR}/windows/README.txt.in" "${generated}/README.txt" @ONLY
               NEWLINE_STYLE CRLF)
set(quarnel_test_windows_files "${generated}/LICENSE.txt" "${generated}/README.txt")

set(binaries ${quarnel_test_windows_programs} ${quarnel_test_windows_libraries})
install(TARGETS ${binaries}
        RUNTIME DESTINATION . COMPONENT programs
        # Nothing links against our DLLs: their import libraries stay out.
        ARCHIVE DESTINATION lib COMPONENT import_libraries EXCLUDE_FROM_ALL)
install(FILES ${quarnel_test_windows_files} DESTINATION . COMPONENT programs)

# A target's file name, known when the target is made (OUTPUT, below, takes no generator
# expression that names a target).
function(windows_file_name target result)
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    get_target_property(suffix ${target} SUFFIX)
    if(NOT suffix)
        get_target_property(type ${target} TYPE)
        set(suffix "${CMAKE_${type}_SUFFIX}")
        if(type STREQUAL "EXECUTABLE")
            set(suffix "${CMAKE_EXECUTABLE_SUFFIX}")
        endif()
    endif()
    set(${result} "${name}${suffix}" PARENT_SCOPE)
endfunction()

# The debug information of each, apart, as <file>.debug; a stripped file names it.
set(debug_files "")
foreach(target IN LISTS binaries)
    windows_file_name(${target} file_name)
    set(debug_file "${generated}/debug/${file_name}.debug")
    add_custom_command(OUTPUT "${debug_file}"
        COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "$<TARGET_FILE:${target}>" "${debug_file}"
        DEPENDS ${target} VERBATIM)
    list(APPEND debug_files "${debug_file}")
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" \"--add-gnu-debuglink=${debug_file}\"
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file_name}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()" COMPONENT programs)
endforeach()
add_custom_target(windows_debug_files ALL DEPENDS ${debug_files})
install(FILES ${debug_files} DESTINATION . COMPONENT debug EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VERSION "${QUARNEL_TEST_SHOWN_VERSION}")
set(CPACK_PACKAGE_VENDOR "The ${PROJECT_NAME} developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE "${generated}/LICENSE.txt")
set(CPACK_SYSTEM_NAME "win${QUARNEL_TEST_WINDOWS_BITS}")
# The zips' names, and the folder in them: quarnel_test-1.00-win64.
set(QUARNEL_TEST_WINDOWS_PACKAGE "${PROJECT_NAME}-${QUARNEL_TEST_SHOWN_VERSION}-${CPACK_SYSTEM_NAME}")
set(CPACK_PACKAGE_FILE_NAME "${QUARNEL_TEST_WINDOWS_PACKAGE}")
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
# One zip for the user, one of the debug information.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL programs debug)
set(CPACK_ARCHIVE_PROGRAMS_FILE_NAME "${QUARNEL_TEST_WINDOWS_PACKAGE}")
set(CPACK_ARCHIVE_DEBUG_FILE_NAME "${QUARNEL_TEST_WINDOWS_PACKAGE}-debug")
include(CPack)
