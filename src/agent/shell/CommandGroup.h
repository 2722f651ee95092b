#pragma once

#include <string>
#include <string_view>

namespace tolva {

// The help group of a command class that names none: the class's simple name split before
// every upper-case letter that follows a lower-case one (and before an upper-case letter that
// follows another and is followed by a lower-case one), joined by blanks: "TolvaShell" gives
// "Tolva Shell", "HTTPServer" gives "HTTP Server".
std::string groupNameOf(std::string_view className);

}  // namespace tolva
