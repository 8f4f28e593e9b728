#include "host/terminal_ncurses.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <string_view>

#include "display/cp437.h"

// ncurses defines macros with common names (such as `timeout` and `erase`), so it comes last and
// only here.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace morv {
namespace {

// --- Process-wide state: the signal handlers can reach nothing else. ---

constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// ncurses installs its own handlers for these (suspend and resume, resize); they are put back
// with ours when the terminal is closed.
constexpr std::array kNcursesSignals = {SIGTSTP, SIGWINCH};
constexpr std::size_t kHandledSignals =
    kStopSignals.size() + kCrashSignals.size() + kNcursesSignals.size();

volatile std::sig_atomic_t gStopSignal = 0;

// What a crash handler needs to give the terminal back: all of it prepared before the handlers are
// installed, because a handler may call nothing that allocates or takes a lock.
struct EmergencyReset {
  int fd = STDOUT_FILENO;
  termios saved{};
  bool haveSaved = false;
  std::array<char, 256> sequence{};
  // Set only once the sequence is whole: the handlers are in place before ncurses can tell what
  // the sequence is, and a lock-free atomic is what a handler may read safely.
  std::atomic<std::size_t> length = 0;
};
static_assert(std::atomic<std::size_t>::is_always_lock_free);
EmergencyReset gReset;

std::array<struct sigaction, kHandledSignals> gPreviousActions{};
bool gTerminalOpen = false;

// A stack overflow must still reach the crash handler.
alignas(16) std::array<char, 64 * 1024> gAlternateStack{};

void restoreInEmergency() noexcept {
  if (gReset.haveSaved) tcsetattr(gReset.fd, TCSANOW, &gReset.saved);
  const std::size_t length = gReset.length.load(std::memory_order_acquire);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t written = write(gReset.fd, gReset.sequence.data() + done, length - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
}

void onCrash(int signal) {
  restoreInEmergency();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void onStopRequest(int signal) {
  // A second request means the program did not come to a key check in time: end now.
  if (gStopSignal != 0) {
    onCrash(signal);
    return;
  }
  gStopSignal = signal;
}

void installHandler(int signal, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, previous);
}

void installHandlers() {
  std::size_t slot = 0;
  // SA_RESTART keeps ncurses' reads and writes whole; poll() is interrupted all the same, which
  // is what ends a key wait promptly.
  for (const int signal : kStopSignals) {
    struct sigaction& previous = gPreviousActions[slot++];
    installHandler(signal, onStopRequest, SA_RESTART, &previous);
    // A signal ignored from the start (nohup, a background job) stays ignored.
    if (previous.sa_handler == SIG_IGN) sigaction(signal, &previous, nullptr);
  }
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t alternate{};
    alternate.ss_sp = gAlternateStack.data();
    alternate.ss_size = gAlternateStack.size();
    sigaltstack(&alternate, nullptr);
  }
  for (const int signal : kCrashSignals) {
    installHandler(signal, onCrash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK,
                   &gPreviousActions[slot++]);
  }
  for (const int signal : kNcursesSignals) sigaction(signal, nullptr, &gPreviousActions[slot++]);
}

void restoreHandlers() {
  std::size_t slot = 0;
  for (const int signal : kStopSignals) sigaction(signal, &gPreviousActions[slot++], nullptr);
  for (const int signal : kCrashSignals) sigaction(signal, &gPreviousActions[slot++], nullptr);
  for (const int signal : kNcursesSignals) sigaction(signal, &gPreviousActions[slot++], nullptr);
}

void throwIfStopRequested() {
  const int signal = gStopSignal;
  if (signal != 0) throw TerminalStop{signal};
}

// A terminfo string without its "$<...>" padding marks, which only a delay routine understands.
std::string capability(const char* name) {
  const char* text = tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close != nullptr) {
        p = close;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

void prepareEmergencyReset() {
  // Attributes off, cursor shown, keypad mode off, out of the alternate screen: what endwin does.
  const std::string sequence =
      capability("sgr0") + capability("cnorm") + capability("rmkx") + capability("rmcup");
  const std::size_t length = std::min(sequence.size(), gReset.sequence.size());
  std::memcpy(gReset.sequence.data(), sequence.data(), length);
  gReset.length.store(length, std::memory_order_release);
}

// --- Time ---

using Millis = std::int64_t;

// The coarse clock is read through the vDSO: no system call.
Millis nowMillis() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<Millis>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void sleepMillis(int millis) { ::poll(nullptr, 0, millis); }

constexpr Millis kInputInterval = 10;
constexpr Millis kDrawInterval = 16;
constexpr int kWaitSlice = 100;  // a key wait looks at the stop flag at least this often (ms)

// --- Size ---

struct Size {
  int rows = 0;
  int columns = 0;
  bool fits() const { return rows >= Screen::kRows && columns >= Screen::kColumns; }
};

std::optional<Size> windowSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return std::nullopt;
  return Size{size.ws_row, size.ws_col};
}

// Most terminals open at 80 x 24; many grow when asked to. Those that do not ignore the request.
void askForFullSize() {
  const std::optional<Size> size = windowSize();
  if (!size || size->fits()) return;
  const std::string request = "\033[8;" + std::to_string(std::max(size->rows, Screen::kRows)) +
                              ";" + std::to_string(std::max(size->columns, Screen::kColumns)) + "t";
  if (write(STDOUT_FILENO, request.data(), request.size()) < 0) return;
  for (int attempt = 0; attempt < 8; ++attempt) {
    sleepMillis(25);
    const std::optional<Size> now = windowSize();
    if (now && now->fits()) return;
  }
}

// --- Keys ---

std::optional<KeyText> keyFromCharacter(wint_t character) {
  if (character == 127 || character == 8) return KeyText(1, key::kBackspace);
  if (character == '\n' || character == '\r') return KeyText(1, key::kEnter);
  // A lone code 0 (Ctrl-Space) would read as the start of an extended key.
  if (character == 0) return std::nullopt;
  if (character < 0x80) return KeyText(1, static_cast<char>(character));
  const std::optional<unsigned char> byte = unicodeToCp437(static_cast<char32_t>(character));
  if (!byte) return std::nullopt;
  return KeyText(1, static_cast<char>(*byte));
}

std::optional<KeyText> keyFromCode(wint_t code) {
  const int value = static_cast<int>(code);
  if (value >= KEY_F(1) && value <= KEY_F(10)) {
    return extendedKey(static_cast<unsigned char>(scan::kF1 + (value - KEY_F(1))));
  }
  switch (value) {
    case KEY_F(11): return extendedKey(scan::kF11);
    case KEY_F(12): return extendedKey(scan::kF12);
    case KEY_UP: return extendedKey(scan::kUp);
    case KEY_DOWN: return extendedKey(scan::kDown);
    case KEY_LEFT: return extendedKey(scan::kLeft);
    case KEY_RIGHT: return extendedKey(scan::kRight);
    // Keypad keys and the Find and Select keys that some terminals send for Home and End.
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND: return extendedKey(scan::kHome);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT: return extendedKey(scan::kEnd);
    case KEY_PPAGE:
    case KEY_A3: return extendedKey(scan::kPageUp);
    case KEY_NPAGE:
    case KEY_C3: return extendedKey(scan::kPageDown);
    case KEY_IC: return extendedKey(scan::kInsert);
    case KEY_DC: return extendedKey(scan::kDelete);
    case KEY_BACKSPACE: return KeyText(1, key::kBackspace);
    case KEY_ENTER: return KeyText(1, key::kEnter);
    default: return std::nullopt;
  }
}

// --- Colours ---

enum class ColourMode { None, Eight, Sixteen };

// The text palette's order (blue before red) differs from the terminal's.
constexpr std::array<short, 8> kTerminalColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                  COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                  COLOR_YELLOW, COLOR_WHITE};

