// The built commands of the window's brain store: threads, feed, mutations and the workspace stores.
#pragma once

#include <array>

#include "commands/brain/brain_thread_commands.h"
#include "commands/brain/workspace_mutation_commands.h"
#include "commands/brain/workspace_store_commands.h"
#include "commands/built_command.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 23> kBrainCommands{{
    {"vantor_desktop_brain_load_index", task_command(&brain_load_index)},
    {"vantor_desktop_brain_load_thread", task_command(&brain_load_thread)},
    {"vantor_desktop_brain_load_feed", task_command(&brain_load_feed)},
    {"vantor_desktop_brain_update_thread_meta", task_command(&brain_update_thread_meta)},
    {"vantor_desktop_brain_tombstone_whiteboard", task_command(&brain_tombstone_whiteboard)},
    {"vantor_desktop_brain_create_thread", task_command(&brain_create_thread)},
    {"vantor_desktop_brain_save_thread_map", task_command(&brain_save_thread_map)},
    {"vantor_desktop_brain_save_workspace_meta", task_command(&brain_save_workspace_meta)},
    {"vantor_desktop_brain_delete_threads", task_command(&brain_delete_threads)},
    {"vantor_desktop_brain_truncate_thread", task_command(&brain_truncate_thread)},
    {"vantor_desktop_brain_truncate_after", task_command(&brain_truncate_after)},
    {"vantor_desktop_brain_archive_thread", task_command(&brain_archive_thread)},
    {"vantor_desktop_brain_unarchive_thread", task_command(&brain_unarchive_thread)},
    {"vantor_desktop_brain_archive_roduzazed_units", task_command(&brain_archive_roduzazed_units)},
    {"vantor_record_workspace_mutation", task_command(&record_workspace_mutation)},
    {"vantor_get_latest_workspace_mutation", task_command(&get_latest_workspace_mutation)},
    {"vantor_mark_workspace_mutation_rolled_back", task_command(&mark_workspace_mutation_rolled_back)},
    {"vantor_workspace_brain_sqlite_exists", task_command(&workspace_brain_sqlite_exists)},
    {"vantor_workspace_blocks_sqlite_exists", task_command(&workspace_blocks_sqlite_exists)},
    {"vantor_reset_workspace_brain_cache", task_command(&reset_workspace_brain_cache)},
    {"vantor_fetch_workspace_blocks_by_ids", task_command(&fetch_workspace_blocks_by_ids)},
    {"vantor_fetch_workspace_blocks_by_paths", task_command(&fetch_workspace_blocks_by_paths)},
    {"vantor_write_workspace_brain_debug_file", task_command(&write_workspace_brain_debug_file)},
}};

}  // namespace quorvex::commands
