#!/usr/bin/env bash
# Every library on the build's link lines must come from a Debian package that
# scripts/install-deps installs, or from one that those depend on: otherwise a
# fresh machine, which has only what install-deps brings, cannot link (as when
# xlsxwriter.pc named -lz and nothing brought zlib1g-dev).
#   check_link_packages.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2

source "$(dirname "$0")/package_closure.sh"
allowed=$(install_deps_closure "$source_dir")

# The libraries of every link line: -lNAME (searched in the -L folders, then
# where the compiler looks) and libraries named by their path, outside the
# build and source trees.
commands=$(ninja -C "$build" -t commands)
mapfile -t searchdirs < <(grep -oE '(^| )-L[^ ]+' <<<"$commands" | sed 's/^ *-L//' | sort -u)
compiler=$(awk '/ -o / && !/ -c / {for (i = 1; i <= NF; i++) if ($i ~ /(c\+\+|g\+\+|clang\+\+|cc)$/) {print $i; exit}}' <<<"$commands")
compiler=${compiler:-c++}
resolve() {
  local name=$1 dir f
  for dir in "${searchdirs[@]}"; do
    for f in "$dir/lib$name.so" "$dir/lib$name.a"; do [ -e "$f" ] && { echo "$f"; return; }; done
  done
  for f in "lib$name.so" "lib$name.a"; do
    f=$("$compiler" -print-file-name="$f")
    [ "${f#/}" != "$f" ] && { echo "$f"; return; }
  done
}
failures=0
checked=0
declare -A done_libs=()
while read -r token; do
  [ -n "$token" ] || continue
  [ -z "${done_libs[$token]:-}" ] || continue
  done_libs[$token]=1
  if [ "${token#-l}" != "$token" ]; then
    file=$(resolve "${token#-l}")
    if [ -z "$file" ]; then
      echo "FAIL: $token: no such library on this machine" >&2
      failures=$((failures + 1))
      continue
    fi
  else
    file=$token
    case "$file" in "$build"/* | "$source_dir"/*) continue ;; esac
  fi
  checked=$((checked + 1))
  owned_by_allowed "$token" "$file" "$allowed" "$file" "$(realpath "$file")" "${file#/usr}" \
    "/usr$file" || failures=$((failures + 1))
done < <(grep -oE '(^| )(-l[^ ]+|/[^ ]+\.(so|a)(\.[0-9]+)*)( |$)' <<<"$commands" | sed 's/^ *//; s/ *$//' | sort -u)

if [ "$checked" -eq 0 ] && [ "$failures" -eq 0 ]; then
  echo "FAIL: found no libraries on the link lines of $build" >&2
  exit 1
fi
[ "$failures" -eq 0 ] || exit 1
echo "link libraries: $checked, each from a package install-deps brings"
