// How a tab's console news is told to the model: a head line with the count, then the newest
// entries, one line each, long texts cut.
#include <gtest/gtest.h>

#include <string>

#include "browser/cdp/page_consoles.h"

namespace quorvex::browser {
namespace {

ConsoleEntry logged(std::string type, std::string text) {
  return ConsoleEntry{"runtime.consoleAPICalled." + std::move(type), std::move(text), std::nullopt, std::nullopt,
                      std::nullopt};
}

TEST(ConsoleNewsText, TellsTheNewestEntriesWithTheirPlaceAndHowManyWereLeftOut) {
  EXPECT_EQ(render_console_news(ConsoleNews{}, 20), "");

  ConsoleNews few;
  few.entries.push_back(logged("log", "ready"));
  few.entries.push_back(ConsoleEntry{"runtime.exceptionThrown", "TypeError: x is undefined", "http://127.0.0.1/app.js",
                                     41, 7});
  EXPECT_EQ(render_console_news(few, 20),
            "Console of the page (2 new):\n[log] ready\n[uncaught] TypeError: x is undefined (http://127.0.0.1/app.js:42)");

  ConsoleNews many;
  many.dropped = 5;
  for (int i = 1; i <= 25; ++i) many.entries.push_back(logged("warning", "entry " + std::to_string(i)));
  const std::string told = render_console_news(many, 20);
  EXPECT_EQ(told.rfind("Console of the page (30 new, the last 20 shown):\n[warning] entry 6\n", 0), 0u) << told;
  EXPECT_EQ(told.find("entry 5\n"), std::string::npos) << told;
  EXPECT_TRUE(told.ends_with("\n[warning] entry 25")) << told;

  ConsoleNews long_text;
  long_text.entries.push_back(logged("log", std::string(600, 'x')));
  EXPECT_EQ(render_console_news(long_text, 20), "Console of the page (1 new):\n[log] " + std::string(499, 'x') + "…");
}

}  // namespace
}  // namespace quorvex::browser
