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
