# Sourced by the scripts that run the Windows programs under Wine.
#
# wine_prefix_new: a new prefix at $WINEPREFIX (exported by the caller, with WINEARCH,
# WINEDEBUG and WINEDLLOVERRIDES), with the wineserver kept up so that each program starts in
# a tenth of a second, and with Wine's own fonts in C:\windows\Fonts. Among them is the bitmap
# MS Sans Serif that every Windows has and the window is laid out for; Debian's Wine leaves
# them out of a new prefix, whose font mapper then draws MS Sans Serif in Liberation Sans.
wine_prefix_new() {
  mkdir -p "$WINEPREFIX"
  wineserver -p >/dev/null 2>&1
  wineboot -i >/dev/null 2>&1
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
}

# wine_prefix_restart: ends the prefix's programs and starts its server afresh, after a change
# that the running desktop process would not see (the graphics driver, the resolution).
wine_prefix_restart() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  wineserver -p >/dev/null 2>&1
}

# wine_prefix_set_dpi DPI: the desktop's resolution, from the next start of the server on.
wine_prefix_set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
