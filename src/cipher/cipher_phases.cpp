/*
 * Holds the progress display as data: each phase has a constant array of console actions, and a
 * lookup returns a view of it for the caller to run from front to back. Small builders fill the
 * actions, leaving the fields a kind does not use at zero or empty. The arrays are static and
 * their texts are literals, so a returned view stays valid for the whole run. Engine phases clear
 * the rows of earlier messages themselves, so the lists depend on the order in which the phases
 * are reported.
 */
#include "cipher/cipher_phases.h"

#include <array>

namespace morv {

namespace {

using Kind = ConsoleAction::Kind;

// The braces fill ConsoleAction by position (kind, row, column, text, lineEnd, frequencyHz), so
// reordering its members means changing each builder here.
constexpr ConsoleAction clearScreen() { return {Kind::ClearScreen, 0, 0, {}, false, 0}; }
constexpr ConsoleAction clearRow(int row) {
  return {Kind::ClearRow, row, kStatusColumn, {}, false, 0};
}
constexpr ConsoleAction moveTo(int row) {
  return {Kind::MoveCursor, row, kStatusColumn, {}, false, 0};
}
constexpr ConsoleAction print(std::string_view text, bool lineEnd) {
  return {Kind::PrintText, 0, 0, text, lineEnd, 0};
}
// Carries no value: the number arrives with the phase when the action is run, which lets the
// arrays be compile-time constants.
constexpr ConsoleAction printNumber(bool lineEnd) {
  return {Kind::PrintNumber, 0, 0, {}, lineEnd, 0};
}
constexpr ConsoleAction beep(double frequencyHz) {
  return {Kind::Beep, 0, 0, {}, false, frequencyHz};
}

constexpr bool kLineEnd = true;
constexpr bool kNoLineEnd = false;

constexpr std::array kEncryptBlockStarts = {
    clearScreen(), moveTo(5), print("Working On Block ", kNoLineEnd), printNumber(kLineEnd)};
constexpr std::array kEncryptLastBlockStarts = {clearScreen(), moveTo(5),
                                                print("Working On Last Block", kLineEnd)};

constexpr std::array kScrambleStarts = {beep(1000)};
constexpr std::array kGettingScrambleData = {clearRow(12), moveTo(12),
                                             print("Getting Scramble Data ", kLineEnd), beep(1500)};
// Row 12 is cleared first because it still shows the message of GettingScrambleData; the engine's
// messages now move to row 14.
constexpr std::array kFirstBlockScramble = {
    clearRow(12), clearRow(14), moveTo(14),
    print("Now Processing The File - First Block Scramble", kLineEnd), beep(2000)};
constexpr std::array kAlteringBitValues = {
    clearRow(14), moveTo(14), print("Now Processing The File - Altering Bit Values ", kLineEnd),
    beep(1500)};
constexpr std::array kSecondBlockScramble = {
    clearRow(14), moveTo(14), print("Now Processing The File - Second Block Scramble", kLineEnd),
    beep(1000)};
// The tone comes first here, so it sounds before the row 14 message goes and the new one appears;
// the other lists with both end with their tone.
constexpr std::array kStoringFile = {beep(500), clearRow(14), clearRow(16), moveTo(16),
                                     print("Now Storing File", kNoLineEnd)};
// Row 16 is enough: FirstBlockScramble has already cleared row 12 and StoringFile row 14.
constexpr std::array kScrambleDone = {clearRow(16)};

// Text, number and text share row 5, so only the last piece ends the line.
constexpr std::array kDecryptBlockStarts = {
    clearScreen(), moveTo(5), print("Block File - ", kNoLineEnd), printNumber(kNoLineEnd),
    print(" Bytes Left To Do       ", kLineEnd)};

constexpr std::array kGettingBlockData = {clearRow(10), moveTo(10),
                                          print("Getting Data For File Block - ", kNoLineEnd),
                                          printNumber(kLineEnd), beep(1000)};
constexpr std::array kBitTextEmptied = {beep(1750)};
// Row 10 is left alone, so the block number stays in view during this pass; RestoringBitValues
// clears it.
constexpr std::array kFirstInverseScramble = {
    clearRow(12), moveTo(12), print("Now Processing File Block - First Inverse Scramble", kLineEnd),
    beep(2000)};
constexpr std::array kRestoringBitValues = {
    clearRow(10), clearRow(12), moveTo(12),
    print("Now Processing File Block - Restoring Bit Values", kLineEnd), beep(2250)};
constexpr std::array kSecondInverseScramble = {
    clearRow(12), moveTo(12),
    print("Now Processing File Block - Second Inverse Scramble", kLineEnd), beep(2500)};
constexpr std::array kStoringBlock = {clearRow(12), clearRow(14), moveTo(14),
                                      print("Storing File Block To Disk", kNoLineEnd), beep(500)};
constexpr std::array kUnscrambleDone = {clearRow(12), clearRow(14)};

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a phase added
// without a list.
std::span<const ConsoleAction> consoleActionsFor(CipherPhase phase) {
  switch (phase) {
    case CipherPhase::EncryptBlockStarts: return kEncryptBlockStarts;
    case CipherPhase::EncryptLastBlockStarts: return kEncryptLastBlockStarts;
    case CipherPhase::ScrambleStarts: return kScrambleStarts;
    case CipherPhase::GettingScrambleData: return kGettingScrambleData;
    case CipherPhase::FirstBlockScramble: return kFirstBlockScramble;
    case CipherPhase::AlteringBitValues: return kAlteringBitValues;
    case CipherPhase::SecondBlockScramble: return kSecondBlockScramble;
    case CipherPhase::StoringFile: return kStoringFile;
    case CipherPhase::ScrambleDone: return kScrambleDone;
    case CipherPhase::DecryptBlockStarts: return kDecryptBlockStarts;
    case CipherPhase::GettingBlockData: return kGettingBlockData;
    case CipherPhase::BitTextEmptied: return kBitTextEmptied;
    case CipherPhase::FirstInverseScramble: return kFirstInverseScramble;
    case CipherPhase::RestoringBitValues: return kRestoringBitValues;
    case CipherPhase::SecondInverseScramble: return kSecondInverseScramble;
    case CipherPhase::StoringBlock: return kStoringBlock;
    case CipherPhase::UnscrambleDone: return kUnscrambleDone;
  }
  // Reached only by a value outside the enumerators; the empty span makes the observer do nothing.
  return {};
}

}  // namespace morv
