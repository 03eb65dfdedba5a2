#pragma once

#include <map>
#include <string>

class wxSizer;
class wxWindow;

// Names of the windows and sizers a sizer description mentions. A named sizer
// appears by its name without its content; windows without a name as "?".
using LayoutNames = std::map<const void*, std::string>;

// A one-line description of a sizer tree: each level as H{...} or V{...}, each
// item as "<what> <proportion>/<flags>/<border>", where <what> is a name, a
// nested sizer or "~" for a spacer, and <flags> names the sizer flags
// (for example "EXPAND|ALL" or "ALL|CENTER_H"; "-" for none).
std::string DescribeSizer(const wxSizer* sizer, const LayoutNames& names);
