/*
 * Looks a button's link id up in LinkCatalogue at the moment of the click and hands the URL to the
 * system opener. An unknown id ends in a warning with the object's path, which leads back to the
 * button concerned.
 */
#include "links/link_button.h"

#include "links/link_catalogue.h"
#include "platform/app/services.h"
#include "platform/core/log.h"
#include "platform/core/object_path.h"
#include "platform/data/registry.h"

void LinkButton::UrlLinkOrWeb() {
  std::optional<std::string> url = LinkCatalogue::url(linkId);
  if (!url) {
    platform::Log::warning("LinkButton on '" + platform::objectPath(gameObject()) + "': link '" + linkId +
                           "' is not configured in links.json; nothing is opened");
    return;
  }
  // The opener gets the URL as one argument, never through a shell.
  platform::App::openUrl(*url);
}

SKIDLINE_REGISTER(LinkButton, "LinkButton") {
  r.field("linkId", &LinkButton::linkId);
  r.method("UrlLinkOrWeb", &LinkButton::UrlLinkOrWeb);
}
