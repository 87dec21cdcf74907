#!/usr/bin/env bash
# Runs scripts/check-layers on small trees built here, one per case, and
# compares its exit status and its whole output with what each case expects.
set -euo pipefail
checker="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# tree NAME: a fresh src/ for one case; the declarations are read from stdin.
tree() {
  root="$work/$1"
  mkdir -p "$root/src"
  cat >"$root/src/CMakeLists.txt"
}
# file PATH INCLUDE...: a source or header of src/ holding those includes.
file() {
  local path="$root/src/$1"; shift
  mkdir -p "$(dirname "$path")"
  : >"$path"
  for header in "$@"; do echo "#include \"$header\"" >>"$path"; done
}
# expect STATUS: runs the checker on the case and compares; the expected
# output is read from stdin.
expect() {
  local want_status=$1 want got status=0
  want=$(cat)
  got=$("$checker" "$root" 2>&1) || status=$?
  if [ "$status" != "$want_status" ] || [ "$got" != "$want" ]; then
    echo "FAIL $(basename "$root"): exit $status, wanted $want_status"
    echo "--- got:"; echo "$got"; echo "--- wanted:"; echo "$want"
    failures=$((failures + 1))
  else
    echo "ok   $(basename "$root")"
  fi
}

# Two declared subfolders that include each other: the one declared first may
# not include the other, as between two folders, and the two are a circle.
tree subfolder_circle <<'EOF'
quorvex_library(base)
quorvex_library(base/wire DEPS base)
quorvex_library(base/round DEPS base base/wire)
EOF
file base/common.h
file base/wire/mint.h base/common.h
file base/wire/mint.cpp base/wire/mint.h base/round/round.h
file base/round/round.h base/wire/mint.h
expect 1 <<'EOF'
src/base/wire/mint.cpp:2: base/wire may not include base/round (#include "base/round/round.h")
circle between the parts of src/base: base/round base/wire
  src/base/round/round.h:1: base/round includes base/wire
  src/base/wire/mint.cpp:2: base/wire includes base/round
EOF

# Inside one library the subfolders nobody declares may use each other, but
# not in a circle: three stages that reach each other through their sources,
# and a library's own files and one of its subfolders that include each other.
# Each circle is named once with the includes that close it; a part that only
# hangs off a circle (end/ reaching it, state/ below it) is no member.
tree undeclared_circles <<'EOF'
quorvex_library(base)
quorvex_library(loop DEPS base)
quorvex_library(core DEPS base)
EOF
file base/util.h
file loop/state/state.h base/util.h
file loop/keep/keep.h loop/state/state.h
file loop/keep/keep.cpp loop/keep/keep.h loop/rounds/round.h
file loop/rounds/round.h loop/state/state.h
file loop/rounds/round.cpp loop/rounds/round.h loop/wake/wake.h
file loop/wake/wake.h loop/state/state.h
file loop/wake/wake.cpp loop/wake/wake.h loop/keep/keep.h
file loop/end/seal.cpp loop/keep/keep.h loop/wake/wake.h loop/state/state.h
file core/unit.h core/round/round.h
file core/call.h
file core/round/round.h core/call.h
expect 1 <<'EOF'
circle between the parts of src/core: core/. core/round
  src/core/unit.h:1: core/. includes core/round
  src/core/round/round.h:1: core/round includes core/.
circle between the parts of src/loop: loop/keep loop/rounds loop/wake
  src/loop/keep/keep.cpp:2: loop/keep includes loop/rounds
  src/loop/rounds/round.cpp:2: loop/rounds includes loop/wake
  src/loop/wake/wake.cpp:2: loop/wake includes loop/keep
EOF

# Circles are found at any depth, each in the deepest folder holding both
# ends of its includes; the same includes running one way only are no circle,
# nor is a file including a header of its own folder, nor an include of a
# header that is not in src/.
tree deep_circle <<'EOF'
quorvex_library(base)
EOF
file base/a/b/one/x.h base/a/b/two/y.h
file base/a/b/two/y.cpp base/a/b/one/x.h base/a/b/two/y.h
file base/a/b/two/y.h
file base/a/c/z.h base/a/b/one/x.h generated/assets.h
file base/a/b/one/w.cpp base/a/c/z.h
expect 1 <<'EOF'
circle between the parts of src/base/a: base/a/b base/a/c
  src/base/a/b/one/w.cpp:1: base/a/b includes base/a/c
  src/base/a/c/z.h:1: base/a/c includes base/a/b
circle between the parts of src/base/a/b: base/a/b/one base/a/b/two
  src/base/a/b/one/x.h:1: base/a/b/one includes base/a/b/two
  src/base/a/b/two/y.cpp:1: base/a/b/two includes base/a/b/one
EOF
tree deep_no_circle <<'EOF'
quorvex_library(base)
EOF
file base/a/b/one/x.h base/a/b/two/y.h generated/assets.h
file base/a/b/two/y.cpp base/a/b/two/y.h
file base/a/b/two/y.h
file base/a/c/z.h base/a/b/one/x.h
file base/a/c/z.cpp base/a/c/z.h
expect 0 <<'EOF'
layers: ok
EOF

# The same subfolders with the include that their declarations allow, and
# <system> and unknown headers, which are not the checker's business.
tree subfolder_allowed <<'EOF'
quorvex_library(base)
quorvex_library(base/wire DEPS base)
quorvex_library(base/round DEPS base/wire)
quorvex_library(top DEPS base/round)
EOF
file base/common.h
file base/wire/mint.h base/common.h
file base/round/round.cpp base/round/round.h base/wire/mint.h base/common.h generated/assets.h
echo '#include <vector>' >>"$root/src/base/round/round.cpp"
file base/round/round.h
file top/door.cpp base/round/round.h base/wire/mint.h base/common.h
file main.cpp top/door.h
expect 0 <<'EOF'
layers: ok
EOF

# A subfolder nobody declares is part of its parent: its files may use what the
# parent may use, and others reach it through the parent.
tree undeclared_subfolder <<'EOF'
quorvex_library(base)
quorvex_library(mid DEPS base)
quorvex_library(top DEPS mid)
EOF
file base/util.h
file mid/inner/deep/thing.h base/util.h
file mid/inner/thing.cpp mid/inner/deep/thing.h base/util.h top/door.h
file top/door.cpp mid/inner/deep/thing.h
expect 1 <<'EOF'
src/mid/inner/thing.cpp:3: mid may not include top (#include "top/door.h")
EOF

# The longest declared prefix wins: a library that depends on the parent does
# not reach a declared subfolder of it, and the parent's own files do not reach
# a subfolder declared above them.
tree longest_prefix <<'EOF'
quorvex_library(base)
quorvex_library(base/wire DEPS base)
quorvex_library(top DEPS base)
EOF
file base/common.cpp base/wire/mint.h
file base/wire/mint.h base/common.h
file top/door.cpp base/common.h base/wire/mint.h
expect 1 <<'EOF'
src/base/common.cpp:1: base may not include base/wire (#include "base/wire/mint.h")
src/top/door.cpp:2: top may not include base/wire (#include "base/wire/mint.h")
EOF

# A folder that only holds declared libraries is none itself: a file beside
# them, or in a subfolder nobody declares, belongs to no library, so it would be
# neither built nor checked.
tree outside_every_library <<'EOF'
quorvex_library(base)
quorvex_library(wing/low DEPS base)
quorvex_library(wing/high DEPS wing/low)
EOF
file base/util.h
file wing/low/a.h base/util.h
file wing/loose.cpp wing/high/b.h
file wing/stray/c.h base/util.h
file main.cpp wing/high/b.h
expect 1 <<'EOF'
src/wing/loose.cpp: belongs to no declared library
src/wing/stray/c.h: belongs to no declared library
EOF

# Each folder of a wing (a folder that is no library but holds libraries) is one
# floor: its libraries are declared one after another, so a library of a lower
# floor declared above a higher one is reported even with no include at all.
tree wing_floors <<'EOF'
quorvex_library(base)
quorvex_library(wing/low/feed DEPS base)
quorvex_library(wing/core DEPS base)
quorvex_library(wing/low DEPS wing/low/feed wing/core)
quorvex_library(wing/high DEPS wing/low)
quorvex_library(wing/high/inner DEPS wing/high)
EOF
file base/util.h
file wing/high/inner/b.h wing/high/a.h wing/low/feed/c.h
expect 1 <<'EOF'
src/CMakeLists.txt: wing/low is declared apart from the rest of wing/low/, a floor of wing/
EOF

# Between folders, as before: an upward include, a dependency declared after
# its user, and a library declared twice.
tree folders <<'EOF'
quorvex_library(base)
quorvex_library(top DEPS base later)
quorvex_library(later DEPS base)
quorvex_library(base)
EOF
file base/low.cpp top/door.h
file top/door.h base/low.h
expect 1 <<'EOF'
src/CMakeLists.txt: top depends on later, which is not declared before it
src/CMakeLists.txt: base is declared twice
src/base/low.cpp:1: base may not include top (#include "top/door.h")
EOF

# A tool's folder includes only agent/tools/shared/ and the layers below.
tree tool_folders <<'EOF'
quorvex_library(agent/core)
quorvex_library(agent/tools/shared DEPS agent/core)
quorvex_library(agent/tools/lists DEPS agent/tools/shared)
quorvex_library(agent/tools/edit DEPS agent/tools/lists)
quorvex_library(agent/tools/ask DEPS agent/tools/edit)
EOF
file agent/core/call.h
file agent/tools/shared/seat.h agent/core/call.h
file agent/tools/lists/list.h agent/tools/shared/seat.h
file agent/tools/edit/edit.cpp agent/tools/edit/edit.h agent/tools/lists/list.h agent/core/call.h
file agent/tools/ask/ask.cpp agent/tools/lists/list.h agent/tools/edit/edit.h agent/tools/shared/seat.h
expect 1 <<'EOF'
src/agent/tools/ask/ask.cpp:1: the tool agent/tools/ask may not include the tool agent/tools/lists (#include "agent/tools/lists/list.h")
src/agent/tools/ask/ask.cpp:2: the tool agent/tools/ask may not include the tool agent/tools/edit (#include "agent/tools/edit/edit.h")
src/agent/tools/edit/edit.cpp:2: the tool agent/tools/edit may not include the tool agent/tools/lists (#include "agent/tools/lists/list.h")
EOF

# Each tool folder declares its library in its own tool.cmake, which the glob
# reads where it stands, in the order of the folders' names; the list the files
# build stands for the tools in a later dependency list.
tree tool_cmake_files <<'EOF'
quorvex_library(agent/core)
file(GLOB QUORVEX_AGENT_TOOL_CMAKE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/agent/tools/*/tool.cmake)
quorvex_library(agent/tools DEPS ${QUORVEX_AGENT_TOOL_LIBRARIES})
quorvex_library(agent/turn DEPS agent/tools)
EOF
mkdir -p "$root/src/agent/tools/ask" "$root/src/agent/tools/edit"
printf '%s\n' 'quorvex_library(agent/tools/ask DEPS agent/core)' \
  'list(APPEND QUORVEX_AGENT_TOOL_LIBRARIES agent/tools/ask)' >"$root/src/agent/tools/ask/tool.cmake"
printf '%s\n' 'quorvex_library(agent/tools/edit DEPS agent/core agent/turn)' \
  'list(APPEND QUORVEX_AGENT_TOOL_LIBRARIES agent/tools/edit)' >"$root/src/agent/tools/edit/tool.cmake"
file agent/core/call.h
file agent/tools/ask/ask.cpp agent/core/call.h
file agent/tools/edit/edit.cpp agent/core/call.h
file agent/tools/list.cpp agent/tools/ask/ask.h agent/tools/edit/edit.h
file agent/turn/turn.cpp agent/tools/ask/ask.h agent/tools/edit/edit.h
file agent/core/up.cpp agent/tools/ask/ask.h
expect 1 <<'EOF'
src/CMakeLists.txt: agent/tools/edit depends on agent/turn, which is not declared before it
src/agent/core/up.cpp:1: agent/core may not include agent/tools/ask (#include "agent/tools/ask/ask.h")
EOF

# What the tools share among themselves stays theirs: another part of the
# wing may use it, a folder outside the wing may not, even where it declares
# the library; an engine it uses lives on a floor of the wing of its own.
tree shared_helpers_stay_the_tools <<'EOF'
quorvex_library(agent/core)
quorvex_library(agent/runs DEPS agent/core)
quorvex_library(agent/tools/shared/lists DEPS agent/core)
quorvex_library(agent/tools/ask DEPS agent/tools/shared/lists agent/runs)
quorvex_library(agent/turn DEPS agent/tools/ask)
quorvex_library(orchestrator DEPS agent/turn)
EOF
file agent/core/call.h
file agent/runs/runner.h agent/core/call.h
file agent/tools/shared/lists/lists.h agent/core/call.h
file agent/tools/ask/ask.cpp agent/tools/shared/lists/lists.h agent/runs/runner.h
file agent/turn/turn.cpp agent/tools/shared/lists/lists.h
file orchestrator/job.cpp agent/runs/runner.h agent/tools/shared/lists/lists.h
expect 1 <<'EOF'
src/orchestrator/job.cpp:2: orchestrator may not include agent/tools/shared/lists, which only the tools share (#include "agent/tools/shared/lists/lists.h")
EOF

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures case(s) failed"
  exit 1
fi
echo "check-layers: every case passed"
