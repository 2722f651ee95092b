#pragma once

namespace tolva::terminal {

// Opens /dev/null in place of any of descriptors 0, 1 and 2 that is closed, so that no
// descriptor the program opens itself (the signal pipe, a file) can take their place and
// be read or written as a standard stream. A closed input then reads as an empty one.
void openClosedStandardDescriptors();

}  // namespace tolva::terminal
