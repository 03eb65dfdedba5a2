# `cmake --install build [--prefix DIR]` lays out the application: the
# executable in bin, what it ships with in share/VornPlayer (where it finds
# its resources when installed), the desktop entry, the item file types and
# the icons (resources/CMakeLists.txt).
include(GNUInstallDirs)
# The window program lies beside the program a person starts, which becomes
# it.
install(TARGETS VornPlayer VornPlayerMain RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The executable finds its resources beside itself in the build tree.
add_dependencies(VornPlayerMain VornResources)

# The document viewers are packages of the content library's resource folder.
if(TARGET viewer_packages AND DEFINED VORN_VIEWER_PACKAGE_DIR)
  add_custom_target(VornViewerResources
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VORN_VIEWER_PACKAGE_DIR}/viewer_viewer.vornpackage
            ${VORN_VIEWER_PACKAGE_DIR}/viewer_video.vornpackage ${VORN_RESOURCES_BUILD_DIR}/RZKResource/
    DEPENDS viewer_packages
    VERBATIM)
  add_dependencies(VornResources VornViewerResources)
endif()
