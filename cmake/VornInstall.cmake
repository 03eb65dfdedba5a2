# `cmake --install build [--prefix DIR]` lays out the application: the
# executable in bin, what it ships with in share/VornPlayer (where it finds
# its resources when installed), the desktop entry, the item file types and
# the icons (resources/CMakeLists.txt).
include(GNUInstallDirs)
if(TARGET VornPlayer)
  install(TARGETS VornPlayer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The executable finds its resources beside itself in the build tree.
  add_dependencies(VornPlayer VornResources)
endif()
