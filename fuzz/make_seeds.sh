#!/bin/sh
# Builds the fuzz seed corpus in $2 from the units of the checkout in $1.
# A seed is an options byte, the main unit, 0x01, an include file, 0x01 and
# a used unit.
set -e
root=$1
out=$2
mkdir -p "$out"
n=0
seed() {  # seed OPTIONS MAIN [INCLUDE] [USED]
  n=$((n + 1))
  {
    printf "\\$(printf '%03o' "$1")"
    cat "$2"
    printf '\001'
    if [ -n "$3" ]; then cat "$3"; fi
    printf '\001'
    if [ -n "$4" ]; then cat "$4"; fi
  } >"$out/seed$n"
}
for f in "$root"/tests/fixtures/e2e/*/*.pas "$root"/examples/*.pas; do
  seed $((n % 4)) "$f"
done
for d in "$root"/tests/fixtures/e2e/*/; do
  set -- "$d"*.pas
  inc=$(ls "$d" | grep -i '\.inc$' | head -n 1 || true)
  if [ -n "$inc" ]; then inc="$d$inc"; fi
  if [ $# -ge 2 ]; then
    seed $((n % 4)) "$1" "$inc" "$2"
    seed $((n % 4 + 64)) "$2" "$inc" "$1"
  elif [ -n "$inc" ]; then
    seed $((n % 4)) "$1" "$inc"
  fi
done
seed 1 "$root/examples/shapes.pas" "" "$root/examples/geometry.pas"
seed 3 "$root/examples/widgets.pas" "" "$root/examples/shapes.pas"
# The HTML format: a second options byte with bit 7 set (and a tab size of 8).
n=$((n + 1))
{
  printf '\200\210'
  cat "$root/examples/shapes.pas"
  printf '\001\001'
  cat "$root/examples/geometry.pas"
} >"$out/seed$n"
echo "$n seeds in $out"
