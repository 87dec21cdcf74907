# Shared steps of scripts/run and scripts/test. Source it; do not run it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${QUORVEX_BUILD_DIR:-$ROOT/build}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quorvex-ccache}"
# Lets ccache cache sources built with the precompiled headers.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

stage_start=0
stage() {  # stage "name": prints the time the previous stage took
  local now; now=$(date +%s)
  if [ "$stage_start" != 0 ]; then
    printf '== %s took %ss\n' "$stage_name" "$((now - stage_start))"
  fi
  stage_name="$1"; stage_start=$now
  [ -n "$1" ] && printf '== %s\n' "$1"
  return 0
}

# Installs the Debian packages of packages.txt that are missing, and nothing else.
ensure_packages() {
  local wanted missing=()
  mapfile -t wanted < <(grep -v '^\s*#' "$ROOT/scripts/lib/packages.txt" | sed '/^\s*$/d')
  for pkg in "${wanted[@]}"; do
    # A command already on PATH counts (node and npm may come from elsewhere).
    case "$pkg" in
      nodejs) command -v node >/dev/null 2>&1 && continue ;;
      npm) command -v npm >/dev/null 2>&1 && continue ;;
    esac
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    local sudo=""; [ "$(id -u)" != 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# The browser edition needs node and npm alone: installs them when missing.
ensure_web_packages() {
  command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 && return 0
  echo "installing: nodejs npm"
  local sudo=""; [ "$(id -u)" != 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nodejs npm
}

# Installs the front end's npm packages when the lock file changed.
install_frontend_packages() {
  cd "$ROOT/frontend"
  local stamp="node_modules/.quorvex-lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
    npm ci --no-audit --no-fund --loglevel=error
    cp package-lock.json "$stamp"
  fi
  cd "$ROOT"
}

# Installs the front end's npm packages when the lock file changed, then type-checks and builds it: the
# browser edition's page (frontend/dist) and the desktop window's (frontend/dist-window, which the core embeds).
build_frontend() {
  [ -f "$ROOT/frontend/package.json" ] || return 0
  install_frontend_packages
  # The page is the production page whatever the caller's environment says: a NODE_ENV of "test" or
  # "development" (a test runner's, a shell's) would build React's development page instead.
  (cd "$ROOT/frontend" && NODE_ENV=production npm run --silent build)
  page_sources_stamp >"$PAGE_STAMP"
}

# Where the fingerprint of the sources the built page (frontend/dist) was made from is kept.
PAGE_STAMP="$ROOT/frontend/node_modules/.quorvex-page-stamp"

# A fingerprint of everything the page is built from.
page_sources_stamp() {
  (cd "$ROOT/frontend" && find src public build index.html vite.config.ts vite.window.config.ts tsconfig.json package-lock.json -type f \
    | LC_ALL=C sort | xargs -d '\n' sha256sum | sha256sum | cut -d' ' -f1)
}

# The page alone, as the browser edition serves it: built without the type checks (the tests' job),
# printing only what went wrong; a page already built from the same sources is kept as it is. It is
# the production page whatever NODE_ENV the caller has, and it is built beside the old one and put in
# its place at the end, so that a page server (or a window) reading the old one meanwhile never finds
# it half gone. Two callers at once (two page servers started together, tests side by side) build one
# after the other, under a lock, as they share the folder the new page is built in; the second then
# finds the page built from its sources and keeps it.
build_page() {
  install_frontend_packages
  (
    flock 9
    build_page_unlocked
  ) 9>"$ROOT/frontend/node_modules/.quorvex-page-build.lock"
}

build_page_unlocked() {
  local stamp; stamp="$(page_sources_stamp)"
  if [ -f "$ROOT/frontend/dist/index.html" ] && [ -f "$PAGE_STAMP" ] && [ "$(cat "$PAGE_STAMP")" = "$stamp" ]; then
    return 0
  fi
  local next="$ROOT/frontend/dist.next" old="$ROOT/frontend/dist.old"
  rm -rf "$next" "$old"
  (cd "$ROOT/frontend" && NODE_ENV=production npx --no-install vite build --logLevel error --outDir "$next" --emptyOutDir)
  if [ -d "$ROOT/frontend/dist" ]; then mv "$ROOT/frontend/dist" "$old"; fi
  mv "$next" "$ROOT/frontend/dist"
  rm -rf "$old"
  echo "$stamp" >"$PAGE_STAMP"
}

# Installs the npm packages the tests run (the real MCP servers of tests/mcp/servers) when their
# lock file changed.
install_test_packages() {
  local dir="$ROOT/tests/mcp/servers"
  [ -f "$dir/package-lock.json" ] || return 0
  local stamp="$dir/node_modules/.quorvex-lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$stamp"
  fi
}

# build_core [OPTIMISATION [DEBUG_INFO]]: the libraries and programs at the build type's optimisation
# (-O2) and the quick build's line tables, or at the ones given (scripts/test in CI). Every call names
# them, so a build folder is never left at another caller's.
build_core() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${QUORVEX_BUILD_TYPE:-RelWithDebInfo}" \
    -DQUORVEX_QUICK_BUILD=ON -DQUORVEX_OPTIMISATION="${1:-}" -DQUORVEX_DEBUG_INFO="${2:-}" >/dev/null
  cmake --build "$BUILD_DIR" -- -j"${QUORVEX_JOBS:-$(nproc)}"
}

# How many parts the build folder's window suite runs in (0 where it has none): the parts CTest lists.
# The whole list is read before it is counted (no early-ending grep -q: under pipefail, CTest's
# next write to the closed pipe would fail the pipeline and the count read as none).
e2e_parts() {
  local listed
  listed=$(ctest --test-dir "$BUILD_DIR" -N -R '^frontend_e2e_' 2>/dev/null) || listed=""
  grep -c 'Test *#[0-9]*: frontend_e2e_' <<<"$listed" || true
}

# Runs a command with a display: the current one, else a private Xvfb.
with_display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1920x1080x24" "$@"; fi
}
