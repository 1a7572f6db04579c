#!/usr/bin/env bash
# Every library on the build's link lines must come from a Debian package that
# scripts/install-deps installs, or from one that those depend on: otherwise a
# fresh machine, which has only what install-deps brings, cannot link (as when
# xlsxwriter.pc named -lz and nothing brought zlib1g-dev).
#   check_link_packages.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2

mapfile -t wanted < <("$source_dir/scripts/install-deps" --list)

# The installed packages reachable from install-deps' list through Depends and
# Pre-Depends (every installed alternative, and the packages that provide a
# virtual one).
allowed=$(dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\t${Depends}, ${Pre-Depends}\n' |
  awk -F'\t' -v roots="${wanted[*]}" '
    function bare(s) { sub(/\(.*\)/, "", s); sub(/:.*/, "", s); gsub(/[ \t]/, "", s); return s }
    $1 ~ /^ii/ {
      installed[$2] = 1; deps[$2] = $4
      n = split($3, pv, ","); for (i = 1; i <= n; i++) { v = bare(pv[i]); if (v != "") prov[v] = prov[v] " " $2 }
    }
    END {
      n = split(roots, q, " "); head = 1
      for (i = 1; i <= n; i++) seen[q[i]] = 1
      while (head <= n) {
        p = q[head++]
        m = split(deps[p], items, /[,|]/)
        for (j = 1; j <= m; j++) {
          a = bare(items[j]); if (a == "") continue
          k = split((a in installed ? a : "") prov[a], cand, " ")
          for (c = 1; c <= k; c++) if (!(cand[c] in seen)) { seen[cand[c]] = 1; q[++n] = cand[c] }
        }
      }
      for (p in seen) print p
    }')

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
  owners=""
  for candidate in "$file" "$(realpath "$file")" "${file#/usr}" "/usr$file"; do
    if owners=$(dpkg -S "$candidate" 2>/dev/null); then break; fi
    owners=""
  done
  if [ -z "$owners" ]; then
    echo "FAIL: $token ($file) belongs to no Debian package" >&2
    failures=$((failures + 1))
    continue
  fi
  packages=$(sed 's/: \/.*//' <<<"$owners" | tr ',' '\n' | sed 's/:.*//; s/ //g' | sort -u)
  ok=""
  for p in $packages; do
    grep -qx "$p" <<<"$allowed" && ok=$p
  done
  checked=$((checked + 1))
  if [ -z "$ok" ]; then
    echo "FAIL: $token ($file) comes from $(echo $packages), which scripts/install-deps neither" \
      "installs nor depends on: add $(echo $packages | cut -d' ' -f1) to its list" >&2
    failures=$((failures + 1))
  fi
done < <(grep -oE '(^| )(-l[^ ]+|/[^ ]+\.(so|a)(\.[0-9]+)*)( |$)' <<<"$commands" | sed 's/^ *//; s/ *$//' | sort -u)

if [ "$checked" -eq 0 ] && [ "$failures" -eq 0 ]; then
  echo "FAIL: found no libraries on the link lines of $build" >&2
  exit 1
fi
[ "$failures" -eq 0 ] || exit 1
echo "link libraries: $checked, each from a package install-deps brings"
