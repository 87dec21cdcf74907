# The library of this tool, among every tool's (src/CMakeLists.txt reads each tool folder's tool.cmake).
quorvex_library(agent/tools/skills DEPS agent/builtin_skills agent/core)
list(APPEND QUORVEX_AGENT_TOOL_LIBRARIES agent/tools/skills)
