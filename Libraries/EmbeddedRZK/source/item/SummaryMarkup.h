#pragma once

#include <string>

namespace Zida {

// The description text of an item as markup that is safe to show in a web
// view: text is kept, tags other than a, b, i, p, br, strong, ul, ol, li,
// table, tr, th and td are dropped, and the kept tags lose every attribute
// except an a tag's href whose scheme is http, https or mailto.
std::string keepAllowedSummaryMarkup(const std::string& summary);

} // namespace Zida