bool noColourAsked() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

}  // namespace

// --- The terminal ---

class NcursesTerminal::Impl final {
 public:
  explicit Impl(Sound sound);
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();

  std::optional<KeyText> poll(const Screen& screen);
  KeyText wait(const Screen& screen);
  void tone(double frequencyHz, double ticks);
  void bell();
  std::uint32_t stride() const { return stride_; }

 private:
  void open();
  void shutDown() noexcept;
  void setUpModes();
  void setUpColours();
  void setUpGlyphs();

  void adaptStride(Millis now);
  std::optional<KeyText> readKey();
  void awaitInput(int timeoutMillis);
  void onResize();
  void checkSize();

  bool needsDrawing(const Screen& screen) const;
  void present(const Screen& screen, bool showCursor);
  void drawCells(const Screen& screen);
  void drawNotice();
  void putCell(int y, int x, const Cell& cell);
  short pairFor(short foreground, short background);
  void placeCursor(const Screen& screen, bool show);
  void setCursorVisible(bool visible);

  const Sound sound_;
  SCREEN* terminal_ = nullptr;
  bool handlersInstalled_ = false;

  ColourMode colourMode_ = ColourMode::None;
  std::array<short, 16 * 8> pairs_{};  // by terminal foreground * 8 + background; 0: none yet
  short nextPair_ = 1;
  std::array<wchar_t, 256> glyphs_{};

