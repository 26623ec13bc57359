# The Debian package: cpack -G DEB in the build directory (see the README's "Install").
set(CPACK_PACKAGE_NAME hushmoor)
set(CPACK_PACKAGE_VENDOR "The Hushmoor developers")
set(CPACK_PACKAGE_CONTACT "The Hushmoor developers <hushmoor@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person stealth horror game")
set(CPACK_PACKAGE_DESCRIPTION "Sneak through fifteen houses of several storeys while one enemy walks
its rounds, notices you, hunts you and catches you. Open doors and padlocks, throw things to stun
it, hide under the beds. Includes hushmoor-sim, the same game headless for scripted checks.
Code and content under the MIT licence.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://hushmoor.example.com/")
# Libraries from what the programs link (dpkg-shlibdeps); the font is read as a file.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
