# The library of this tool, among every tool's (src/CMakeLists.txt reads each tool folder's tool.cmake).
quorvex_library(agent/tools/terminal DEPS agent/core agent/tools/shared/terminal_results agent/chat_terminal/confinement agent/tools/shared/change_summary agent/chat_terminal/runs agent/chat_terminal/sessions)
list(APPEND QUORVEX_AGENT_TOOL_LIBRARIES agent/tools/terminal)
