# Debian's header-only packages (fast_float, nlohmann-json, CLI11) serve any target, but their
# headers sit in /usr/include beside the build machine's C library, which a cross compiler must
# never see. Here each package's own header folder is linked into a folder of the build's, and a
# small package configuration beside it makes find_package() give the usual target for it.
set(host_headers "${PROJECT_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${host_headers}/include")

function(quarnel_test_host_header_package package target folder version_file)
    if(NOT EXISTS "/usr/include/${folder}")
        return()
    endif()
    file(CREATE_LINK "/usr/include/${folder}" "${host_headers}/include/${folder}" SYMBOLIC)
    set(config "${host_headers}/${package}")
    file(WRITE "${config}/${package}Config.cmake"
         "if(NOT TARGET ${target})\n"
         "    add_library(${target} INTERFACE IMPORTED)\n"
         "    set_target_properties(${target} PROPERTIES\n"
         "        INTERFACE_INCLUDE_DIRECTORIES \"${host_headers}/include\")\n"
         "endif()\n")
    # The package's own version rules; headers alone suit a target of any pointer size.
    file(WRITE "${config}/${package}ConfigVersion.cmake"
         "include(\"${version_file}\")\n"
         "set(PACKAGE_VERSION_UNSUITABLE FALSE)\n")
    set(${package}_DIR "${config}" CACHE PATH "The header-only ${package} for the target" FORCE)
endfunction()

quarnel_test_host_header_package(FastFloat FastFloat::fast_float fast_float
    /usr/lib/cmake/FastFloat/FastFloatConfigVersion.cmake)
quarnel_test_host_header_package(nlohmann_json nlohmann_json::nlohmann_json nlohmann
    /usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
quarnel_test_host_header_package(CLI11 CLI11::CLI11 CLI
    /usr/share/cmake/CLI11/CLI11ConfigVersion.cmake)
