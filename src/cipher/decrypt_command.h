#pragma once
// Menu choice 3: decrypts an encrypted file chosen by drive and name into another file.

#include "cipher/file_cipher.h"

namespace morv {

class Clock;
class Console;
class Drives;

// The dialogue (input drive and name, output drive and name), the read of the whole file, the
// header check with its warning screen, every complete block with its progress screen, then the
// elapsed time. A missing file, a file longer than 32,767 bytes and, with 7-bit keys, a file
// holding a value above 127 are refused with a notice and nothing is written; so are keys whose
// block size the engines cannot use. The output replaces the named file only when every block
// is done. File failures throw Failure.
void RunDecryptCommand(Console& console, Drives& drives, Clock& clock, const CipherTools& tools);

}  // namespace morv
