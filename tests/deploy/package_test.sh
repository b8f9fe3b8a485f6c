#!/usr/bin/env bash
# Builds the Debian package with scripts/package (Release, no tests, stripped),
# unpacks it into a test root, checks the installed files, then follows the
# README's service steps there with the user nobody standing for korvatel: the
# folder and a KORVATEL.INI of mode 600 owned by the service user, and the
# installed server started as that user against an embedded central made by the
# installed korvatel-central, then stopped.
#   package_test.sh SOURCE-DIR PACKAGE-BUILD-DIR
set -euo pipefail
source=$1
pkgbuild=$2
command -v cpack >/dev/null && command -v dpkg-deb >/dev/null && command -v setpriv >/dev/null ||
  { echo "cpack, dpkg-deb or setpriv missing: skipped"; exit 77; }
[ "$(id -u)" = 0 ] || { echo "needs root to act as the service user: skipped"; exit 77; }
work=$(mktemp -d)
chmod 0755 "$work"
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

KVT_PACKAGE_BUILD_DIR=$pkgbuild "$source/scripts/package" --out "$work/out" >"$work/package.log" 2>&1 || {
  cat "$work/package.log"; exit 1; }
deb=$(ls "$work"/out/korvatel_*.deb)
# a Release tree that holds no test program
grep -q "^CMAKE_BUILD_TYPE:STRING=Release$" "$pkgbuild/CMakeCache.txt"
grep -q "^KVT_TESTS:BOOL=OFF$" "$pkgbuild/CMakeCache.txt"
[ ! -d "$pkgbuild/tests" ] || { echo "the package build holds tests"; exit 1; }

info=$(dpkg-deb --info "$deb")
grep -q "Package: korvatel" <<<"$info" || { echo "$info"; exit 1; }
grep -q "Depends: .*libqt6.*" <<<"$info" || { echo "no Qt in Depends: $info"; exit 1; }
grep -q "Depends: .*adduser" <<<"$info" || { echo "no adduser in Depends: $info"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
[ -x "$work/control/postinst" ]
sh -n "$work/control/postinst"

expected=(
  usr/bin/korvatel usr/bin/kvtclient usr/bin/korvatel-central
  usr/lib/systemd/system/korvatel@.service
  usr/share/doc/korvatel/README.md usr/share/doc/korvatel/KORVATEL.INI.example
  usr/share/doc/korvatel/schema/zenthora.sql usr/share/doc/korvatel/schema/base.sql usr/share/doc/korvatel/schema/sse.sql
)
[ -e "$work/root/lib/systemd/system/korvatel@.service" ] && expected[3]=lib/systemd/system/korvatel@.service
for f in "${expected[@]}"; do
  [ -e "$work/root/$f" ] || { echo "missing from the package: $f"; dpkg-deb -c "$deb"; exit 1; }
done
ls "$work"/root/usr/share/doc/korvatel/schema/procedures/*/*.sql >/dev/null
unit="$work/root/${expected[3]}"
grep -q "^ExecStart=/usr/bin/korvatel --dir /var/lib/korvatel/%i --headless$" "$unit"
grep -q "^ReadWritePaths=/var/lib/korvatel/%i$" "$unit"
example="$work/root/usr/share/doc/korvatel/KORVATEL.INI.example"
grep -q "^PORTA_HTTP=0" "$example"
# the example allows the log-in and passes the events as shipped
grep -q "^TELECMD=.*,-27," "$example" || { echo "the example's TELECMD does not allow the log-in"; exit 1; }
grep -q "^TELEEVT=,1,2,3," "$example" || { echo "the example's TELEEVT is not the full list"; exit 1; }

# stripped programs: no symbol table left
for p in korvatel kvtclient korvatel-central; do
  if readelf -S "$work/root/usr/bin/$p" | grep -q '\.symtab'; then echo "$p is not stripped"; exit 1; fi
done
[ "$("$work/root/usr/bin/korvatel" --version)" = "korvatel 6.32.002z" ]

# the README's service steps, nobody standing for korvatel
inst="$work/root/var/lib/korvatel/ModCom02"
install -d -m 0755 "$work/root/var/lib/korvatel"
install -d -o nobody -g nogroup -m 0750 "$inst"
"$work/root/usr/bin/korvatel-central" init "$inst" --module ModCom02 >/dev/null
sed -i 's/^KORVATEL_PORT=.*/KORVATEL_PORT=0/' "$inst/KORVATEL.INI"
chown nobody:nogroup "$inst"/*
chmod 600 "$inst/KORVATEL.INI"
(cd / && exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$work/root/usr/bin/korvatel" --dir "$inst" --headless) \
  >"$work/korvatel.out" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  grep -q "Korvatel inicializado corretamente" "$inst/KORVATEL01.log" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || { echo "the installed server ended during start-up"; cat "$work/korvatel.out" "$inst"/KORVATEL*.log; exit 1; }
  sleep 0.1
done
grep -q "Korvatel inicializado corretamente" "$inst/KORVATEL01.log" || { echo "no start"; exit 1; }
kill -TERM "$pid"
wait "$pid"
pid=
grep -q "Finalizando KORVATEL2 a pedido de: sinal SIGTERM" "$inst/KORVATEL01.log" || { echo "no stop entry"; exit 1; }
[ "$(stat -c %U "$inst/KORVATEL01.log")" = nobody ]
[ "$(stat -c '%a' "$inst/KORVATEL.INI")" = 600 ]
echo "package ok: $(basename "$deb") ($(stat -c %s "$work/root/usr/bin/korvatel") bytes of server)"