  int firstRow_ = 1;        // the model row shown on the terminal's top row
  bool notice_ = false;     // the too-small notice is showing instead of the model
  bool goOnSmall_ = false;  // the user chose to go on in a terminal that is too small
  bool fullRedraw_ = true;
  bool cursorVisible_ = false;

  std::array<Cell, Screen::kRows * Screen::kColumns> drawn_{};
  const Screen* drawnScreen_ = nullptr;
  std::uint64_t drawnVersion_ = 0;

  Millis lastCheck_ = 0;
  Millis lastInput_ = 0;
  Millis lastDraw_ = 0;
  std::uint32_t stride_ = 1;
  int emptyReads_ = 0;
};

NcursesTerminal::Impl::Impl(Sound sound) : sound_(sound) {
  if (gTerminalOpen) throw std::logic_error("a terminal is already open in this process");
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    throw std::runtime_error(
        "the interactive program needs a terminal: standard input and output must both be one");
  }
  try {
    open();
  } catch (...) {
    shutDown();
    throw;
  }
  gTerminalOpen = true;
}

NcursesTerminal::Impl::~Impl() {
  shutDown();
  gTerminalOpen = false;
}

void NcursesTerminal::Impl::open() {
  // Wide characters need the user's character set; only that category is taken, so that number
  // formatting and text comparison elsewhere stay as the program defines them.
  std::setlocale(LC_CTYPE, "");
  gStopSignal = 0;
  gReset.haveSaved = tcgetattr(gReset.fd, &gReset.saved) == 0;
  askForFullSize();
  // Ours must be in place first: ncurses installs its own only where it finds the default.
  installHandlers();
  handlersInstalled_ = true;
  std::fflush(stdout);
  terminal_ = newterm(nullptr, stdout, stdin);
  if (terminal_ == nullptr) {
    const char* type = std::getenv("TERM");
    throw std::runtime_error("cannot use the terminal type \"" +
                             std::string(type != nullptr ? type : "") +
                             "\": set TERM to a type this system knows");
  }
  setUpModes();
  setUpColours();
  setUpGlyphs();
  prepareEmergencyReset();
  checkSize();
  const Millis now = nowMillis();
  lastCheck_ = now;
  lastInput_ = now - kInputInterval;
  lastDraw_ = now - kDrawInterval;
}

