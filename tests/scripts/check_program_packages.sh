#!/usr/bin/env bash
# Every program the build, the package step, scripts/demo, scripts/test and
# the tests call, and those the README has a user call, must come from a
# Debian package that scripts/install-deps installs, from one those depend on,
# or from an Essential one: otherwise a fresh machine, which has only what
# install-deps brings, stops where the program is first needed (as cpack did
# without `file`, which its package dependency step runs).
#   check_program_packages.sh SOURCE_DIR
set -euo pipefail
source_dir=$1

source "$(dirname "$0")/package_closure.sh"
allowed=$(install_deps_closure "$source_dir" essential)

pg=/usr/lib/postgresql/15/bin
programs=(
  # the build and the package (cpack's DEB generator with SHLIBDEPS)
  cmake ninja c++ cc pkg-config cpack strip file dpkg-shlibdeps dpkg-deb
  # scripts/demo, scripts/test and their helpers
  psql "$pg/initdb" "$pg/pg_ctl" "$pg/postgres" "$pg/pg_basebackup" runuser md5sum ps mktemp realpath
  # the tests' own tools
  Xvfb openbox xprop pdftotext pdfinfo unzip desktop-file-validate timeout
  # the mail tests' SMTP server (tests/mail/smtp_sink.py runs aiosmtpd's module)
  aiosmtpd
  # what the README has a user run beside the program
  import xdotool
  # scripts/bench
  python3 flock
)
# Every program a C++ test or bench starts by name.
mapfile -t started < <(grep -rhoE '\.(start|execute)\(QStringLiteral\("[A-Za-z0-9_.+-]+"\)' \
  "$source_dir/tests" "$source_dir/bench" --include='*.cpp' --include='*.h' |
  sed -E 's/.*QStringLiteral\("([^"]+)"\).*/\1/' | sort -u)
programs+=("${started[@]}")

failures=0
checked=0
declare -A done_programs=()
for program in "${programs[@]}"; do
  [ -z "${done_programs[$program]:-}" ] || continue
  done_programs[$program]=1
  if [ "${program#/}" != "$program" ]; then
    path=$program
    [ -x "$path" ] || path=""
  else
    # Where a fresh machine's packages put programs, whatever this PATH adds.
    path=$(PATH=/usr/bin:/bin:/usr/sbin:/sbin command -v "$program" || true)
  fi
  if [ -z "$path" ]; then
    echo "FAIL: $program: no such program on this machine" >&2
    failures=$((failures + 1))
    continue
  fi
  # The package owns the path it installed, which may be a link (c++ through
  # the alternatives, /bin through the merged /usr).
  checked=$((checked + 1))
  owned_by_allowed "$program" "$path" "$allowed" "$path" "$(realpath "$path")" "${path#/usr}" \
    "/usr$path" "$(realpath "$path" | sed 's|^/usr||')" || failures=$((failures + 1))
done
[ "$failures" -eq 0 ] || exit 1
echo "programs: $checked, each from a package install-deps brings"
