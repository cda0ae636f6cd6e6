# What a Windows user is handed: one folder, which `cmake --install` puts in place and `cpack`
# zips (scripts/package-windows.sh), holding the lists below. The programs find the two
# reference DLLs beside themselves. In the zip (and with `cmake --install --strip`) every
# program and DLL is stripped and names its debug information, which goes in a zip of its own,
# for reading a user's crash with gdb or addr2line.
#
# To add a program of ours, add its target to quarnel_test_windows_programs; a file, to
# quarnel_test_windows_files. The installer (NSIS, below) holds the same folder.
set(quarnel_test_windows_programs quarnel_test quarnel-check)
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

# The installer, quarnel_test-1.00-win64.exe (-win32.exe), made with CPack's NSIS generator and
# Debian's makensis: the same folder, in the system's folder of programs, with a Start-menu
# entry for the window and an uninstaller that takes all of it away again. What differs from
# the zips is set for NSIS alone in windows/CPackOptions.cmake.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/windows/CPackOptions.cmake")
# Values reach makensis as written here, quotes and backslashes included.
set(CPACK_VERBATIM_VARIABLES ON)
if(QUARNEL_TEST_WINDOWS_BITS EQUAL 64)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
endif()
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${PROJECT_NAME}")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${PROJECT_NAME}")
set(CPACK_PACKAGE_EXECUTABLES quarnel_test quarnel_test)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
# The program's own icon for the installer, the uninstaller and the entry in the system's list
# of programs.
set(icon "${PROJECT_SOURCE_DIR}/desktop/icons/quarnel_test.ico")
set(CPACK_NSIS_MUI_ICON "${icon}")
set(CPACK_NSIS_MUI_UNIICON "${icon}")
set(CPACK_NSIS_INSTALLED_ICON_NAME quarnel_test.exe)
set(CPACK_NSIS_DISPLAY_NAME "${PROJECT_NAME} ${QUARNEL_TEST_SHOWN_VERSION}")
# The installer's title and its folder in the Start menu; the system's list of programs shows
# the version beside the name.
set(CPACK_NSIS_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The uninstaller takes away the key that names the install folder, and the vendor's key above
# it, once nothing else is in it (its own commands come before it deletes the first).
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "DeleteRegKey SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\\${PROJECT_NAME}\"
DeleteRegKey /ifempty SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\"")
# The programs change nothing in the system: no PATH entry is offered.
set(CPACK_NSIS_MODIFY_PATH OFF)
include(CPack)

# The build makes the installer once what it holds is built, and again whenever that changes,
# for its test (tests/windows/form1_driver_test.cpp).
find_program(QUARNEL_TEST_MAKENSIS makensis)
if(QUARNEL_TEST_MAKENSIS)
    set(QUARNEL_TEST_INSTALLER "${PROJECT_BINARY_DIR}/package/${QUARNEL_TEST_WINDOWS_PACKAGE}.exe"
        CACHE INTERNAL "The Windows installer the build makes")
    set(held "")
    foreach(target IN LISTS binaries)
        list(APPEND held "$<TARGET_FILE:${target}>")
    endforeach()
    add_custom_command(OUTPUT "${QUARNEL_TEST_INSTALLER}"
        COMMAND "${CMAKE_CPACK_COMMAND}" -G NSIS -B "${PROJECT_BINARY_DIR}/package"
                --config "${PROJECT_BINARY_DIR}/CPackConfig.cmake"
        DEPENDS ${binaries} ${held} ${debug_files} ${quarnel_test_windows_files}
                "${CMAKE_CURRENT_LIST_FILE}" "${CPACK_PROJECT_CONFIG_FILE}"
        WORKING_DIRECTORY "${PROJECT_BINARY_DIR}" VERBATIM)
    add_custom_target(windows_installer ALL DEPENDS "${QUARNEL_TEST_INSTALLER}")
endif()