void NcursesTerminal::Impl::setUpModes() {
  cbreak();  // keeps ISIG: Ctrl-C stays a signal
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  // Drawing must not stop half-way because a key is waiting: the screen of a key wait is whole.
  typeahead(-1);
  // Escape alone must not wait a second for the rest of a sequence that never comes.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  // Ctrl-S would freeze the output with no sign of why.
  termios modes{};
  if (tcgetattr(gReset.fd, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(gReset.fd, TCSANOW, &modes);
  }
  def_prog_mode();  // what ncurses restores after Ctrl-Z
  // ncurses flushes its output after every cursor move until the screen has once been left and
  // taken up again, so that a full screen would take a hundred writes; one round now, before
  // anything is drawn, keeps every later update to a few.
  endwin();
  doupdate();
  curs_set(0);
  cursorVisible_ = false;
}

void NcursesTerminal::Impl::setUpColours() {
  if (noColourAsked() || !has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    colourMode_ = ColourMode::Sixteen;
  } else if (COLORS >= 8) {
    colourMode_ = ColourMode::Eight;
  }
}

void NcursesTerminal::Impl::setUpGlyphs() {
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr && std::string_view(codeset) == "UTF-8";
  for (int byte = 0; byte < 256; ++byte) {
    const auto ch = static_cast<unsigned char>(byte);
    wchar_t glyph = L'?';
    if (byte >= 0x20 && byte < 0x7F) {
      glyph = static_cast<wchar_t>(byte);
    } else if (utf8) {
      const auto candidate = static_cast<wchar_t>(cp437ToUnicode(ch));
      // A glyph that takes two columns (or none) would shift the rest of the row.
      if (wcwidth(candidate) == 1) glyph = candidate;
    } else if (byte == 0) {
      glyph = L' ';
    }
    glyphs_[ch] = glyph;
  }
}

void NcursesTerminal::Impl::shutDown() noexcept {
  if (terminal_ != nullptr) {
    endwin();
    delscreen(terminal_);
    terminal_ = nullptr;
  }
  if (handlersInstalled_) {
    restoreHandlers();
    handlersInstalled_ = false;
  }
  gReset.length.store(0, std::memory_order_relaxed);
}

// --- Keys and waiting ---

std::optional<KeyText> NcursesTerminal::Impl::poll(const Screen& screen) {
  throwIfStopRequested();
  const Millis now = nowMillis();
  adaptStride(now);
  std::optional<KeyText> key;
  if (now - lastInput_ >= kInputInterval) {
    lastInput_ = now;
    key = readKey();
    if (!key) awaitInput(0);
  }
  if (needsDrawing(screen) && now - lastDraw_ >= kDrawInterval) {
    lastDraw_ = now;
    present(screen, false);
  }
  return key;
}

// Keeps the clock reads to a few hundred a second whatever the caller's pace: the stride grows
// while calls come fast and shrinks at once when they slow down.
void NcursesTerminal::Impl::adaptStride(Millis now) {
  constexpr std::uint32_t kMaxStride = 16 * 1024;
  constexpr Millis kTarget = 4;
  const Millis elapsed = now - lastCheck_;
  lastCheck_ = now;
  if (elapsed < 1) {
    stride_ = std::min(stride_ * 2, kMaxStride);
  } else if (elapsed > 2 * kTarget) {
    const auto scaled = static_cast<Millis>(stride_) * kTarget / elapsed;
    stride_ = static_cast<std::uint32_t>(std::max<Millis>(scaled, 1));
  }
}

KeyText NcursesTerminal::Impl::wait(const Screen& screen) {
  stride_ = 1;  // the loop that may follow starts at its own pace
  throwIfStopRequested();
  present(screen, true);
  for (;;) {
    if (std::optional<KeyText> key = readKey()) return *key;
    present(screen, true);
    awaitInput(kWaitSlice);
    throwIfStopRequested();
  }
}

// The next key, or nullopt when none is waiting. Resizes and keys that stand for nothing are
// dealt with on the way; while the too-small notice shows, Enter dismisses it and keys go nowhere.
std::optional<KeyText> NcursesTerminal::Impl::readKey() {
  for (int attempt = 0; attempt < 64; ++attempt) {
    wint_t input = 0;
    const int kind = wget_wch(stdscr, &input);
    if (kind == ERR) return std::nullopt;
    emptyReads_ = 0;
    if (kind == KEY_CODE_YES && input == KEY_RESIZE) {
      onResize();
      continue;
    }
    std::optional<KeyText> key =
        kind == KEY_CODE_YES ? keyFromCode(input) : keyFromCharacter(input);
    if (!key) continue;
    if (!notice_) return key;
    if (*key == KeyText(1, key::kEnter)) {
      goOnSmall_ = true;
      notice_ = false;
      fullRedraw_ = true;
    }
  }
  return std::nullopt;
}

// Waits until input comes, a signal arrives or the time is up. A terminal that hung up, or an
// input that reads as ready but holds nothing (its end), stops the program instead of spinning.
void NcursesTerminal::Impl::awaitInput(int timeoutMillis) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, timeoutMillis) <= 0) return;
  if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw TerminalStop{SIGHUP};
  int pending = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending == 0) {
    // ncurses may have just taken the bytes of a sequence it is still assembling; only an input
    // that stays empty is at its end.
    if (++emptyReads_ >= 3) throw TerminalStop{SIGHUP};
    sleepMillis(5);
  }
}

