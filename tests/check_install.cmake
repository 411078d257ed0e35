# Installs the build into a fresh prefix and checks that a desktop finds
# everything: the program, the user guide (a real PDF), the menu entry that
# starts the program, and its icon.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
    bin/brindlecove-passwords
    share/brindlecove-passwords/help.pdf
    share/applications/brindlecove-passwords.desktop
    share/icons/hicolor/48x48/apps/brindlecove-passwords.png
    share/icons/hicolor/scalable/apps/brindlecove-passwords.svg)
foreach(path ${expected})
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()

file(READ "${PREFIX}/share/brindlecove-passwords/help.pdf" head LIMIT 5 HEX)
if(NOT head STREQUAL "255044462d")  # "%PDF-"
  message(FATAL_ERROR "help.pdf is not a PDF file")
endif()

file(STRINGS "${PREFIX}/share/applications/brindlecove-passwords.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=brindlecove-passwords" "Icon=brindlecove-passwords")
  list(FIND entry "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the menu entry lacks \"${line}\"")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
