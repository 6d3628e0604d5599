# The SDL backend's window tests read the window back and close it through Xlib.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(sdl_platform_test PRIVATE PkgConfig::X11)
