#pragma once

#include "keys/key_entry_dialogue.h"

namespace morv::test {

// Stands in for the program at the end of key entry: counts the accepted key sets.
class CountingAcceptor final : public KeyAcceptor {
 public:
  void AcceptKeySet() override { ++accepted; }
  int accepted = 0;
};

}  // namespace morv::test
