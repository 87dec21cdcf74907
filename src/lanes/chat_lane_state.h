#pragma once
// The lane state of the chat lanes: how chats are tied to folders and to
// windows, and the per-chat values that live only while the app runs. Each
// map sits behind its own lock, named by the text a poisoned lock reports.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "lanes/chat_binding.h"
#include "lanes/lane_change.h"
#include "lanes/lane_save_queue.h"
#include "lanes/written_folders.h"
#include "ports/app_paths.h"
#include "records/current_versions_deposit.h"
#include "runtime/cancellation.h"
#include "support/json.h"
#include "support/named_mutex.h"

namespace quorvex::lanes {

enum class WindowLayout { Classic, Columns };

// The one generation running in a chat lane now: its token (cancelled to stop
// the turn) and its number.
struct LiveEntry {
  runtime::CancellationToken token;
  std::uint64_t generation = 0;
};

using BindingMap = std::map<std::string, ChatBinding>;          // chat id -> binding
using SeatedSideMap = std::map<std::string, std::set<std::string>>;  // window label -> chat ids
using LayoutMap = std::map<std::string, WindowLayout>;          // window label -> layout
using ColumnsMap = std::map<std::string, std::vector<std::string>>;  // window label -> column chats

// What the bindings file restores at start.
struct PersistedLanes {
  BindingMap bindings;
  SeatedSideMap seated_side;
  LayoutMap layouts;
  ColumnsMap columns;
};

struct ChatLaneState;

// Writes the persisted maps to the bindings file of the lanes' data folder (chat_lane_persist.cpp);
// one call at a time.
Status write_lane_file(ChatLaneState& lanes);

struct ChatLaneState {
  explicit ChatLaneState(PersistedLanes persisted = {}, ports::AppPaths app_paths = {})
      : paths(std::move(app_paths)),
        bindings("Chat lane bindings lock failed.", std::move(persisted.bindings)),
        seated_side("Chat lane seated-side lock failed.", std::move(persisted.seated_side)),
        layouts("Chat lane layout lock failed.", std::move(persisted.layouts)),
        columns("Chat lane columns lock failed.", std::move(persisted.columns)),
        saves([this] { return write_lane_file(*this); }) {
    // A folder bound writable when the file was written stays remembered once it is unbound.
    if (auto bound = bindings.lock(); bound.ok()) {
      for (const auto& [chat, binding] : **bound) remember_written_folders(*this, binding);
    }
  }

  // The application's folders: the bindings file is in the data folder, the chats' brain stores
  // in the cache folder. Without a data folder every write of the bindings file fails.
  const ports::AppPaths paths;
  NamedMutex<BindingMap> bindings;
  NamedMutex<std::map<std::string, LiveEntry>> live{"Chat lane live registry lock failed."};
  NamedMutex<std::map<std::string, std::string>> desks{"Chat lane desk lock failed."};
  NamedMutex<SeatedSideMap> seated_side;
  NamedMutex<LayoutMap> layouts;
  NamedMutex<ColumnsMap> columns;
  std::atomic<std::uint64_t> generation_counter{0};
  NamedMutex<std::map<std::string, records::CurrentVersionsDeposit>> current_versions{"Chat lane current-versions lock failed."};
  NamedMutex<std::map<std::string, std::filesystem::path>> shell_cwd{"Chat lane terminal-cwd lock failed."};
  // Every folder ever bound writable (lanes/written_folders.h); taken after the bindings lock when
  // both are held.
  NamedMutex<WrittenFolders> written_folders{"Chat lane written-folders lock failed."};
  // The changes the next write of the bindings file carries (lane_journal.h): recorded under the
  // lock of the map changed, taken by the write.
  NamedMutex<PendingLaneChanges> pending{"Chat lane pending-changes lock failed."};
  // What the file holds; read and written only by write_lane_file, one call at a time.
  LaneFileMark file_mark;
  // Writes of the bindings file. A change of bindings, seated_side, layouts or columns is noted
  // here once it is made; callers that answer someone wait for the write that carries it.
  // Declared last: it goes first, finishing its writes while the maps are still there.
  LaneSaveQueue saves;
};

}  // namespace quorvex::lanes
