# The library of this tool, among every tool's (src/CMakeLists.txt reads each tool folder's tool.cmake).
quorvex_library(agent/tools/read_files DEPS agent/workspace_tools agent/tools/shared/file_reading agent/tools/shared/change_summary agent/current_versions)
list(APPEND QUORVEX_AGENT_TOOL_LIBRARIES agent/tools/read_files)
