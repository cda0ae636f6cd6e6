# Run by CPack after it has made the Debian package. CPack gives any package with a library
# under /usr/lib maintainer scripts that run ldconfig; ours are private to the programs, which
# find them through their RUNPATH, so the scripts only leave the package behind in dpkg's
# database after a removal (a postrm keeps it as "rc" until a purge). The package is made again
# without them.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(tree "${CPACK_TOPLEVEL_DIRECTORY}/without-scripts")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Could not unpack ${package}")
    endif()
    file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
    execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
                    OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Could not make ${package} again")
    endif()
    file(REMOVE_RECURSE "${tree}")
endforeach()
