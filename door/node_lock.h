// A node (line) number per caller, for a door that a BBS starts once per
// connection without naming the node (inetd, socket activation): the
// lowest number whose lock no other door holds.
#pragma once
#include <cstdint>
#include <string>

namespace door {

constexpr uint8_t FirstAutoNode = 1, LastAutoNode = 250;

// Takes the lowest free node from FirstAutoNode to LastAutoNode and holds
// it until the program ends (or ReleaseNode): the lock of the file
// "DoorNode." + the number in the directory (a DOS name), made when
// missing. A door that ends in any way, a crash included, gives its node
// back. 0 and the reason in error when the directory takes no lock file
// or every node is held.
uint8_t TakeFreeNode(const std::string& dir, std::string& error);
void ReleaseNode();

}  // namespace door
