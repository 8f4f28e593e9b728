#include "console/console.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/failure.h"
#include "common/whole_number.h"
#include "console/line_editor.h"
#include "files/drives.h"
#include "terminal/terminal.h"
#include "text/entry_parse.h"
#include "text/number_text.h"

namespace morv {

namespace {

constexpr std::size_t kListingEntryWidth = 18;
constexpr std::string_view kNoFilesFound = "No Files Found";

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// One entry of a listing: the name in 8 columns, the dot and extension in 4, the kind in 6. A host
// name longer than that keeps its whole text and takes the next multiple of 18 columns, so the
// entries after it stay aligned.
std::string listingEntry(const DirectoryEntry& entry) {
  std::string text = padded(entry.name, 8);
  if (entry.extension.empty()) {
    text.append(4, ' ');
  } else {
    text += '.';
    text += padded(entry.extension, 3);
  }
  text += entry.isDirectory ? "<DIR> " : "      ";
  const std::size_t width =
      (text.size() + kListingEntryWidth - 1) / kListingEntryWidth * kListingEntryWidth;
  return padded(text, width);
}

// Sets the guard to the general error screen when it goes out of scope.
class GuardRearm final {
 public:
  explicit GuardRearm(ErrorGuard& guard) : guard_(guard) {}
  GuardRearm(const GuardRearm&) = delete;
  GuardRearm& operator=(const GuardRearm&) = delete;
  ~GuardRearm() { guard_ = ErrorGuard::GeneralErrorScreen; }

 private:
  ErrorGuard& guard_;
};

}  // namespace

Console::Console(Terminal& terminal) : terminal_(terminal) {}

void Console::ClearScreen() { screen_.clear(); }

void Console::MoveCursor(int row, int column) { screen_.moveCursor(row, column); }

void Console::SetColours(double foreground, double background) {
  screen_.setColours(toInt16(foreground), toInt16(background));
}

void Console::PrintText(std::string_view text, Ending ending) { screen_.printItem(text, ending); }

void Console::PrintNumber(double value, Ending ending) {
  screen_.printItem(numberPrintForm(value), ending);
}

const KeyText& Console::WaitKey() {
  quietChecks_ = 0;
  // An extended key's scan code is not a letter, even where its byte is one.
  keyText_ = graphicsMode_ ? terminal_.waitKey(picture_, screen_) : terminal_.waitKey(screen_);
  if (keyText_.size() == 1) keyText_[0] = asciiUpper(keyText_[0]);
  return keyText_;
}

const KeyText& Console::AskChoice(std::initializer_list<std::string_view> keys) {
  for (;;) {
    WaitKey();
    if (std::find(keys.begin(), keys.end(), std::string_view(keyText_)) != keys.end()) {
      return keyText_;
    }
  }
}

const KeyText& Console::AskChoiceBetween(std::string_view lower, std::string_view upper) {
  for (;;) {
    // std::string_view compares as unsigned bytes, then by length: the program's text order.
    const std::string_view key(WaitKey());
    if (lower < key && key < upper) return keyText_;
  }
}

std::string Console::readEntryLine() {
  quietChecks_ = 0;
  return LineEditor(screen_, terminal_).readLine();
}

double Console::AskNumber(std::string_view prompt) {
  for (;;) {
    screen_.printItem(std::string(prompt) + "? ", Ending::None);
    const NumberEntry entry = ParseNumberEntry(readEntryLine());
    if (entry.outcome == EntryOutcome::Value) return entry.value;
    if (entry.outcome == EntryOutcome::EntryOverflow) {
      screen_.lineEnd();
      screen_.printItem("Overflow", Ending::None);
    }
    screen_.lineEnd();
    screen_.printItem("Redo from start", Ending::LineEnd);
  }
}

std::string Console::AskText(std::string_view prompt) {
  for (;;) {
    screen_.printItem(std::string(prompt) + "? ", Ending::None);
    TextEntry entry = ParseTextEntry(readEntryLine());
    if (entry.outcome == EntryOutcome::Value) return std::move(entry.text);
    screen_.lineEnd();
    screen_.printItem("Redo from start", Ending::LineEnd);
  }
}

std::string Console::AskLine(std::string_view prompt) {
  screen_.printItem(prompt, Ending::None);
  return readEntryLine();
}

void Console::ClearField(int row, int column, int width) {
  screen_.moveCursor(row, column);
  // The status rows are cleared several times per cipher block: blanks in runs, no allocation.
  static constexpr std::string_view kBlanks =
      "                                                                                ";
  for (int left = std::max(width, 0); left > 0; left -= static_cast<int>(kBlanks.size())) {
    screen_.write(kBlanks.substr(0, std::min<std::size_t>(left, kBlanks.size())));
  }
  screen_.moveCursor(row, column);
}

void Console::Beep(double frequencyHz, double ticks) { terminal_.tone(frequencyHz, ticks); }

void Console::Bell() { terminal_.bell(); }

void Console::ShowDirectoryListing(Drives& drives, std::string_view driveText) {
  guard_ = ErrorGuard::ListingGuard;
  // Whatever leaves the listing, a failure after it gets the general error screen: an exception
  // that is not one of the program's failures still reaches the shell's error routing.
  const GuardRearm rearm(guard_);
  try {
    const DirectoryListing listing = drives.list(driveText);
    screen_.printItem(listing.directory, Ending::LineEnd);
    if (listing.entries.empty()) {
      screen_.printItem(kNoFilesFound, Ending::None);
    } else {
      for (const DirectoryEntry& entry : listing.entries) {
        screen_.printItem(listingEntry(entry), Ending::None);
      }
      screen_.lineEnd();
      PrintNumber(listing.freeBytes, Ending::None);
      screen_.printItem("Bytes free", Ending::LineEnd);
    }
  } catch (const Failure&) {
    // A drive that cannot be read is not one of the program's failures: the dialogue goes on to
    // its file name prompt.
    screen_.printItem(kNoFilesFound, Ending::None);
  }
}

bool Console::pollWaitingKey() {
  const bool key = graphicsMode_ ? terminal_.pollKey(picture_, screen_).has_value()
                                 : terminal_.pollKey(screen_).has_value();
  if (!key) quietChecks_ = terminal_.quietChecks();
  return key;
}

void Console::EnterGraphicsMode() {
  quietChecks_ = 0;
  picture_ = Framebuffer();
  graphicsMode_ = true;
  screen_.clear();
}

void Console::LeaveGraphicsMode() {
  quietChecks_ = 0;
  graphicsMode_ = false;
  screen_.clear();
}

void Console::SetWindow(float x1, float y1, float x2, float y2) {
  picture_.setWindow(x1, y1, x2, y2);
}

void Console::ClearGraphics() { picture_.clear(screen_.background()); }

}  // namespace morv
