# Sourced by the checks that what the build and the scripts use comes from the
# packages scripts/install-deps installs.

# install_deps_closure SOURCE_DIR [essential]: the installed packages reachable
# from install-deps' list through Depends and Pre-Depends (every installed
# alternative, and the packages that provide a virtual one), one a line. With
# "essential" the walk also starts from the packages marked Essential, which
# every Debian system has (coreutils, util-linux, dpkg …).
install_deps_closure() {
  local source_dir=$1 essential=${2:-}
  local wanted
  mapfile -t wanted < <("$source_dir/scripts/install-deps" --list)
  dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\t${Depends}, ${Pre-Depends}\t${Essential}\n' |
    awk -F'\t' -v roots="${wanted[*]}" -v essential="$essential" '
      function bare(s) { sub(/\(.*\)/, "", s); sub(/:.*/, "", s); gsub(/[ \t]/, "", s); return s }
      $1 ~ /^ii/ {
        installed[$2] = 1; deps[$2] = $4
        if (essential != "" && $5 == "yes") roots = roots " " $2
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
      }'
}

# owned_by_allowed LABEL PATH ALLOWED CANDIDATE...: whether one of the packages
# owning the first CANDIDATE dpkg knows (the path as found, through its links
# and the merged /usr) is among ALLOWED (install_deps_closure's lines); says
# why not on standard error.
owned_by_allowed() {
  local label=$1 path=$2 allowed=$3 candidate owners="" packages p
  shift 3
  for candidate in "$@"; do
    if owners=$(dpkg -S "$candidate" 2>/dev/null); then break; fi
    owners=""
  done
  if [ -z "$owners" ]; then
    echo "FAIL: $label ($path) belongs to no Debian package" >&2
    return 1
  fi
  packages=$(sed 's/: \/.*//' <<<"$owners" | tr ',' '\n' | sed 's/:.*//; s/ //g' | sort -u)
  for p in $packages; do
    grep -qx "$p" <<<"$allowed" && return 0
  done
  echo "FAIL: $label ($path) comes from $(echo $packages), which scripts/install-deps neither" \
    "installs nor depends on: add $(echo $packages | cut -d' ' -f1) to its list" >&2
  return 1
}
