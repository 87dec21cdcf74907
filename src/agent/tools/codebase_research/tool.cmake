# The library of this tool, among every tool's (src/CMakeLists.txt reads each tool folder's tool.cmake).
quorvex_library(agent/tools/codebase_research DEPS agent/research/workspace agent/tools/shared/lists agent/research/side_call agent/job_entries agent/tools/shared/research_result)
list(APPEND QUORVEX_AGENT_TOOL_LIBRARIES agent/tools/codebase_research)
