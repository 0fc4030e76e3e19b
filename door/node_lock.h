// A node (line) number per caller, for a door that a BBS starts once per
// connection without naming the node (inetd, socket activation): the
// lowest number whose lock no other door holds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace door {

constexpr uint8_t FirstAutoNode = 1, LastAutoNode = 250;

// Takes the lowest free node from FirstAutoNode to LastAutoNode and holds
// it until the program ends (or ReleaseNode): the lock of the file
// "DoorNode." + the number in the directory (a DOS name), made when
// missing. A door that ends in any way, a crash included, gives its node
// back. A node whose file is no plain file that can be opened (a link,
// which is never followed, a directory, a file of another user) is passed
// over, with a line for the log in passedOver. 0 and the reason in error
// when the directory takes no lock file or every node is held.
uint8_t TakeFreeNode(const std::string& dir, std::string& error, std::vector<std::string>& passedOver);
void ReleaseNode();

}  // namespace door
