# Installs the build into a fresh prefix and checks that a desktop finds
# everything: the program, the user guide (a real PDF), the menu entry that
# starts the program, its icon, and the metainfo software centres read. The
# menu entry and the metainfo must pass the desktop's own validators.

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
    share/icons/hicolor/scalable/apps/brindlecove-passwords.svg
    share/metainfo/example.brindlecove.passwords.metainfo.xml)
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
foreach(line "[Desktop Entry]" "Type=Application" "Exec=brindlecove-passwords" "Icon=brindlecove-passwords"
             "StartupWMClass=Brindlecove Passwords")
  list(FIND entry "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the menu entry lacks \"${line}\"")
  endif()
endforeach()

# Runs a validator; its findings fail the check. Missing, it fails too:
# scripts/install-deps.sh installs both.
function(validate program)
  find_program(tool_${program} ${program})
  set(tool ${tool_${program}})
  if(NOT tool)
    message(FATAL_ERROR "${program} is missing (scripts/install-deps.sh installs it)")
  endif()
  execute_process(COMMAND ${tool} ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    message(FATAL_ERROR "${program} refuses the install:\n${out}")
  endif()
endfunction()
validate(desktop-file-validate "${PREFIX}/share/applications/brindlecove-passwords.desktop")
# The whole tree: the metainfo and the menu entry it names as its launcher.
validate(appstreamcli validate-tree --no-net "${PREFIX}")
file(REMOVE_RECURSE "${PREFIX}")
