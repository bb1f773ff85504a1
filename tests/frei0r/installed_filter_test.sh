#!/usr/bin/env bash
# The Debian package's frei0r filter, unpacked into a folder of the test's
# own, found by ffmpeg, gst-launch-1.0 and melt with no variable that names a
# plug-in folder, and rendering the frame the build's tqfill renders.
# Usage: installed_filter_test.sh BUILD
#
# The package puts the filter in /usr/lib/frei0r-1, which all three search
# (checked below in their own libraries). The test cannot install into /usr,
# so it uses the other folder all three search, $HOME/.frei0r-1/lib, with
# HOME a private folder and that folder a link to the unpacked one.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/tq-frei0r-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
unset FREI0R_PATH MLT_FREI0R_PLUGIN_PATH

# Each host's own search path holds /usr/lib/frei0r-1.
for lib in /usr/lib/x86_64-linux-gnu/libavfilter.so.* /usr/lib/*/gstreamer-1.0/libgstfrei0r.so \
           /usr/lib/*/mlt-7/libmltfrei0r.so; do
  [ -f "$lib" ] || continue
  grep -qa '/usr/lib/frei0r-1' "$lib" || fail "$lib does not search /usr/lib/frei0r-1"
done

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" > "$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$work"/pkg/tqfill_*.deb)
listing=$(dpkg-deb -c "$deb")
for f in usr/lib/frei0r-1/tqfill.so usr/lib/tqfill/TQFill.so; do
  grep -q " \./$f\$" <<< "$listing" || { echo "$listing" >&2; fail "the package lacks /$f"; }
done
dpkg-deb -x "$deb" "$work/root"

export HOME="$work/home" GST_REGISTRY="$work/home/registry.bin" XDG_RUNTIME_DIR="$work/home"
mkdir -p -m 0700 "$HOME/.frei0r-1"
ln -s "$work/root/usr/lib/frei0r-1" "$HOME/.frei0r-1/lib"

# The picture: tqfill's built-in one (opaque, half and fully transparent
# areas), and the frame the build's tqfill makes over it.
"$build/bin/tqfill" render --size 64x48 -s "Solid Color=#00000000" -s "Blend Mode=Normal" -o "$work/in.png"
"$build/bin/tqfill" render -i "$work/in.png" -s "Fill Type=Radial Gradient" -s "Radial Radius=24" \
  -o "$work/ref.png"
ffmpeg -nostdin -v error -i "$work/ref.png" -f rawvideo -pix_fmt rgba "$work/ref.raw"

ffmpeg -nostdin -v error -i "$work/in.png" \
  -vf "frei0r=filter_name=tqfill:filter_params=Radial Gradient|1/0/0|1|0|0.5|1|0.5|0.008" \
  -f rawvideo -pix_fmt rgba "$work/ffmpeg.raw" 2> "$work/ffmpeg.err" || { cat "$work/ffmpeg.err" >&2; fail "ffmpeg"; }
cmp -s "$work/ffmpeg.raw" "$work/ref.raw" || fail "ffmpeg's frame is not tqfill's"

gst-launch-1.0 -q filesrc location="$work/in.png" ! pngdec ! videoconvert ! video/x-raw,format=RGBA ! \
  frei0r-filter-tqfill fill-type="Radial Gradient" radial-radius=0.008 ! \
  filesink location="$work/gst.raw" > "$work/gst.err" 2>&1 || { cat "$work/gst.err" >&2; fail "gst-launch-1.0"; }
cmp -s "$work/gst.raw" "$work/ref.raw" || fail "GStreamer's frame is not tqfill's"

printf '%s\n' description=test frame_rate_num=25 frame_rate_den=1 width=64 height=48 progressive=1 \
  sample_aspect_num=1 sample_aspect_den=1 display_aspect_num=4 display_aspect_den=3 colorspace=709 > "$work/profile"
melt -silent -profile "$work/profile" "$work/in.png" out=0 -filter frei0r.tqfill "Fill Type=Radial Gradient" \
  "Radial Radius=0.008" -consumer "avformat:$work/melt.raw" f=rawvideo pix_fmt=rgba \
  > "$work/melt.err" 2>&1 || { cat "$work/melt.err" >&2; fail "melt"; }
cmp -s "$work/melt.raw" "$work/ref.raw" || fail "melt's frame is not tqfill's"
echo "the packaged filter renders tqfill's frame in ffmpeg, GStreamer and melt"
