# `cpack` in the build folder makes a Debian package of what `cmake --install` puts in place,
# for /usr, with its dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${QUARNEL_TEST_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${QUARNEL_TEST_SHOWN_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "watch a byte-and-word library take a Long apart and put it together")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "quarnel_test lets the developers of the quarnel byte-and-word library
watch it take a signed 32-bit number apart into its four bytes and put
it together again: through quarnel's Byte0 to Byte3 and DwordFromBytes,
through the words and bytes of a second library, TLBINF32, and through
the bit-field function ParseDword.

Reference builds of both libraries come with it; to try a build of your
own, put its folder first in LD_LIBRARY_PATH.")
set(CPACK_PACKAGE_CONTACT "${QUARNEL_TEST_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARNEL_TEST_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The toolkit loads its window-system plugins at run time, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# What only the package carries, added to the staged tree: see PackageFinish.cmake.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageFinish.cmake")
# No maintainer scripts: see PackageWithoutScripts.cmake.
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageWithoutScripts.cmake")
set(CPACK_QUARNEL_TEST_STRIP "${CMAKE_STRIP}")
set(CPACK_QUARNEL_TEST_LINTIAN_OVERRIDES "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides")
include(CPack)
