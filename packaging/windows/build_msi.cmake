# Builds veltrane.msi with wixl in the build folder (cmake -P, at build time, when the programs'
# sizes are known). Needs WIXL, VERSION, WXS and OUTPUT; runs in the build folder, since wixl
# takes the files' sources relative to where it runs.
set(files bin/veltrane.exe bin/VRNUtil.exe bin/VELTRANE.HLP)
set(bytes 0)
foreach(f IN LISTS files)
  file(SIZE ${f} size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
# What "Installed apps" shows as the size, in KB, rounded up.
math(EXPR kilobytes "(${bytes} + 1023) / 1024")
execute_process(COMMAND ${WIXL} -a x64 -D Version=${VERSION} -D BinDir=bin
                        -D IconFile=src/app/veltrane.ico -D EstimatedSize=${kilobytes}
                        -o ${OUTPUT} ${WXS}
                COMMAND_ERROR_IS_FATAL ANY)
