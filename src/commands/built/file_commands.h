// The built commands of workspace files: the file tree, reads, mutations and diff review.
#pragma once

#include <array>

#include "commands/built_command.h"
#include "commands/files/file_commands.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 9> kFileCommands{{
    {"vantor_read_file", task_command(&read_file)},
    {"vantor_read_files", task_command(&read_files)},
    {"vantor_write_file", task_command(&write_file)},
    {"vantor_create_folder", task_command(&create_folder)},
    {"vantor_delete_file", task_command(&delete_file)},
    {"vantor_move_path", task_command(&move_path)},
    {"vantor_list_dir", task_command(&list_dir)},
    {"vantor_review_workspace_diffs", task_command(&review_workspace_diffs)},
    {"vantor_build_file_tree", task_command(&build_file_tree)},
}};

}  // namespace quorvex::commands
