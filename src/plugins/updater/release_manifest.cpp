#include "plugins/updater/release_manifest.h"

namespace quorvex::plugins::updater {
namespace {

Result<std::string> required_text(const Json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return Err("the release manifest lacks " + where + key);
  if (!it->is_string()) return Err("the release manifest's " + where + key + " is not a string");
  return it->get<std::string>();
}

Result<ReleasePackage> read_package(const Json& object, const std::string& where) {
  if (!object.is_object()) return Err("the release manifest's " + where + " is not an object");
  auto url = required_text(object, "url", where.empty() ? where : where + ".");
  if (!url) return Err(url.error());
  auto signature = required_text(object, "signature", where.empty() ? where : where + ".");
  if (!signature) return Err(signature.error());
  return ReleasePackage{std::move(url).value(), std::move(signature).value()};
}

OrderedJson package_json(const ReleasePackage& package) {
  OrderedJson out = OrderedJson::object();
  out["url"] = package.url;
  out["signature"] = package.signature;
  return out;
}

}  // namespace

Result<ReleaseManifest> read_release_manifest(const Json& json) {
  if (!json.is_object()) return Err("the release manifest is not a JSON object");
  ReleaseManifest manifest;
  auto version = required_text(json, "version", "");
  if (!version) return Err(version.error());
  manifest.version = std::move(version).value();
  if (auto it = json.find("notes"); it != json.end() && it->is_string()) manifest.notes = it->get<std::string>();
  if (auto it = json.find("pub_date"); it != json.end() && it->is_string()) manifest.pub_date = it->get<std::string>();
  if (auto it = json.find("platforms"); it != json.end() && !it->is_null()) {
    if (!it->is_object()) return Err("the release manifest's platforms is not an object");
    for (const auto& [key, value] : it->items()) {
      auto package = read_package(value, "platforms." + key);
      if (!package) return Err(package.error());
      manifest.platforms.emplace(key, std::move(package).value());
    }
    return manifest;
  }
  auto package = read_package(json, "");
  if (!package) return Err(package.error());
  manifest.package = std::move(package).value();
  return manifest;
}

OrderedJson to_json(const ReleaseManifest& manifest) {
  OrderedJson out = OrderedJson::object();
  out["version"] = manifest.version;
  out["notes"] = manifest.notes;
  out["pub_date"] = manifest.pub_date ? OrderedJson(*manifest.pub_date) : OrderedJson(nullptr);
  if (manifest.package) {
    out["url"] = manifest.package->url;
    out["signature"] = manifest.package->signature;
  } else {
    OrderedJson platforms = OrderedJson::object();
    for (const auto& [key, package] : manifest.platforms) platforms[key] = package_json(package);
    out["platforms"] = std::move(platforms);
  }
  return out;
}

Result<ReleasePackage> package_for_platform(const ReleaseManifest& manifest, const std::string& platform_key) {
  if (manifest.package) return *manifest.package;
  auto it = manifest.platforms.find(platform_key);
  if (it == manifest.platforms.end()) {
    return Err("the release manifest has no package for platform " + platform_key);
  }
  return it->second;
}

}  // namespace quorvex::plugins::updater
