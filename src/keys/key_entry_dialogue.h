#pragma once
// Key entry: the dialogue of menu choice 1, which fills the key set from the keyboard or a key
// file, shows it for confirmation, offers to save typed keys, and ends only by accepting a set.

#include "keys/key_set.h"

namespace morv {

class Console;

// The last step of key entry, owned by the program: it opens the full menu and derives what the
// cipher needs from the new keys.
class KeyAcceptor {
 public:
  virtual ~KeyAcceptor() = default;
  virtual void AcceptKeySet() = 0;
};

// Runs the dialogue; returns only after acceptor.AcceptKeySet() has run.
void EnterKeySet(Console& console, KeySet& keys, KeyAcceptor& acceptor);

// The key file dialogues. Save writes the comment and keys to a file named by the user; load
// reads one, shows it for confirmation and returns true when it was accepted.
void SaveKeySetToFile(Console& console, const KeySet& keys);
bool LoadKeySetFromFile(Console& console, KeySet& keys, KeyAcceptor& acceptor);

}  // namespace morv
