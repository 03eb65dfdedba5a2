# Third-party libraries, found once for every target of the tree.
find_package(Threads REQUIRED)
find_package(Poco REQUIRED COMPONENTS
  Foundation Net NetSSL Crypto XML JSON Data DataSQLite Zip Util)
find_package(pugixml REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(EXPAT REQUIRED)

# wxWidgets, for the updater's dialogs and the application (never for the
# content library). One interface target carries its flags to every user.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview media html qa xml net adv core base)
add_library(VornWx INTERFACE)
target_include_directories(VornWx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(VornWx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(VornWx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(VornWx INTERFACE ${wxWidgets_LIBRARIES})

# GStreamer for playback and GTK's own headers for the native window the
# video is drawn into (the application only; wxWidgets already links GTK).
find_package(PkgConfig REQUIRED)
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET
  gstreamer-1.0>=1.22 gstreamer-video-1.0 gstreamer-audio-1.0 gstreamer-app-1.0 cairo)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
# poppler renders the PDF documents that the web viewer prints through GTK.
pkg_check_modules(POPPLER_GLIB REQUIRED IMPORTED_TARGET poppler-glib)
# The web view's own settings (scripts off for outside markup) are WebKitGTK's.
pkg_check_modules(WEBKIT2GTK REQUIRED IMPORTED_TARGET webkit2gtk-4.0)
