#pragma once
// The encrypt and decrypt commands as the menu runs them: a temporary directory as C: (listed
// with a steady free space), a scripted terminal, a clock that moves on by a set step at each
// reading, a random source that always draws 0.5, and the keys accepted with the generator warmed
// up before each command. The screen is also kept at each tone and at each clock reading, so that
// the progress screens, which no key wait shows, can be looked at.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cipher/decrypt_command.h"
#include "cipher/encrypt_command.h"
#include "cipher_rig.h"
#include "console/console.h"
#include "display/screen.h"
#include "files/disk_drives.h"
#include "generator/warm_up.h"
#include "host/clock.h"
#include "support/fixed_host.h"
#include "support/screen_rows.h"
#include "support/scripted_terminal.h"
#include "support/steady_drives.h"
#include "support/temp_dir.h"
#include "terminal/terminal.h"

namespace morv::test {

// n bytes from 0 to 127 that tell their positions apart.
inline std::string positionalText(std::size_t n, std::size_t multiplier = 37,
                                  std::size_t offset = 11) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>((i * multiplier + offset) % 128);
  return text;
}

// Hands everything to a scripted terminal and keeps the console's screen as it stands at each
// tone.
class ToneWitnessTerminal final : public Terminal {
 public:
  explicit ToneWitnessTerminal(ScriptedTerminal& script) : script_(script) {}
  void watch(const Console& console) { console_ = &console; }
  // Off for long runs: a screen is kept for every tone.
  void keepScreens(bool keep) { keep_ = keep; }

  std::optional<KeyText> pollKey(const Screen& screen) override { return script_.pollKey(screen); }
  KeyText waitKey(const Screen& screen) override { return script_.waitKey(screen); }
  std::optional<KeyText> pollKey(const Framebuffer& picture, const Screen& overlay) override {
    return script_.pollKey(picture, overlay);
  }
  KeyText waitKey(const Framebuffer& picture, const Screen& overlay) override {
    return script_.waitKey(picture, overlay);
  }
  void tone(double frequencyHz, double ticks) override {
    script_.tone(frequencyHz, ticks);
    if (keep_ && console_ != nullptr) screensAtTone.push_back(console_->screen());
  }
  void bell() override { script_.bell(); }

  std::vector<Screen> screensAtTone;

 private:
  ScriptedTerminal& script_;
  const Console* console_ = nullptr;
  bool keep_ = true;
};

// A stepping clock on 01-02-2003 that keeps the console's screen at each reading.
class WitnessClock final : public Clock {
 public:
  explicit WitnessClock(const Console& console) : console_(console) { set(12 * 3600, 0); }
  // The first reading tells startSeconds since midnight, each later one stepSeconds more.
  void set(double startSeconds, double stepSeconds) {
    using namespace std::chrono;
    clock_.emplace(year{2003} / January / 2, startSeconds, stepSeconds);
  }
  ClockReading now() override {
    screensAtReading.push_back(console_.screen());
    return clock_->now();
  }

  std::vector<Screen> screensAtReading;

 private:
  const Console& console_;
  std::optional<SteppingClock> clock_;
};

// The answers of one pass through the encrypt dialogue up to the confirmation.
struct EncryptAnswers {
  std::string plaintext = "PLAIN.TXT";
  std::string output = "OUT.ENC";
  char pad = 'N';
  KeyText sourceDrive = "C";
  KeyText outputDrive = "C";
};

struct CommandRig {
  explicit CommandRig(KeySet keys) : cipher(std::move(keys)) { terminal.watch(console); }

  // Each runs the command from a fresh warm-up, as the menu does.
  void encrypt() { encrypt(steady); }
  void encrypt(Drives& drives) {
    cipher.warmUp();
    RunEncryptCommand(console, drives, clock, random, cipher.tools());
  }
  void decrypt() { decrypt(steady); }
  void decrypt(Drives& drives) {
    cipher.warmUp();
    RunDecryptCommand(console, drives, clock, cipher.tools());
  }

  // Types one pass through the encrypt dialogue up to the confirmation, which is left to the
  // caller.
  void chooseEncryptFiles(const EncryptAnswers& a) {
    script.press(a.sourceDrive);
    typeLine(a.plaintext);
    script.type(std::string(1, a.pad));
    script.press(a.outputDrive);
    typeLine(a.output);
  }
  // After a confirmed, accepted plaintext: the message and the key at the time screen.
  void finishEncrypt(std::string_view message = "") {
    typeLine(message);
    script.type(" ");
  }
  // A whole encryption answered "Y" at once.
  void answerEncrypt(const EncryptAnswers& a, std::string_view message = "") {
    chooseEncryptFiles(a);
    script.type("Y");
    finishEncrypt(message);
  }

  // The decrypt dialogue's drives (C: both) and names; what follows is left to the caller.
  void chooseDecryptFiles(std::string_view input, std::string_view output) {
    script.type("C");
    typeLine(input);
    script.type("C");
    typeLine(output);
  }
  // A whole decryption of a file with a valid header, with the key at the time screen.
  void answerDecrypt(std::string_view input, std::string_view output) {
    chooseDecryptFiles(input, output);
    script.type(" ");
  }

  void typeLine(std::string_view text) {
    script.type(text);
    script.type("\r");
  }

  // The first screen at a key wait whose row `r` reads `text` (trailing blanks aside).
  const Screen* waitScreenWith(int r, std::string_view text) const {
    for (const Screen& s : script.screensAtWait()) {
      if (row(s, r) == text) return &s;
    }
    return nullptr;
  }

  // Row `r` at each tone, with runs of the same text shown once.
  std::vector<std::string> rowAtTones(int r) const {
    std::vector<std::string> seen;
    for (const Screen& s : terminal.screensAtTone) {
      if (seen.empty() || seen.back() != row(s, r)) seen.push_back(row(s, r));
    }
    return seen;
  }

  // The frequencies of the tones, in order.
  std::vector<double> toneFrequencies() const {
    std::vector<double> frequencies;
    for (const RecordedTone& t : script.tones()) frequencies.push_back(t.frequencyHz);
    return frequencies;
  }

  TempDir c;
  DiskDrives disk{c.path(), {}};
  SteadyDrives steady{disk};
  ScriptedTerminal script;
  ToneWitnessTerminal terminal{script};
  Console console{terminal};
  WitnessClock clock{console};
  FixedRandom random{{0.5}};
  CipherRig cipher;
};

}  // namespace morv::test
