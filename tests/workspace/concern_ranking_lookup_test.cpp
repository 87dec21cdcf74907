// The ranked lists of the concern lookup and the workspace map for questions on a
// generated project, pinned: paths, line counts and scores, in order. Any change
// to how the lookup reads the index must leave them exactly as they are.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "workspace/concern_ranked_files.h"
#include "workspace/concern_ranking.h"
#include "workspace/index_build.h"
#include "workspace/index_reindex.h"
#include "workspace/index_store.h"
#include "workspace/index_test_support.h"
#include "workspace/workspace_file_rank.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using index_test::put;

// splitmix64: the same project on every standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
  // Skewed to the front: a few words in most files, most in few.
  std::size_t skewed(std::size_t bound) { return below(below(bound) + 1); }

 private:
  std::uint64_t state_;
};

const char* const kWords[] = {
    "user",    "session", "token",  "invoice", "order",   "payment", "cart",    "search",  "index",  "query",
    "cache",   "render",  "layout", "widget",  "button",  "dialog",  "route",   "handler", "request", "header",
    "cookie",  "login",   "upload", "stream",  "buffer",  "parser",  "lexer",   "syntax",  "graph",  "watcher",
    "queue",   "worker",  "retry",  "backoff", "quota",   "metric",  "trace",   "logger",  "config", "plugin",
    "release", "bundle",  "socket", "channel", "message", "email",   "template", "report", "schema", "ledger",
    "refund",  "tenant",  "courier", "parcel", "zephyr",  "quokka",  "brindle", "marlow",  "tarsus", "vellum",
};
const char* const kVerbs[] = {"get", "set", "load", "save", "parse", "format", "resolve", "merge"};
const char* const kExtensions[] = {"ts", "py", "rs", "go", "md", "css"};

std::string word(Random& random) { return kWords[random.skewed(std::size(kWords))]; }

// 240 files in nested folders; sources import their neighbours, stylesheets sit beside them.
void make_project(const fs::path& root) {
  Random random(20261219);
  std::vector<std::string> stems;
  for (int i = 0; i < 240; ++i) {
    const std::string folder = std::string(i % 3 ? "src/" : "lib/") + word(random) + (i % 5 ? "/" + word(random) : "");
    const std::string extension = kExtensions[random.below(std::size(kExtensions))];
    const std::string stem = word(random) + "_" + word(random) + std::to_string(i);
    std::string text;
    if (extension == "ts" && !stems.empty()) {
      text += "import { x } from './" + stems[random.below(stems.size())] + "';\n";
      if (i % 7 == 0) text += "import { y } from '../index';\n";
    }
    if (extension == "py" && !stems.empty()) text += "from ." + stems[random.below(stems.size())] + " import y\n";
    const std::size_t lines = 1 + random.below(40) + (i % 17 == 0 ? 200 : 0);
    for (std::size_t line = 0; line < lines; ++line) {
      const std::string topic = word(random);
      const std::string capitalized = static_cast<char>(topic[0] - 'a' + 'A') + topic.substr(1);
      text += std::string(kVerbs[random.below(std::size(kVerbs))]) + capitalized + "(" + word(random) + "_" +
              word(random) + ") // " + word(random) + " " + word(random) + "\n";
    }
    put(root / folder / (stem + "." + extension), text);
    if (extension == "ts") stems.push_back(stem);
  }
  put(root / "src/index.ts", "export * from './user/session';\n// user session token index\n");
  put(root / "README.md", "# Zephyr\nThe zephyr ledger of tenants, couriers and parcels.\n");
}

// One list as text: "path lines score" per entry, scores to ten significant digits.
std::string listed(const std::vector<RankedFile>& files) {
  std::string text;
  for (const RankedFile& file : files) {
    char score[64];
    std::snprintf(score, sizeof score, "%.10g", file.score);
    text += file.path + " " + (file.line_count ? std::to_string(*file.line_count) : "-") + " " + score + "\n";
  }
  return text;
}

