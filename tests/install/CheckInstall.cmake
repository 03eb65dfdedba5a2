# Installs the build into a fresh prefix and checks the layout the desktop
# relies on: cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(expected
  share/VornPlayer/SoftwareUpdate.xml share/VornPlayer/VERSION share/VornPlayer/appicon.png
  share/VornPlayer/sync_light.gif share/VornPlayer/locale/de/LC_MESSAGES/VornPlayer.mo
  share/VornPlayer/RZKResource/rzk-de.mo share/applications/vornplayer.desktop
  share/mime/packages/vornplayer.xml share/icons/hicolor/48x48/apps/vornplayer.png
  share/icons/hicolor/scalable/apps/vornplayer.svg)
if(EXPECT_EXECUTABLE)
  list(APPEND expected bin/VornPlayer bin/VornPlayer-main)
endif()
foreach(file ${expected})
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

file(READ ${PREFIX}/share/applications/vornplayer.desktop entry)
foreach(line "Exec=\"${PREFIX}/bin/VornPlayer\" %u" "x-scheme-handler/vorncontent;" "application/x-vorn-dvd;"
             "application/epub+zip;" "Icon=vornplayer")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()

find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} ${PREFIX}/share/applications/vornplayer.desktop RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "desktop-file-validate refuses the entry")
  endif()
endif()

# Every item file type the desktop entry names is known by its extension.
find_program(UPDATE_MIME update-mime-database)
if(UPDATE_MIME)
  execute_process(COMMAND ${UPDATE_MIME} ${PREFIX}/share/mime RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "update-mime-database refuses the types")
  endif()
  file(READ ${PREFIX}/share/mime/globs2 globs)
  foreach(glob "application/x-vorn-mobile:*.vornmobile" "application/x-vorn-hd:*.vornhd"
               "application/x-vorn-vr:*.vornvr" "application/x-vorn-dvd:*.vorndvd"
               "application/x-vorn-audio:*.vornaudio" "application/x-vorn-package:*.vornpackage"
               "application/x-vorn-disc-meta:*.vrxi")
    string(FIND "${globs}" "${glob}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "no file type for ${glob}")
    endif()
  endforeach()
endif()
