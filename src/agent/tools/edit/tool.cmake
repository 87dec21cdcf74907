# The library of this tool, among every tool's (src/CMakeLists.txt reads each tool folder's tool.cmake).
quorvex_library(agent/tools/edit DEPS agent/chat_terminal/confinement agent/tools/shared/change_summary agent/current_versions agent/file_edits/writes agent/file_edits/changes agent/file_edits/flight agent/tools/shared/lists)
list(APPEND QUORVEX_AGENT_TOOL_LIBRARIES agent/tools/edit)