// FNV-1a, 64 bits.
std::uint64_t digest(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

const char* const kQuestions[] = {
    "Where is loadUser defined and who calls it?",
    "How does the session token cache handle a retry backoff?",
    "Fix the bug in parse_invoice: it returns the wrong payment for the order id",
    "explain the zephyr ledger and the marlow vellum",
    "add a test for README.md when the quokka times out",
    "the user the session the token",
    "nothing here matches qwxz",
    "resolveRoute handler request header cookie login upload stream buffer parser lexer syntax graph",
};

class ConcernLookupRankingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "proj";
    store_ = dir_.path() / "brain" / "workspace-blocks.sqlite";
    make_project(root_);
    ASSERT_TRUE(ensure_workspace_index(root_, store_).ok());
    // Two files written again after the build: their rows now sit after everyone else's.
    put(root_ / "src/index.ts", "export * from './user/session';\n// user session token index retry\n");
    put(root_ / "lib/zephyr.md", "zephyr zephyr ledger marlow\n");
    for (const char* path : {"src/index.ts", "lib/zephyr.md"}) {
      ASSERT_TRUE(reindex_workspace_path(root_, store_, path, false).ok());
    }
  }

  std::string lookups() {
    std::string text;
    ConcernSnapshotCache snapshots;  // of this store alone
    auto db = index_test::open_existing(store_);
    for (const char* question : kQuestions) {
      // Every ranked file, as a count and a digest of the whole list.
      auto ranking = lookup_concern_ranking(db, snapshots, question);
      EXPECT_TRUE(ranking.ok()) << ranking.error();
      if (!ranking.ok()) continue;
      auto concern = list_concern_ranked_files(snapshots, root_, store_, question, 8);
      EXPECT_TRUE(concern.ok()) << concern.error();
      auto map = rank_workspace_files(snapshots, root_, store_, question, 8);
      EXPECT_TRUE(map.ok()) << map.error();
      if (!concern.ok() || !map.ok()) continue;
      char all[96];
      std::snprintf(all, sizeof all, "# all %zu of %zu, digest %016llx\n", ranking->ranked.size(),
                    ranking->rows.size(), static_cast<unsigned long long>(digest(listed(ranking->ranked))));
      text += std::string("# ") + question + "\n" + all + listed(concern->core) + "# map\n" + listed(map->core) +
              "# styles\n" + listed(map->styles) + "# periphery " + std::to_string(map->periphery_count) + "\n";
    }
    return text;
  }

  quorvex::testing::TempDir dir_;
  fs::path root_;
  fs::path store_;
};

