#!/usr/bin/env bash
# Installs a build into a temporary prefix, moves the prefix, renders with the
# installed tqfill (no --module), and builds the Debian package and checks
# what it holds and that its tqfill renders too. Usage: install_test.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/tq-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The same frame from the build's own tqfill, to compare the installed one with.
"$build/bin/tqfill" render --size 40x24 -s "Fill Type=Linear Gradient" -o "$work/built.png"

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
expected=(bin/tqfill lib/tqfill/TQFill.so share/doc/tqfill/README.md share/man/man1/tqfill.1.gz)
for f in "${expected[@]}"; do
  [ -f "$work/prefix/$f" ] || fail "cmake --install did not install $f"
done
[ -x "$work/prefix/bin/tqfill" ] || fail "the installed tqfill is not executable"
[ ! -e "$work/prefix/bin/TQFill.so" ] || fail "the module was installed beside tqfill, not in lib/tqfill"
gzip -dc "$work/prefix/share/man/man1/tqfill.1.gz" | grep -q '^\.TH TQFILL 1' || fail "the manual page is not a man page"

# The prefix can move: tqfill finds its module from where it is, from any folder.
mv "$work/prefix" "$work/moved"
(cd / && "$work/moved/bin/tqfill" render --size 40x24 -s "Fill Type=Linear Gradient" -o "$work/installed.png") ||
  fail "the installed tqfill could not render"
cmp -s "$work/built.png" "$work/installed.png" || fail "the installed tqfill rendered another picture than the built one"

# The package: built from the build's install rules, into a folder of the test's own.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" > "$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$work"/pkg/tqfill_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no tqfill_*.deb"
deb=${debs[0]}
listing=$(dpkg-deb -c "$deb")
for f in usr/bin/tqfill usr/lib/tqfill/TQFill.so usr/share/doc/tqfill/README.md usr/share/man/man1/tqfill.1.gz; do
  grep -q " \./$f\$" <<< "$listing" || { echo "$listing" >&2; fail "the package lacks /$f"; }
done
[ "$(dpkg-deb -f "$deb" Package)" = tqfill ] || fail "the package is not named tqfill"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libpng16-16 libc6 libgl1-mesa-dri; do
  grep -q "$lib" <<< "$depends" || fail "the package does not depend on $lib: $depends"
done

# What the package installs runs as the installed tree does.
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/tqfill" render --size 40x24 -s "Fill Type=Linear Gradient" -o "$work/packaged.png" ||
  fail "the packaged tqfill could not render"
cmp -s "$work/built.png" "$work/packaged.png" || fail "the packaged tqfill rendered another picture than the built one"
echo "installed, moved, rendered and packaged: $(basename "$deb")"
