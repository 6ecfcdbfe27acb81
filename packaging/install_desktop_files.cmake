# Runs at install time, when the prefix is known (cmake --install --prefix may change it after
# the build): the bin/ link to the executable, and the desktop and autostart entries naming the
# installed executable by its absolute path. Needs VELTRANE_PACKAGING_DIR and
# VELTRANE_GENERATED_DIR.

set(executable "${CMAKE_INSTALL_PREFIX}/lib/veltrane/veltrane")

# Exec takes a quoted argument; inside the quotes ", `, $ and \ are escaped with a backslash, and
# the value's own string escaping doubles every backslash once more.
string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${executable}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
# A literal percent sign is written %% (field codes start with %).
string(REPLACE "%" "%%" quoted "${quoted}")
set(VELTRANE_INSTALLED_EXECUTABLE "\"${quoted}\"")
# TryExec is a plain string, not a command line: only the backslash is escaped. Where the
# program is gone (a package removed but not purged keeps the autostart entry, a conffile),
# desktops skip the entry instead of failing to start it at every login.
string(REPLACE "\\" "\\\\" VELTRANE_INSTALLED_EXECUTABLE_PATH "${executable}")

configure_file("${VELTRANE_PACKAGING_DIR}/veltrane.desktop.in"
               "${VELTRANE_GENERATED_DIR}/veltrane.desktop" @ONLY)
configure_file("${VELTRANE_PACKAGING_DIR}/veltrane-autostart.desktop.in"
               "${VELTRANE_GENERATED_DIR}/veltrane-autostart.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${VELTRANE_GENERATED_DIR}/veltrane.desktop")
# Installed for the whole system (the Debian package, under /usr), the autostart entry goes
# where every user's desktop session looks, so a plan runs without anyone copying it; a user
# switches it off with an entry of the same name and Hidden=true in ~/.config/autostart.
# Elsewhere (a user's own prefix) it waits in share/veltrane to be copied by whoever wants it.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(autostart_dir "/etc/xdg/autostart")
else()
  set(autostart_dir "${CMAKE_INSTALL_PREFIX}/share/veltrane")
endif()
file(INSTALL DESTINATION "${autostart_dir}" TYPE FILE
     FILES "${VELTRANE_GENERATED_DIR}/veltrane-autostart.desktop")

# The link is relative, so the installed tree can be moved as a whole.
set(link "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/veltrane")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
file(REMOVE "${link}")
file(CREATE_LINK "../lib/veltrane/veltrane" "${link}" SYMBOLIC)
message(STATUS "Installing: ${link} -> ../lib/veltrane/veltrane")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/bin/veltrane")
