# The library of this tool, among every tool's (src/CMakeLists.txt reads each tool folder's tool.cmake).
quorvex_library(agent/tools/read_files DEPS agent/tools/shared/workspace_tool_job agent/tools/shared/file_reading agent/tools/shared/change_summary agent/tools/shared/current_versions)
list(APPEND QUORVEX_AGENT_TOOL_LIBRARIES agent/tools/read_files)
