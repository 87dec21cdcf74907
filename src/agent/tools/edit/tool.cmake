# The library of this tool, among every tool's (src/CMakeLists.txt reads each tool folder's tool.cmake).
quorvex_library(agent/tools/edit DEPS agent/chat_terminal/confinement agent/tools/shared/change_summary agent/current_versions agent/file_writes agent/tools/shared/file_changes agent/tools/shared/edit_flight agent/tools/shared/write_checks agent/tools/shared/result_texts)
list(APPEND QUORVEX_AGENT_TOOL_LIBRARIES agent/tools/edit)
