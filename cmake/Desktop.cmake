# What a desktop needs of the game besides its programs: icons, the launcher entry, the software
# centre's description and man pages.

set(HM_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(HM_ICON_SVG ${CMAKE_SOURCE_DIR}/dist/hushmoor.svg)
# The icon every window of the game carries; big enough to look sharp in a task switcher.
set(HM_WINDOW_ICON_SIZE 64)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(HM_ICON_FILES "")
foreach(size ${HM_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/hushmoor.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${HM_ICON_SVG}
    DEPENDS ${HM_ICON_SVG}
    COMMENT "Icon ${size}x${size}")
  list(APPEND HM_ICON_FILES ${png})
endforeach()
add_custom_target(hushmoor_icons ALL DEPENDS ${HM_ICON_FILES})

if(HUSHMOOR_DESKTOP)
  set(HM_WINDOW_ICON_PNG ${CMAKE_BINARY_DIR}/icons/${HM_WINDOW_ICON_SIZE}x${HM_WINDOW_ICON_SIZE}/hushmoor.png)
  set(HM_WINDOW_ICON_CPP ${CMAKE_BINARY_DIR}/generated/WindowIcon.cpp)
  add_custom_command(OUTPUT ${HM_WINDOW_ICON_CPP}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${HM_WINDOW_ICON_PNG} -DOUTPUT=${HM_WINDOW_ICON_CPP}
      -DSYMBOL=kWindowIconPng -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${HM_WINDOW_ICON_PNG} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake)
  target_sources(hushmoor_desktop PRIVATE ${HM_WINDOW_ICON_CPP})
endif()

# The release the metainfo names: this version, on the day it was configured unless given.
if(NOT HUSHMOOR_RELEASE_DATE)
  string(TIMESTAMP HUSHMOOR_RELEASE_DATE "%Y-%m-%d" UTC)
endif()
# The file is named by its component id, the game's package identifier.
set(HM_APP_ID com.example.hushmoor)
set(HM_METAINFO ${CMAKE_BINARY_DIR}/${HM_APP_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/dist/hushmoor.metainfo.xml.in ${HM_METAINFO} @ONLY)
set(HM_DESKTOP_ENTRY ${CMAKE_SOURCE_DIR}/dist/hushmoor.desktop)

set(HM_MAN_PAGES "")
if(HUSHMOOR_MAN_PAGES)
  find_program(HELP2MAN help2man REQUIRED)
  find_program(GZIP gzip REQUIRED)
  set(HM_MAN_PROGRAMS hushmoor-sim)
  if(HUSHMOOR_DESKTOP)
    list(APPEND HM_MAN_PROGRAMS hushmoor)
  endif()
  set(HM_MAN_NAME_hushmoor "first-person stealth horror game")
  set(HM_MAN_NAME_hushmoor-sim "run the Hushmoor game headless, for scenario scripts and content checks")
  foreach(program ${HM_MAN_PROGRAMS})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.6)
    # The sanitizer kind's leak report must not end up in a page. Compressed without a time stamp,
    # as Debian ships man pages, so the same build makes the same file.
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
        ${HELP2MAN} --no-info --no-discard-stderr --section=6 --name=${HM_MAN_NAME_${program}}
        --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${GZIP} -9nf ${page}
      DEPENDS ${program}
      COMMENT "Man page of ${program}")
    list(APPEND HM_MAN_PAGES ${page}.gz)
  endforeach()
  add_custom_target(hushmoor_man ALL DEPENDS ${HM_MAN_PAGES})
endif()
