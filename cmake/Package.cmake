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
set(HM_DEB_DEPENDS fonts-dejavu-core)
set(HM_DEB_RECOMMENDS "")
if(HUSHMOOR_DESKTOP)
  # SDL opens the GL context through GLX (X11) or EGL (Wayland), loaded at run time, so the
  # linked libraries do not name them; they bring the system's GL driver with them.
  list(APPEND HM_DEB_DEPENDS libgl1 libegl1)
  # Store pages open in the desktop's browser through xdg-open.
  list(APPEND HM_DEB_RECOMMENDS xdg-utils)
endif()
if(HUSHMOOR_ADS)
  # The remote switch is fetched over https; without the certificates it fails as if offline.
  list(APPEND HM_DEB_RECOMMENDS ca-certificates)
endif()
list(JOIN HM_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN HM_DEB_RECOMMENDS ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
include(CPack)
