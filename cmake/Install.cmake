# Install layout (GNU directories): the programs in bindir, the web helper in libexec/hushmoor,
# the content's data files in share/hushmoor, and what a desktop reads in its usual places. The
# programs find the rest relative to themselves, so the tree works under any prefix.

set(HM_PROGRAMS hushmoor-sim)
if(HUSHMOOR_DESKTOP)
  list(APPEND HM_PROGRAMS hushmoor)
endif()
install(TARGETS ${HM_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(HUSHMOOR_ADS)
  install(TARGETS hushmoor-fetch RUNTIME DESTINATION ${HM_HELPER_DIR})
endif()

# Scene data, texts and sound recipes; the builder's C++ sources stay behind.
install(DIRECTORY content/ DESTINATION ${HM_DATA_DIR}
  FILES_MATCHING PATTERN "*.toml")
# The navigation meshes baked from it.
if(TARGET hushmoor-navmesh)
  install(DIRECTORY ${HM_BAKED_NAV}/ DESTINATION ${HM_DATA_DIR}/navmesh FILES_MATCHING PATTERN "navmesh-*.bin")
endif()

install(FILES ${HM_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${HM_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${HM_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/hushmoor.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${HM_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(HM_MAN_PAGES)
  install(FILES ${HM_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
# Debian looks for the licence as "copyright" in the package's documentation folder.
install(FILES LICENSE README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
