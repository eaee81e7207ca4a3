#!/usr/bin/env bash
# C++ compiler launcher: ccache <compiler> <args>, run so that a clone of the tree at another path
# reuses the cache while every clone builds its own precompiled headers (a precompiled header
# holds its inputs' absolute paths and must never come from another checkout).
#
# - A precompiled header's compile is keyed by its absolute paths (no base_dir rewriting). Beside
#   the header goes <header>.sum: a digest of the header's preprocessed text and of the compile's
#   arguments, with this checkout's path taken out. It is removed before the compile and written
#   only after it succeeded.
# - Any other compile names its precompiled header and CMake's wrapper relative to the build
#   folder, and ccache hashes the header's .sum in place of its bytes (pch_external_checksum): two
#   clones whose headers preprocess to the same text with the same arguments share the units.
set -o pipefail
ccache=$1
shift
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

emit_pch=0
out=
prev=
for a in "$@"; do
  [[ $a == -emit-pch ]] && emit_pch=1
  [[ $prev == -o ]] && out=$a
  prev=$a
done

if ((emit_pch)); then
  [[ -n $out ]] || exec "$ccache" "$@"
  rm -f -- "$out.sum"
  env -u CCACHE_NOHASHDIR CCACHE_BASEDIR= CCACHE_HASHDIR=1 "$ccache" "$@" || exit
  # The same compile, preprocessing only; line markers (the headers' lines) and macros kept.
  pre=()
  skip=0
  xclang=0
  for a in "$@"; do
    if ((skip)); then skip=0; continue; fi
    if ((xclang)); then
      xclang=0
      case $a in
        -emit-pch|-fno-pch-timestamp) ;;
        *) pre+=(-Xclang "$a") ;;
      esac
      continue
    fi
    case $a in
      -o|-MT|-MF) skip=1 ;;
      -MD|-c) ;;
      -Xclang) xclang=1 ;;
      *) pre+=("$a") ;;
    esac
  done
  esc=$(printf '%s' "$root" | sed 's/[][\.*^$|/]/\\&/g')
  {
    echo "velm pch digest 2" &&
      printf '%s\n' "$@" | sed "s/$esc/@ROOT@/g" &&
      "${pre[@]}" -E -dD -o - 2>/dev/null | sed "s/$esc/@ROOT@/g"
  } | sha256sum > "$out.sum.new" || { rm -f -- "$out.sum.new"; exit 0; }
  mv -f -- "$out.sum.new" "$out.sum"
  exit 0
fi

args=()
here=$PWD/
n=${#args[@]}
for a in "$@"; do
  # -Xclang -include-pch -Xclang <pch>, -Xclang -include -Xclang <wrapper>
  if ((n >= 3)) && [[ ${args[n-1]} == -Xclang && ( ${args[n-2]} == -include-pch || ${args[n-2]} == -include ) &&
                     ${args[n-3]} == -Xclang && $a == "$here"* ]]; then
    a=${a#"$here"}
  fi
  args+=("$a")
  n=${#args[@]}
done
CCACHE_PCH_EXTSUM=1 exec "$ccache" "${args[@]}"
