# The library of this tool, among every tool's (src/CMakeLists.txt reads each tool folder's tool.cmake).
quorvex_library(agent/tools/browser DEPS agent/core agent/chat_terminal/confinement)
list(APPEND QUORVEX_AGENT_TOOL_LIBRARIES agent/tools/browser)
