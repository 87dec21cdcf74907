#pragma once
// Turns the reply of the chat-title side call into a title: the first line, without surrounding quotes,
// backticks and full stops, cut to three words. Placeholder titles and empty replies give no title.

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::tools::wire {

std::optional<std::string> clean_topic_title(std::string_view reply);

}  // namespace quorvex::tools::wire
