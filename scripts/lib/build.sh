# Shell helpers for the build folder. Sourced by the demo, test and bench scripts.

# build_folder_check DIR SCRIPT: one clear sentence and the end of the script when this user
# cannot make or write the build folder (for example one left by root).
build_folder_check() {
  local dir=$1 script=$2 probe=$1 blocked=""
  while [ ! -e "$probe" ]; do probe=$(dirname "$probe"); done
  if [ ! -d "$probe" ] || [ ! -w "$probe" ] || [ ! -x "$probe" ]; then
    blocked=$probe
  elif [ -d "$dir" ]; then
    for f in "$dir/CMakeCache.txt" "$dir/build.ninja" "$dir/bin"; do
      if [ -e "$f" ] && [ ! -w "$f" ]; then blocked=$f; break; fi
    done
  fi
  if [ -n "$blocked" ]; then
    echo "$script: the build folder $dir cannot be written by $(id -un) ($blocked belongs to" \
      "$(stat -c %U "$blocked")); remove it, give it to $(id -un), or name another one with KALVO_BUILD_DIR=..." >&2
    exit 1
  fi
}
