# quarnel_test_windows_identity(TARGET DESCRIPTION): the version record of one of our Windows
# programs or DLLs (product quarnel_test, version 1.00, 1.0.0.0, the description, the licence),
# and for a program its manifest (program.manifest.in), from windows/identity.rc.in.
function(quarnel_test_windows_identity target description)
    get_target_property(type ${target} TYPE)
    set(identity_name "${target}")
    set(identity_description "${description}")
    set(identity_file "$<TARGET_FILE_NAME:${target}>")
    set(generated "${CMAKE_CURRENT_BINARY_DIR}/identity/${target}")
    if(type STREQUAL "EXECUTABLE")
        set(identity_type VFT_APP)
        configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in"
                       "${generated}/${target}.manifest" @ONLY)
        # 1 is the manifest that a process is started with, 24 the type of manifests.
        set(identity_manifest "1 24 \"${generated}/${target}.manifest\"")
    else()
        set(identity_type VFT_DLL)
        set(identity_manifest "")
    endif()
    configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/identity.rc.in" "${generated}/identity.rc.in"
                   @ONLY)
    # The file's own name is known once the target's properties are final.
    file(GENERATE OUTPUT "${generated}/identity.rc" INPUT "${generated}/identity.rc.in")
    target_sources(${target} PRIVATE "${generated}/identity.rc")
endfunction()
