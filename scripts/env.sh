# Sourced by the scripts: build environment shared by setup, test and run.
VELM_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VELM_ROOT
# ccache keyed relative to the checkout, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="$VELM_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
VELM_JOBS="${VELM_JOBS:-$(nproc)}"
