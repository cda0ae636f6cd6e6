# quarnel_test_windows_identity(TARGET DESCRIPTION [ICON FILE] [MANIFEST TEMPLATE]): the
# version record of one of our Windows programs or DLLs (product quarnel_test, version 1.00,
# 1.0.0.0, the description, the licence), from windows/identity.rc.in; for a program also its
# manifest (MANIFEST, or windows/program.manifest.in of the command-line programs), and its
# icon when it has one.
function(quarnel_test_windows_identity target description)
    cmake_parse_arguments(PARSE_ARGV 2 identity "" "ICON;MANIFEST" "")
    get_target_property(type ${target} TYPE)
    set(identity_name "${target}")
    set(identity_description "${description}")
    set(identity_file "$<TARGET_FILE_NAME:${target}>")
    set(generated "${CMAKE_CURRENT_BINARY_DIR}/identity/${target}")
    set(identity_resources "")
    set(read "")
    if(identity_ICON)
        # The first icon of a program is the one that the system shows for its file.
        string(APPEND identity_resources "1 ICON \"${identity_ICON}\"\n")
        list(APPEND read "${identity_ICON}")
    endif()
    if(type STREQUAL "EXECUTABLE")
        set(identity_type VFT_APP)
        if(NOT identity_MANIFEST)
            set(identity_MANIFEST "${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in")
        endif()
        configure_file("${identity_MANIFEST}" "${generated}/${target}.manifest" @ONLY)
        # 1 is the manifest that a process is started with, 24 the type of manifests.
        string(APPEND identity_resources "1 24 \"${generated}/${target}.manifest\"\n")
        list(APPEND read "${generated}/${target}.manifest")
    else()
        set(identity_type VFT_DLL)
    endif()
    configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/identity.rc.in" "${generated}/identity.rc.in"
                   @ONLY)
    # The file's own name is known once the target's properties are final.
    file(GENERATE OUTPUT "${generated}/identity.rc" INPUT "${generated}/identity.rc.in")
    target_sources(${target} PRIVATE "${generated}/identity.rc")
    # windres reads them: a change to one makes the resources again.
    set_source_files_properties("${generated}/identity.rc" TARGET_DIRECTORY ${target}
                                PROPERTIES OBJECT_DEPENDS "${read}")
endfunction()
