#!/usr/bin/env bash
# Fails when a source of src/ or tools/ includes a room above its own. The rooms, each with the
# rooms below it that it may include (its own is always allowed):
#
#   platform/pc · platform/video → pc · platform/runtime → video, pc   (the emulated PC)
#   listers, pictures, music → platform · shell → listers, pictures, music, platform (the program)
#   authoring, archive → platform · digest (nothing) · demo_disk → authoring, shell and what the
#   shell reaches
#   host/common → platform · host/headless, host/sdl → host/common, platform
#   host/web → host/headless, host/common, platform
#   tools → every room but app · app → every room
#
# A folder of src/ that is no room of the table fails too, so that a new room gets its place.
# Any spelling of an include counts: quotes or angle brackets, blanks after '#', paths climbing
# with "../".
set -u
root="${1:?usage: check_room_includes.sh SOURCE_DIR}"
cd "$root" || exit 2

platform='platform/pc platform/video platform/runtime'
program="listers pictures music shell $platform"
host_common="host/common $platform"
declare -A below=(
  [platform/pc]=''
  [platform/video]='platform/pc'
  [platform/runtime]='platform/video platform/pc'
  [listers]="$platform"
  [pictures]="$platform"
  [music]="$platform"
  [shell]="listers pictures music $platform"
  [authoring]="$platform"
  [archive]="$platform"
  [digest]=''
  [demo_disk]="authoring $program"
  [host/common]="$platform"
  [host/headless]="$host_common"
  [host/sdl]="$host_common"
  [host/web]="host/headless $host_common"
  [tools]="demo_disk authoring archive host/headless host/sdl host/web $host_common $program"
  [app]="demo_disk authoring archive digest host/headless host/sdl host/web $host_common $program"
)

# The room a source or an included path belongs to: its first folder, or its first two under
# platform/ and host/; empty for a path of no room (system and library headers).
room_of() {
  local path="${1#src/}" first second
  first="${path%%/*}"
  [ "$first" = "$path" ] && return
  case "$first" in
    platform | host)
      second="${path#*/}"
      second="${second%%/*}"
      echo "$first/$second"
      ;;
    *) [ -n "${below[$first]+set}" ] && echo "$first" ;;
  esac
}

status=0
for folder in src/*/ src/platform/*/ src/host/*/; do
  folder="${folder%/}"
  case "$folder" in src/platform | src/host) continue ;; esac
  [ -n "$(room_of "$folder/x")" ] || {
    echo "${folder#src/} is no room of the include check: give it its place in $0"
    status=1
  }
done

while IFS= read -r file; do
  case "$file" in tools/*) own=tools ;; *) own=$(room_of "$file") ;; esac
  [ -n "$own" ] || continue
  while IFS= read -r included; do
    target=$(room_of "$included")
    [ -z "$target" ] || [ "$target" = "$own" ] && continue
    case " ${below[$own]} " in
      *" $target "*) ;;
      *)
        echo "$file includes $included: $target lies above $own"
        status=1
        ;;
    esac
  done < <(sed -nE 's@^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](\.\./)*([^">]+)[">].*@\2@p' "$file")
done < <(find src tools -name '*.h' -o -name '*.cpp' -o -name '*.h.in' | sort)
exit $status