void NcursesTerminal::Impl::onResize() {
  // ncurses has already taken the new size into LINES and COLS.
  checkSize();
}

void NcursesTerminal::Impl::checkSize() {
  const Size size{LINES, COLS};
  if (size.fits()) goOnSmall_ = false;
  notice_ = !size.fits() && !goOnSmall_;
  // A short terminal shows the bottom rows: row 1 is blank on nearly every screen, and the
  // status line is row 25.
  firstRow_ = std::max(1, Screen::kRows - std::max(size.rows, 1) + 1);
  fullRedraw_ = true;
}

void NcursesTerminal::Impl::tone(double frequencyHz, double ticks) {
  // Hundreds of short progress tones a second are noise on a modern machine.
  if (frequencyHz >= 500 && ticks < 1) return;
  bell();
}

void NcursesTerminal::Impl::bell() {
  if (sound_ == Sound::Bell) beep();
}

// --- Drawing ---

bool NcursesTerminal::Impl::needsDrawing(const Screen& screen) const {
  return fullRedraw_ || &screen != drawnScreen_ || screen.version() != drawnVersion_;
}

void NcursesTerminal::Impl::present(const Screen& screen, bool showCursor) {
  if (notice_) {
    if (fullRedraw_) drawNotice();
    setCursorVisible(false);
  } else {
    if (needsDrawing(screen)) drawCells(screen);
    placeCursor(screen, showCursor);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void NcursesTerminal::Impl::drawNotice() {
  werase(stdscr);
  clearok(curscr, TRUE);
  const std::string lines[] = {"Morvathelin needs a terminal of 80 columns by 25 rows.",
                               "This one is " + std::to_string(COLS) + " by " +
                                   std::to_string(LINES) +
                                   ": make it larger, or press Enter to go on anyway."};
  const int top = std::max(0, LINES / 2 - 1);
  for (int i = 0; i < 2 && top + i < LINES; ++i) {
    const int length = static_cast<int>(lines[i].size());
    const int x = std::max(0, (COLS - length) / 2);
    mvwaddnstr(stdscr, top + i, x, lines[i].c_str(), COLS - x);
  }
  fullRedraw_ = false;
  drawnScreen_ = nullptr;
}

void NcursesTerminal::Impl::drawCells(const Screen& screen) {
  const bool whole = fullRedraw_ || drawnScreen_ == nullptr;
  if (fullRedraw_) {
    werase(stdscr);
    clearok(curscr, TRUE);
    fullRedraw_ = false;
  }
  const int rows = std::min(LINES, Screen::kRows - firstRow_ + 1);
  const int columns = std::min(COLS, Screen::kColumns);
  for (int y = 0; y < rows; ++y) {
    const int row = firstRow_ + y;
    for (int x = 0; x < columns; ++x) {
      const Cell& cell = screen.cell(row, x + 1);
      Cell& drawn = drawn_[static_cast<std::size_t>((row - 1) * Screen::kColumns + x)];
      if (!whole && drawn == cell) continue;
      putCell(y, x, cell);
      drawn = cell;
    }
  }
  drawnScreen_ = &screen;
  drawnVersion_ = screen.version();
}

void NcursesTerminal::Impl::putCell(int y, int x, const Cell& cell) {
  const int foreground = cell.foreground & 31;
  const int colour = foreground & 15;
  const bool bright = colour >= 8;
  const int background = cell.background & 7;
  attr_t attributes = (foreground >= 16) ? A_BLINK : A_NORMAL;
  short pair = 0;
  switch (colourMode_) {
    case ColourMode::Sixteen:
      pair = pairFor(static_cast<short>(kTerminalColour[colour & 7] + (bright ? 8 : 0)),
                     kTerminalColour[background]);
      break;
    case ColourMode::Eight:
      pair = pairFor(kTerminalColour[colour & 7], kTerminalColour[background]);
      if (bright) attributes |= A_BOLD;
      break;
    case ColourMode::None:
      if (bright) attributes |= A_BOLD;
      // Dark text on a coloured field is the monochrome screen's inverse video.
      if (background != 0 && (colour & 7) == 0) attributes |= A_REVERSE;
      break;
  }
  const wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
  cchar_t character{};
  setcchar(&character, text, attributes, pair, nullptr);
  mvwadd_wch(stdscr, y, x, &character);
}

// Pairs are made as colours are first used: a program uses a handful, and an 8-colour terminal
// often has fewer pairs than the 64 combinations.
short NcursesTerminal::Impl::pairFor(short foreground, short background) {
  short& pair = pairs_[static_cast<std::size_t>(foreground * 8 + background)];
  if (pair == 0 && nextPair_ < COLOR_PAIRS) {
    init_pair(nextPair_, foreground, background);
    pair = nextPair_++;
  }
  return pair;
}

void NcursesTerminal::Impl::placeCursor(const Screen& screen, bool show) {
  const int y = screen.row() - firstRow_;
  // Column 81 is the place after a character written in column 80.
  const int x = std::min(screen.column(), Screen::kColumns) - 1;
  const bool inView = y >= 0 && y < LINES && x < COLS;
  if (inView) wmove(stdscr, y, x);
  setCursorVisible(show && inView);
}

void NcursesTerminal::Impl::setCursorVisible(bool visible) {
  if (visible == cursorVisible_) return;
  curs_set(visible ? 1 : 0);
  cursorVisible_ = visible;
}

// --- The public face ---

NcursesTerminal::NcursesTerminal(Sound sound) : impl_(std::make_unique<Impl>(sound)) {}

NcursesTerminal::~NcursesTerminal() { close(); }

std::optional<KeyText> NcursesTerminal::pollKey(const Screen& screen) {
  if (--pollsUntilCheck_ != 0) [[likely]]
    return std::nullopt;
  return pollSlowly(screen);
}

std::optional<KeyText> NcursesTerminal::pollSlowly(const Screen& screen) {
  // Looks again at the next call should the poll throw and the caller carry on.
  pollsUntilCheck_ = 1;
  if (!impl_) return std::nullopt;
  std::optional<KeyText> key = impl_->poll(screen);
  pollsUntilCheck_ = impl_->stride();
  return key;
}

KeyText NcursesTerminal::waitKey(const Screen& screen) {
  if (!impl_) throw TerminalStop{0};
  pollsUntilCheck_ = 1;
  return impl_->wait(screen);
}

void NcursesTerminal::tone(double frequencyHz, double ticks) {
  if (impl_) impl_->tone(frequencyHz, ticks);
}

void NcursesTerminal::bell() {
  if (impl_) impl_->bell();
}

void NcursesTerminal::close() noexcept { impl_.reset(); }

}  // namespace morv