TEST_F(ConcernLookupRankingTest, RankedListsAreAsPinned) {
  const std::string expected = R"(
# Where is loadUser defined and who calls it?
# all 232 of 243, digest eb44795922ab1449
/src/payment/syntax_email140.ts 32 0.4984345556
/src/graph/stream/render_queue64.ts 26 0.4917689234
/src/buffer/render/query_bundle236.md 38 0.4913735627
/lib/token/user/user_order153.css 219 0.4880961005
/lib/stream/search/user_invoice99.md 25 0.4879493222
/lib/index/token/user_button168.md 38 0.4873050643
/lib/user/graph/cookie_user237.css 11 0.4872953345
/lib/upload/token_session120.md 32 0.4868767623
# map
/src/payment/syntax_email140.ts 32 0.4984345556
/src/graph/stream/render_queue64.ts 26 0.4917689234
/src/buffer/render/query_bundle236.md 38 0.4913735627
/lib/stream/search/user_invoice99.md 25 0.4879493222
/lib/index/token/user_button168.md 38 0.4873050643
/src/index.ts 2 0.1623728046
/lib/upload/token_session120.md 32 0.4868767623
/src/query/logger/graph_session52.py 40 0.4861484518
# styles
/lib/token/user/user_order153.css 219 0.4880961005
# periphery 0
# How does the session token cache handle a retry backoff?
# all 233 of 243, digest fbf14e96902b4542
/src/lexer/parser/release_index131.ts 33 3.237096192
/src/retry/user_cache200.py 21 3.072632832
/lib/watcher/dialog/query_query108.css 36 2.959283164
/src/user/cache/backoff_handler4.ts 13 2.9503076
/src/quota/cache/session_cart193.go 32 2.918232442
/lib/invoice/render/payment_route138.go 9 2.903811636
/src/config/index/cache_index182.go 29 2.90248852
/lib/invoice/stream/order_syntax228.css 29 2.900605922
# map
/src/lexer/parser/release_index131.ts 33 3.237096192
/src/retry/user_cache200.py 21 3.072632832
/src/user/cache/backoff_handler4.ts 13 2.9503076
/src/quota/cache/session_cart193.go 32 2.918232442
/lib/invoice/render/payment_route138.go 9 2.903811636
/src/config/index/cache_index182.go 29 2.90248852
/src/search/stream/layout_syntax167.go 31 2.871282449
/src/token/dialog_index25.rs 29 2.865855794
# styles
/lib/watcher/dialog/query_query108.css 36 2.959283164
# periphery 0
# Fix the bug in parse_invoice: it returns the wrong payment for the order id
# all 225 of 243, digest 378b8830c9eb4acd
/src/payment/login/order_cache116.go 9 0.6492257578
/lib/payment/user/bundle_backoff126.md 38 0.6480336486
/src/order/backoff/bundle_queue122.go 14 0.6352919493
/src/session/payment/token_query28.rs 40 0.6339514257
/src/cart/widget/upload_request187.md 225 0.6313817861
/lib/graph/session/request_search39.css 39 0.6300789099
/lib/payment/cart/buffer_queue51.rs 233 0.6265821468
/src/parser/login/search_cart68.ts 224 0.624342262
# map
/src/payment/login/order_cache116.go 9 0.6492257578
/lib/payment/user/bundle_backoff126.md 38 0.6480336486
/src/order/backoff/bundle_queue122.go 14 0.6352919493
/src/session/payment/token_query28.rs 40 0.6339514257
/src/cart/widget/upload_request187.md 225 0.6313817861
/lib/payment/cart/buffer_queue51.rs 233 0.6265821468
/src/parser/login/search_cart68.ts 224 0.624342262
/src/backoff/user/cart_user14.go 38 0.6243359522
# styles
/lib/graph/session/request_search39.css 39 0.6300789099
# periphery 0
# explain the zephyr ledger and the marlow vellum
# all 96 of 243, digest 18953b4b55357f0d
/lib/zephyr.md 1 1.797693135e+308
/src/query/render/token_upload22.py 13 6.303098646
/README.md 2 5.863024368
/src/cache/quota/search_parser79.rs 25 4.944785829
/src/upload/token/backoff_user13.go 18 4.648548467
/src/search/quokka_route85.go 209 4.44029282
/lib/user/payment/layout_stream66.md 11 4.439253726
/src/refund/zephyr/worker_quokka202.ts 31 4.137894574
# map
/lib/zephyr.md 1 1.797693135e+308
/src/query/render/token_upload22.py 13 6.303098646
/README.md 2 5.863024368
/src/cache/quota/search_parser79.rs 25 4.944785829
/src/upload/token/backoff_user13.go 18 4.648548467
/src/search/quokka_route85.go 209 4.44029282
/lib/user/payment/layout_stream66.md 11 4.439253726
/src/refund/zephyr/worker_quokka202.ts 31 4.137894574
# styles
/lib/invoice/stream/order_syntax228.css 29 4.018591254
# periphery 0
# add a test for README.md when the quokka times out
# all 31 of 243, digest eba94084309b781f
/README.md 2 10.45478664
/src/payment/login/order_cache116.go 9 2.874735812
/src/lexer/parser/release_index131.ts 33 2.859117335
/src/user/order/bundle_backoff214.py 34 2.836061722
/lib/graph/layout/dialog_order189.py 12 2.766205121
/src/query/render/token_upload22.py 13 2.723365141
/lib/user/session/parser_worker57.go 13 2.69829221
/src/cart/syntax_user185.md 15 2.633634043
# map
/README.md 2 10.45478664
/src/payment/login/order_cache116.go 9 2.874735812
/src/lexer/parser/release_index131.ts 33 2.859117335
/src/user/order/bundle_backoff214.py 34 2.836061722
/lib/graph/layout/dialog_order189.py 12 2.766205121
/src/query/render/token_upload22.py 13 2.723365141
/lib/user/session/parser_worker57.go 13 2.69829221
/src/cart/syntax_user185.md 15 2.633634043
# styles
/src/route/parser/token_cart29.css 22 2.37087656
/src/route/user/metric_order58.css 17 0
# periphery 0
# the user the session the token
# all 235 of 243, digest 04a4335f61b21121
/src/order/token_message40.md 30 0.6469277169
/lib/payment/session/session_invoice204.css 238 0.6446017393
/src/parser/login/search_cart68.ts 224 0.6440177939
/lib/token/user/user_order153.css 219 0.6426407833
/src/parser/layout/request_search17.css 212 0.642345732
/lib/payment/syntax/button_session102.py 234 0.6419405145
/src/invoice/route_watcher70.py 35 0.641454746
/lib/session/token_cart15.go 27 0.6413096478
# map
/src/order/token_message40.md 30 0.6469277169
/src/parser/login/search_cart68.ts 224 0.6440177939
/lib/payment/syntax/button_session102.py 234 0.6419405145
/src/invoice/route_watcher70.py 35 0.641454746
/lib/session/token_cart15.go 27 0.6413096478
/src/index/session/session_message139.ts 36 0.6398015191
/src/invoice/route/graph_lexer221.rs 215 0.6383744534
/src/session/route/queue_upload238.py 213 0.6364089969
# styles
/lib/payment/session/session_invoice204.css 238 0.6446017393
# periphery 0
# nothing here matches qwxz
# all 0 of 243, digest cbf29ce484222325
# map
# styles
# periphery 0
# resolveRoute handler request header cookie login upload stream buffer parser lexer syntax graph
# all 237 of 243, digest 60ad8f3ed7f7ab8f
/src/index/search_message170.css 212 10.0998208
/lib/payment/syntax/button_session102.py 234 10.09167911
/lib/payment/cart/buffer_queue51.rs 233 10.06025781
/src/parser/login/search_cart68.ts 224 9.943394543
/src/parser/layout/request_search17.css 212 9.867576084
/src/cart/widget/upload_request187.md 225 9.776498719
/lib/token/user/user_order153.css 219 9.762284647
/lib/watcher/route_user0.py 237 9.727622886
# map
/lib/payment/syntax/button_session102.py 234 10.09167911
/lib/payment/cart/buffer_queue51.rs 233 10.06025781
/src/parser/login/search_cart68.ts 224 9.943394543
/src/cart/widget/upload_request187.md 225 9.776498719
/lib/watcher/route_user0.py 237 9.727622886
/src/search/quokka_route85.go 209 9.63030702
/src/route/plugin/query_route34.rs 224 9.535557893
/src/search/session/index_dialog119.ts 221 9.43862158
# styles
/src/index/search_message170.css 212 10.0998208
/src/index/handler/route_request23.css 31 7.852755467
/src/index/cache_retry205.css 22 6.529861893
/src/index/button/index_token164.css 20 5.035482169
# periphery 0
)";
  EXPECT_EQ("\n" + lookups(), expected);
}

// The full build holds every file's token rows back and writes them at its end in the order of their key;
// a store whose files were written one by one, in the walk's order, answers every question the same.
TEST_F(ConcernLookupRankingTest, AStoreWrittenFileByFileAnswersAsTheBuiltOne) {
  const std::string built = lookups();
  store_ = dir_.path() / "file-by-file" / "workspace-blocks.sqlite";
  ASSERT_TRUE(reindex_workspace_path(root_, store_, "/", false).ok());
  EXPECT_EQ(lookups(), built);
}

}  // namespace
}  // namespace quorvex::workspace
