# The library of this tool, among every tool's (src/CMakeLists.txt reads each tool folder's tool.cmake).
quorvex_library(agent/tools/terminal DEPS agent/core agent/tools/shared/result_checks agent/tools/shared/terminal_confinement agent/tools/shared/change_summary agent/tools/shared/terminal_runs agent/tools/shared/terminal_sessions)
list(APPEND QUORVEX_AGENT_TOOL_LIBRARIES agent/tools/terminal)
