# The Windows installer: quarnel_test.exe with our two reference DLLs beside it, stripped, a
# Start-menu entry, and an uninstaller that takes all of it away again, made with CPack's NSIS
# generator and Debian's makensis. The build makes it as package/quarnel_test-1.00-win64.exe
# (-win32.exe), for the installer's test (tests/windows/form1_driver_test.cpp).
set(quarnel_test_installer_targets quarnel_test quarnel tlbinf32)
install(TARGETS ${quarnel_test_installer_targets}
        RUNTIME DESTINATION . COMPONENT window
        # Nothing links against our DLLs: their import libraries stay out.
        ARCHIVE DESTINATION lib COMPONENT import_libraries EXCLUDE_FROM_ALL)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(bits 64)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
    set(bits 32)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
endif()
set(CPACK_GENERATOR NSIS)
# Values reach makensis as written here, quotes and backslashes included.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VERSION "${QUARNEL_TEST_SHOWN_VERSION}")
set(CPACK_PACKAGE_VENDOR "The ${PROJECT_NAME} developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_SYSTEM_NAME "win${bits}")
set(installer_name "${PROJECT_NAME}-${QUARNEL_TEST_SHOWN_VERSION}-win${bits}")
set(CPACK_PACKAGE_FILE_NAME "${installer_name}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${PROJECT_NAME}")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${PROJECT_NAME}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
# Only the window and its libraries, in one piece.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};window;/")
set(CPACK_STRIP_FILES ON)
# The Start-menu entry, and the program's own icon for the installer, the uninstaller and the
# entry in the system's list of programs.
set(CPACK_PACKAGE_EXECUTABLES quarnel_test quarnel_test)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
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
# The program changes nothing in the system: no PATH entry is offered.
set(CPACK_NSIS_MODIFY_PATH OFF)
include(CPack)

# Made by the build once what it holds is built, and again whenever that changes.
find_program(QUARNEL_TEST_MAKENSIS makensis)
if(QUARNEL_TEST_MAKENSIS)
    set(QUARNEL_TEST_INSTALLER
        "${PROJECT_BINARY_DIR}/package/${installer_name}.exe" CACHE INTERNAL
        "The Windows installer the build makes")
    set(held "")
    foreach(target IN LISTS quarnel_test_installer_targets)
        list(APPEND held "$<TARGET_FILE:${target}>")
    endforeach()
    add_custom_command(OUTPUT "${QUARNEL_TEST_INSTALLER}"
        COMMAND "${CMAKE_CPACK_COMMAND}" -G NSIS -B "${PROJECT_BINARY_DIR}/package"
                --config "${PROJECT_BINARY_DIR}/CPackConfig.cmake"
        DEPENDS ${quarnel_test_installer_targets} ${held} "${CMAKE_CURRENT_LIST_FILE}"
        WORKING_DIRECTORY "${PROJECT_BINARY_DIR}" VERBATIM)
    add_custom_target(windows_installer ALL DEPENDS "${QUARNEL_TEST_INSTALLER}")
endif()
