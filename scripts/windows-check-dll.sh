#!/usr/bin/env bash
# Checks a Windows plug-in DLL: a 64-bit DLL, VSTPluginMain and MAIN exported, and
# only DLLs that every Windows system has imported (no MinGW runtime, no libpng, zlib
# or expat DLL).
# Usage: scripts/windows-check-dll.sh Zarvex.dll
#        scripts/windows-check-dll.sh --program zarvex-render.exe   (64-bit, imports only)
set -euo pipefail

program=0
if [ "${1:-}" = "--program" ]; then
  program=1
  shift
fi
dll=${1:?usage: windows-check-dll.sh [--program] <file>}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}

# DLLs that ship with Windows (compared without regard to case).
system_dlls=(kernel32.dll user32.dll gdi32.dll comctl32.dll ole32.dll oleaut32.dll advapi32.dll
  shell32.dll shlwapi.dll msvcrt.dll ucrtbase.dll comdlg32.dll uxtheme.dll winmm.dll imm32.dll
  version.dll ws2_32.dll bcrypt.dll msimg32.dll dwmapi.dll ntdll.dll)

dump=$("$objdump" -p "$dll")
status=0

# A 64-bit DLL (PE32+ for x86-64). Here-strings, not pipes: grep -q may stop reading
# early, which pipefail would report as a failure.
if ! grep -q 'file format pei-x86-64' <<<"$dump" || ! grep -qF '(PE32+)' <<<"$dump"; then
  echo "windows-check-dll: $dll is not a 64-bit x86 PE file" >&2
  status=1
fi
if [ "$program" = 0 ] && ! grep -qE '^[[:space:]]+DLL$' <<<"$dump"; then
  echo "windows-check-dll: $dll is not marked as a DLL" >&2
  status=1
fi

# The export name table lists "[ordinal] name" lines.
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | awk '/\[ *[0-9]+\]/ {print $NF}')
entries=(VSTPluginMain MAIN)
[ "$program" = 1 ] && entries=()
for name in "${entries[@]}"; do
  if ! grep -qx "$name" <<<"$exports"; then
    echo "windows-check-dll: $dll does not export $name" >&2
    status=1
  fi
done

imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$dump" | sort -u)
for name in $imports; do
  case "$name" in
    api-ms-win-*) continue ;;
  esac
  if [[ " ${system_dlls[*]} " != *" $name "* ]]; then
    echo "windows-check-dll: $dll imports $name, which is not a system DLL" >&2
    status=1
  fi
done

if [ "$status" -eq 0 ]; then
  if [ "$program" = 1 ]; then
    echo "windows-check-dll: $(basename "$dll") imports:" $imports
  else
    echo "windows-check-dll: $(basename "$dll") exports VSTPluginMain and MAIN; imports:" $imports
  fi
fi
exit "$status"
