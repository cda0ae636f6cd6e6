# Run by CPack on the staged tree, after `cmake --install` has filled it and before the Debian
# package is made of it: what belongs to the package alone, never to a prefix install.
# - The .comment sections (the compilers' names and versions) are stripped, as Debian's own
#   packaging does.
# - lintian's overrides go where lintian reads them.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}/bin")
    message(FATAL_ERROR "No staged programs in ${root}/bin")
endif()

file(GLOB binaries "${root}/bin/*" "${root}/lib/quarnel_test/*")
foreach(binary IN LISTS binaries)
    file(READ "${binary}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(COMMAND "${CPACK_QUARNEL_TEST_STRIP}" --remove-section=.comment "${binary}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Could not strip .comment from ${binary}")
    endif()
endforeach()

# Copied, not installed: file(INSTALL) would put CPack's DESTDIR in front of the path again.
set(overrides "${root}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_QUARNEL_TEST_LINTIAN_OVERRIDES}" "${overrides}/${CPACK_PACKAGE_NAME}")
file(CHMOD "${overrides}/${CPACK_PACKAGE_NAME}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
     WORLD_READ)
