# Read by cpack for each generator: the installer holds what the user's zip holds, in one
# piece; the debug information stays in its own zip.
if(CPACK_GENERATOR STREQUAL "NSIS")
    unset(CPACK_COMPONENTS_ALL)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
    set(CPACK_MONOLITHIC_INSTALL ON)
endif()
