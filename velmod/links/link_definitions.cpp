/*
 * Listing links and building them are two steps here. DeclaredLinks copies each link's settings
 * into a definition and opens nothing; MakeLink then hands one definition to the maker for the
 * setting type it holds. MakeLink reads only the setting, so the definition's id does not reach
 * the maker.
 */
#include "velmod/links/link_definitions.h"

#include "velmod/links/engine_protocol.h"

namespace velmod_runtime {

std::vector<LinkDefinition> DeclaredLinks(const LinkSettings& settings) {
  std::vector<LinkDefinition> links;
  if (settings.EngineRuns()) links.push_back({velmod::EngineLink(), settings.engine});
  for (const auto& tnc : settings.kiss) links.push_back({velmod::TncLink(tnc.tnc), tnc});
  if (settings.aprs_is.enabled) links.push_back({velmod::AprsIsLink, settings.aprs_is});
  return links;
}

std::unique_ptr<Link> MakeLink(env::Env& env, const LinkDefinition& definition,
                               const station_folder::StationIdentity& station, const std::string& version,
                               LinkListener& listener) {
  // One overload for each type the variant can hold: a new kind of setting without its overload
  // here does not compile.
  struct Maker {
    env::Env& env;
    const station_folder::StationIdentity& station;
    const std::string& version;
    LinkListener& listener;
    std::unique_ptr<Link> operator()(const engine::EngineAddress& a) const { return MakeEngineLink(env, a, station, listener); }
    std::unique_ptr<Link> operator()(const KissSetting& k) const { return MakeKissLink(env, k, station, listener); }
    std::unique_ptr<Link> operator()(const AprsIsSetting& s) const {
      return MakeAprsIsLink(env, s, station, version, listener);
    }
  };
  return std::visit(Maker{env, station, version, listener}, definition.setting);
}

}  // namespace velmod_runtime
