#!/usr/bin/env bash
# Checks a Windows plug-in DLL: VSTPluginMain and MAIN exported, and only DLLs that
# every Windows system has imported (no MinGW runtime, no libpng, zlib or expat DLL).
# Usage: scripts/windows-check-dll.sh Zarvex.dll
set -euo pipefail

dll=${1:?usage: windows-check-dll.sh <dll>}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}

# DLLs that ship with Windows (compared without regard to case).
system_dlls=" kernel32.dll user32.dll gdi32.dll comctl32.dll ole32.dll oleaut32.dll advapi32.dll
  shell32.dll shlwapi.dll msvcrt.dll ucrtbase.dll comdlg32.dll uxtheme.dll winmm.dll imm32.dll
  version.dll ws2_32.dll bcrypt.dll msimg32.dll dwmapi.dll ntdll.dll "

dump=$("$objdump" -p "$dll")
status=0

# The export name table lists "[ordinal] name" lines.
exports=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/\[ *[0-9]+\]/ {print $NF}')
for name in VSTPluginMain MAIN; do
  if ! echo "$exports" | grep -qx "$name"; then
    echo "windows-check-dll: $dll does not export $name" >&2
    status=1
  fi
done

imports=$(echo "$dump" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
for name in $imports; do
  case "$name" in
    api-ms-win-*) continue ;;
  esac
  if [[ "$system_dlls" != *" $name "* ]]; then
    echo "windows-check-dll: $dll imports $name, which is not a system DLL" >&2
    status=1
  fi
done

if [ "$status" -eq 0 ]; then
  echo "windows-check-dll: $(basename "$dll") exports VSTPluginMain and MAIN; imports:" $imports
fi
exit "$status"
