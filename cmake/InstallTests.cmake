# The install tree and what it tells a desktop, checked as the Debian tools check them.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(APPSTREAMCLI appstreamcli REQUIRED)
add_test(NAME install.desktop_entry COMMAND ${DESKTOP_FILE_VALIDATE} ${HM_DESKTOP_ENTRY})
# --no-net: the screenshots' addresses are not fetched.
add_test(NAME install.metainfo COMMAND ${APPSTREAMCLI} validate --no-net ${HM_METAINFO})

# Installs into a DESTDIR outside the build tree and runs the installed programs from there.
set(HM_INSTALL_TEST_ARGS ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/tests/scenarios/flow_boot.hms
  $<BOOL:${HUSHMOOR_DESKTOP}> $<BOOL:${HUSHMOOR_ADS}> ${PROJECT_VERSION} $<BOOL:${HUSHMOOR_WINDOW_TESTS}>)
add_test(NAME install.destdir COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/installed_run.sh ${HM_INSTALL_TEST_ARGS})
# It opens the installed game's window on the display the window tests share.
set_tests_properties(install.destdir PROPERTIES RESOURCE_LOCK display)

# The Debian package: what it declares, what it holds, and that its programs run unpacked.
find_program(DPKG_DEB dpkg-deb)
if(DPKG_DEB)
  add_test(NAME install.package COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/package_run.sh ${CMAKE_CPACK_COMMAND}
    ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/tests/scenarios/flow_boot.hms $<BOOL:${HUSHMOOR_DESKTOP}> ${PROJECT_VERSION})
endif()
