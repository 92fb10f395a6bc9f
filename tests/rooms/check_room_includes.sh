#!/usr/bin/env bash
# Fails when an include in src/platform runs against the rooms' order (runtime → video → pc):
# from pc to video or runtime, from video to runtime, or from any room to the program or a host.
set -u
platform="${1:?usage: check_room_includes.sh SRC_PLATFORM_DIR}"
status=0
# Any spelling of an include counts: quotes or angle brackets, blanks after '#', paths climbing
# with "../".
report() {  # room, pattern of headers it must not include
  local hits
  hits=$(grep -rnE "#[[:space:]]*include[[:space:]]*[<\"](\.\./)*($2)/" "$platform/$1" \
    --include='*.h' --include='*.cpp')
  if [ -n "$hits" ]; then
    echo "platform/$1 includes what lies above it:"
    echo "$hits"
    status=1
  fi
}
report pc '(platform/)?video|(platform/)?runtime|shell|pictures|music|listers|host|app'
report video '(platform/)?runtime|shell|pictures|music|listers|host|app'
report runtime 'shell|pictures|music|listers|host|app'
exit $status
