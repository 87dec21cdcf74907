#include "browser/cdp/page_text.h"

namespace quorvex::browser {

std::string page_text_expression(std::size_t limit) {
  return R"JS((() => {
  const body = document.body;
  let text = body ? (body.innerText || body.textContent || '') : '';
  text = String(text).replace(/[ \t\f\v\u00a0]+\n/g, '\n').replace(/\n{3,}/g, '\n\n').trim();
  const limit = )JS" +
         std::to_string(limit) + R"JS(;
  if (text.length > limit) {
    text = text.slice(0, limit);
    if (/[\uD800-\uDBFF]$/.test(text)) text = text.slice(0, -1);
  }
  return { title: String(document.title || ''), url: String(location.href || ''), text };
})())JS";
}

CdpCall page_text_call(std::size_t limit) {
  Json params = Json::object();
  params["expression"] = page_text_expression(limit);
  params["returnByValue"] = true;
  return CdpCall{"Runtime.evaluate", std::move(params)};
}

Result<PageTextRead> page_text_of(const Result<Json>& reply) {
  if (!reply) return Err(reply);
  if (const Json* details = find_member(*reply, "exceptionDetails"); details != nullptr && details->is_object()) {
    const Json* exception = find_member(*details, "exception");
    std::string why = exception != nullptr ? string_member(*exception, "description") : std::string();
    if (why.empty()) why = string_member(*details, "text");
    return Err("The page's text could not be read: " + why);
  }
  const Json* result = find_member(*reply, "result");
  const Json* value = result != nullptr ? find_member(*result, "value") : nullptr;
  if (value == nullptr || !value->is_object()) return Err("The page's text could not be read: no value");
  PageTextRead read;
  for (auto [key, field] : {std::pair{"title", &read.title}, std::pair{"url", &read.url}, std::pair{"text", &read.text}}) {
    if (const Json* member = find_member(*value, key); member != nullptr && member->is_string()) {
      *field = member->get<std::string>();
    }
  }
  return read;
}

runtime::Task<Result<PageTextRead>> evaluate_page_text(CdpPageConnection& page, std::size_t limit) {
  CdpCall call = page_text_call(limit);
  co_return page_text_of(co_await cdp_request(page, std::move(call.method), std::move(call.params)));
}

}  // namespace quorvex::browser
