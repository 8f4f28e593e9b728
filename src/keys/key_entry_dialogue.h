#pragma once
// Key entry: the dialogue of menu choice 1, which fills the key set from the keyboard or a key
// file, shows it for confirmation, offers to save typed keys, and ends only by accepting a set.

#include "keys/key_set.h"

namespace morv {

class Console;
class Drives;

// The last step of key entry, owned by the program: it opens the full menu and derives what the
// cipher needs from the new keys.
class KeyAcceptor {
 public:
  KeyAcceptor() = default;
  KeyAcceptor(const KeyAcceptor&) = delete;
  KeyAcceptor& operator=(const KeyAcceptor&) = delete;
  virtual ~KeyAcceptor() = default;
  // Takes the keys now in the caller's key set as the ones in force. Throws Failure when what
  // they derive cannot be built (a block size beyond the scramble table).
  virtual void AcceptKeySet() = 0;
};

// Runs the dialogue over `keys`, with key files on `drives`; returns only after
// acceptor.AcceptKeySet() has run. Throws Failure when a key file cannot be read or written; the
// keys are then not accepted.
void EnterKeySet(Console& console, Drives& drives, KeySet& keys, KeyAcceptor& acceptor);

// The key file dialogues. Save writes the comment and keys to a file on `drives` named by the
// user; throws Failure when it cannot be created or written, leaving any file of that name as it
// was. Where the drive cannot make the file private, the line under the name says so and the
// file is saved all the same. Load lists a drive, reads the file named, shows it for confirmation
// and returns true when it was accepted (after acceptor.AcceptKeySet()); throws Failure when the
// file cannot be read or ends before its last item, before any key changes.
void SaveKeySetToFile(Console& console, Drives& drives, const KeySet& keys);
bool LoadKeySetFromFile(Console& console, Drives& drives, KeySet& keys, KeyAcceptor& acceptor);

}  // namespace morv
