# The library declarations of src/CMakeLists.txt, for scripts/check-layers and
# scripts/structure-figures (awk -f scripts/lib/layers.awk -f <their program>).
#
# Reads the quorvex_library lines of the file named by `declarations` (and of
# the tool folders' tool.cmake files it globs, where the glob stands) into
# known[library] (declaration order in order[1..libraries]) and
# allowed[library, other] (its own folder and its dependencies' closure); a
# dependency declared after its user, a library declared twice, or a floor of a
# wing declared apart is added to declaration_problems, one line each.
#
# A wing is a folder of src/ that is no library itself but holds libraries
# (agent/); each of its folders is one floor, so the libraries of one folder of
# a wing (wing/floor and any wing/floor/...) are declared one after another,
# and no include of the wing points from a floor to one declared above it.

# The longest declared library that holds a path of src/ ("" for none).
function library_of(path,   parts, n, i, prefix, best) {
  n = split(path, parts, "/"); best = ""; prefix = ""
  for (i = 1; i < n; i++) {
    prefix = (i == 1) ? parts[1] : prefix "/" parts[i]
    if (prefix in known) best = prefix
  }
  return best
}

function declaration_problem(text) {
  declaration_problems = declaration_problems "src/CMakeLists.txt: " text "\n"
}

# The declarations of one file, in order: the folders' files a `file(GLOB <var> ... <pattern>)` line names
# (each tool folder's tool.cmake) are read where it stands, in the order of their paths, and a list a
# `list(APPEND <var> ...)` line builds stands for `${<var>}` in a later dependency list.
function read_declarations(file,   line, pattern, folder, command, found, n, words, i) {
  while ((getline line < file) > 0) {
    if (line ~ /^file\(GLOB [A-Z_]+ CONFIGURE_DEPENDS \$\{CMAKE_CURRENT_SOURCE_DIR\}\/[^ )]+\)/) {
      pattern = line; sub(/^.*\$\{CMAKE_CURRENT_SOURCE_DIR\}\//, "", pattern); sub(/\).*$/, "", pattern)
      folder = file; sub(/\/[^\/]*$/, "", folder)
      command = "for f in " folder "/" pattern "; do [ -f \"$f\" ] && echo \"$f\"; done | LC_ALL=C sort"
      while ((command | getline found) > 0) read_declarations(found)
      close(command)
      continue
    }
    if (line ~ /^list\(APPEND [A-Z_]+ /) {
      sub(/^list\(APPEND /, "", line); sub(/\).*$/, "", line)
      n = split(line, words, /[ \t]+/)
      for (i = 2; i <= n; i++) listed[words[1]] = listed[words[1]] " " words[i]
      continue
    }
    if (line !~ /^quorvex_library\(/) continue
    declare(line)
  }
  close(file)
}

# One quorvex_library line.
function declare(line,   n, words, i, library, deps, f, expanded, name) {
  sub(/^quorvex_library\(/, "", line); sub(/\).*$/, "", line)
  expanded = ""
  n = split(line, words, /[ \t]+/)
  for (i = 1; i <= n; i++) {
    name = words[i]
    if (name ~ /^\$\{[A-Z_]+\}$/) { gsub(/^\$\{|\}$/, "", name); expanded = expanded listed[name]; continue }
    expanded = expanded " " name
  }
  line = substr(expanded, 2)
  n = split(line, words, /[ \t]+/)
  library = words[1]
  if (library in known) { declaration_problem(library " is declared twice"); return }
  known[library] = 1; order[++libraries] = library
  allowed[library, library] = 1
  deps = 0
  for (i = 2; i <= n; i++) {
    if (words[i] == "DEPS") { deps = 1; continue }
    if (words[i] ~ /^(LIBS|EXCLUDE)$/) { deps = 0; continue }
    if (!deps) continue
    if (!(words[i] in known)) {
      declaration_problem(library " depends on " words[i] ", which is not declared before it")
      continue
    }
    # Declared bottom-up, so a dependency has its whole closure already.
    for (f in known) if ((words[i], f) in allowed) allowed[library, f] = 1
  }
}

BEGIN {
  read_declarations(declarations)
  for (k = 1; k <= libraries; k++) {
    if (split(order[k], parts, "/") < 2 || parts[1] in known) continue
    wing = parts[1]; floor = wing "/" parts[2]
    if (floor in floor_seen && last_floor[wing] != floor)
      declaration_problem(order[k] " is declared apart from the rest of " floor "/, a floor of " wing "/")
    floor_seen[floor] = 1; last_floor[wing] = floor
  }
}
