#pragma once
// Menu buttons that leave the game for an external page: each LinkButton names a link id, and
// assets/links.json says which URL that id opens. The button's click binding calls UrlLinkOrWeb.
#include <string>

#include "platform/core/component.h"

class LinkButton : public platform::Component {
 public:
  std::string linkId;  // a key of links.json

  // Asks the system to open the configured URL (headless runs record it). An id without a
  // configured URL opens nothing and logs one warning.
  void UrlLinkOrWeb();
};
