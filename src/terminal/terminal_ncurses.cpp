#include "terminal/terminal_ncurses.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/loaded_library.h"
#include "terminal/size_notice.h"
#include "terminal/terminal_cells.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_signals.h"
#include "terminal/terminal_type.h"

// ncurses defines macros with common names (such as `timeout` and `erase`), so it comes last and
// only here.
#define NCURSES_WIDECHAR 1
#include <curses.h>

// Names the library defines as macros as well as functions: here they are members.
#undef COLORS
#undef COLOR_PAIRS
#undef COLS
#undef LINES
#undef stdscr
#undef curscr
#undef mvwaddnstr
#undef mvwadd_wch

namespace morv {
namespace {

// The drawing library and its terminfo library, loaded when the interactive program starts: a
// batch run never draws, and loading them at every start was a good part of a batch run's time.
struct CursesLibrary {
  explicit CursesLibrary(const LoadedLibrary& library)
      : beep(library.symbol<decltype(&::beep)>("beep")),
        cbreak(library.symbol<decltype(&::cbreak)>("cbreak")),
        clearok(library.symbol<decltype(&::clearok)>("clearok")),
        curs_set(library.symbol<decltype(&::curs_set)>("curs_set")),
        def_prog_mode(library.symbol<decltype(&::def_prog_mode)>("def_prog_mode")),
        delscreen(library.symbol<decltype(&::delscreen)>("delscreen")),
        doupdate(library.symbol<decltype(&::doupdate)>("doupdate")),
        endwin(library.symbol<decltype(&::endwin)>("endwin")),
        has_colors(library.symbol<decltype(&::has_colors)>("has_colors")),
        init_pair(library.symbol<decltype(&::init_pair)>("init_pair")),
        intrflush(library.symbol<decltype(&::intrflush)>("intrflush")),
        keypad(library.symbol<decltype(&::keypad)>("keypad")),
        newterm(library.symbol<decltype(&::newterm)>("newterm")),
        nodelay(library.symbol<decltype(&::nodelay)>("nodelay")),
        noecho(library.symbol<decltype(&::noecho)>("noecho")),
        nonl(library.symbol<decltype(&::nonl)>("nonl")),
        set_escdelay(library.symbol<decltype(&::set_escdelay)>("set_escdelay")),
        setcchar(library.symbol<decltype(&::setcchar)>("setcchar")),
        start_color(library.symbol<decltype(&::start_color)>("start_color")),
        tigetstr(library.symbol<decltype(&::tigetstr)>("tigetstr")),
        typeahead(library.symbol<decltype(&::typeahead)>("typeahead")),
        wadd_wch(library.symbol<decltype(&::wadd_wch)>("wadd_wch")),
        waddnstr(library.symbol<decltype(&::waddnstr)>("waddnstr")),
        werase(library.symbol<decltype(&::werase)>("werase")),
        wgetch(library.symbol<decltype(&::wgetch)>("wgetch")),
        wmove(library.symbol<decltype(&::wmove)>("wmove")),
        wnoutrefresh(library.symbol<decltype(&::wnoutrefresh)>("wnoutrefresh")),
        colors_(library.symbol<int*>("COLORS")),
        colorPairs_(library.symbol<int*>("COLOR_PAIRS")),
        cols_(library.symbol<int*>("COLS")),
        lines_(library.symbol<int*>("LINES")),
        stdscr_(library.symbol<WINDOW**>("stdscr")),
        curscr_(library.symbol<WINDOW**>("curscr")) {}

  decltype(&::beep) beep;
  decltype(&::cbreak) cbreak;
  decltype(&::clearok) clearok;
  decltype(&::curs_set) curs_set;
  decltype(&::def_prog_mode) def_prog_mode;
  decltype(&::delscreen) delscreen;
  decltype(&::doupdate) doupdate;
  decltype(&::endwin) endwin;
  decltype(&::has_colors) has_colors;
  decltype(&::init_pair) init_pair;
  decltype(&::intrflush) intrflush;
  decltype(&::keypad) keypad;
  decltype(&::newterm) newterm;
  decltype(&::nodelay) nodelay;
  decltype(&::noecho) noecho;
  decltype(&::nonl) nonl;
  decltype(&::set_escdelay) set_escdelay;
  decltype(&::setcchar) setcchar;
  decltype(&::start_color) start_color;
  decltype(&::tigetstr) tigetstr;
  decltype(&::typeahead) typeahead;
  decltype(&::wadd_wch) wadd_wch;
  decltype(&::waddnstr) waddnstr;
  decltype(&::werase) werase;
  decltype(&::wgetch) wgetch;
  decltype(&::wmove) wmove;
  decltype(&::wnoutrefresh) wnoutrefresh;

  // The library's variables, read where they are (they change as the terminal does).
  int COLORS() const { return *colors_; }
  int COLOR_PAIRS() const { return *colorPairs_; }
  int COLS() const { return *cols_; }
  int LINES() const { return *lines_; }
  WINDOW* stdscr() const { return *stdscr_; }
  WINDOW* curscr() const { return *curscr_; }

 private:
  int* colors_;
  int* colorPairs_;
  int* cols_;
  int* lines_;
  WINDOW** stdscr_;
  WINDOW** curscr_;
};

const CursesLibrary& curses() {
  static const LoadedLibrary library("libncursesw.so.6", "terminal library");
  static const CursesLibrary loaded(library);
  return loaded;
}

// Writes at most `length` bytes of the text from (y, x) on.
void movedAddString(int y, int x, const char* text, int length) {
  if (curses().wmove(curses().stdscr(), y, x) == ERR) return;
  curses().waddnstr(curses().stdscr(), text, length);
}

bool gTerminalOpen = false;

// A terminfo string without its "$<...>" padding marks, which only a delay routine understands.
std::string capability(const char* name) {
  const char* text = curses().tigetstr(name);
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

// Attributes off, cursor shown, keypad mode off, out of the alternate screen: what endwin does.
std::string resetSequence() {
  return capability("sgr0") + capability("cnorm") + capability("rmkx") + capability("rmcup");
}

void sleepMillis(int millis) { ::poll(nullptr, 0, millis); }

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

std::optional<KeyText> keyFromCode(int value) {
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

// The palette's terminal colours are the library's colour numbers.
static_assert(kTerminalColour[0] == COLOR_BLACK && kTerminalColour[1] == COLOR_BLUE &&
              kTerminalColour[2] == COLOR_GREEN && kTerminalColour[3] == COLOR_CYAN &&
              kTerminalColour[4] == COLOR_RED && kTerminalColour[5] == COLOR_MAGENTA &&
              kTerminalColour[6] == COLOR_YELLOW && kTerminalColour[7] == COLOR_WHITE);

}  // namespace

// --- The terminal ---

// What a key check or wait shows: the text screen alone, or a picture under it.
struct NcursesTerminal::View {
  const Screen& text;
  const Framebuffer* picture = nullptr;
};

class NcursesTerminal::Impl final {
 public:
  explicit Impl(Sound sound);
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();

  std::optional<KeyText> poll(const View& view, PollPacer& pacer);
  KeyText wait(const View& view);
  void tone(double frequencyHz, double ticks);
  void bell();

 private:
  void open();
  void shutDown() noexcept;
  void setUpModes();
  void setUpColours();
  void setUpGlyphs();

  std::optional<KeyText> readKey();
  std::optional<KeyText> nextKey();
  void awaitInput(int timeoutMillis);
  void onResize();
  void checkSize();

  bool needsDrawing(const View& view) const;
  void present(const View& view, bool showCursor);
  void drawCells(const View& view);
  void drawNotice();
  void putCell(int y, int x, const TerminalCell& shown);
  short pairFor(short foreground, short background);
  void placeCursor(const Screen& screen, bool show);
  void setCursorVisible(bool visible);

  const Sound sound_;
  std::optional<TerminalSignals> signals_;
  SCREEN* terminal_ = nullptr;

  TerminalLooks looks_;
  std::array<short, 16 * 16> pairs_{};  // by terminal foreground * 16 + background; 0: none yet
  short nextPair_ = 1;

  int firstRow_ = 1;        // the model row shown on the terminal's top row
  bool notice_ = false;     // the too-small notice is showing instead of the model
  bool goOnSmall_ = false;  // the user chose to go on in a terminal that is too small
  bool fullRedraw_ = true;
  bool cursorVisible_ = false;

  std::array<TerminalCell, Screen::kRows * Screen::kColumns> drawn_{};
  const Screen* drawnScreen_ = nullptr;
  std::uint64_t drawnVersion_ = 0;
  const Framebuffer* drawnPicture_ = nullptr;
  std::uint64_t drawnPictureVersion_ = 0;

  // The picture in cells, kept until the picture changes.
  std::optional<PictureCells> pictureCells_;
  const Framebuffer* cellsPicture_ = nullptr;
  std::uint64_t cellsVersion_ = 0;

  InputDecoder decoder_;
  std::deque<KeyText> decoded_;  // keys decoded but not yet taken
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
  // Checked before anything is written: a terminal that cannot place the cursor would show the
  // screens with most of their text missing.
  if (const auto problem = terminalTypeProblem(std::getenv("TERM"))) {
    throw std::runtime_error(*problem);
  }
  askForFullSize();
  // Ours must be in place first: ncurses installs its own only where it finds the default.
  signals_.emplace(STDOUT_FILENO);
  std::fflush(stdout);
  terminal_ = curses().newterm(nullptr, stdout, stdin);
  if (terminal_ == nullptr) {
    const char* type = std::getenv("TERM");
    throw std::runtime_error("cannot use the terminal type \"" +
                             std::string(type != nullptr ? type : "") +
                             "\": set TERM to a type this system knows");
  }
  setUpModes();
  setUpColours();
  setUpGlyphs();
  signals_->setResetSequence(resetSequence());
  checkSize();
}

void NcursesTerminal::Impl::setUpModes() {
  curses().cbreak();  // keeps ISIG: Ctrl-C stays a signal
  curses().noecho();
  curses().nonl();
  curses().keypad(curses().stdscr(), TRUE);
  curses().nodelay(curses().stdscr(), TRUE);
  curses().intrflush(curses().stdscr(), FALSE);
  // Drawing must not stop half-way because a key is waiting: the screen of a key wait is whole.
  curses().typeahead(-1);
  // Escape alone must not wait a second for the rest of a sequence that never comes.
  if (std::getenv("ESCDELAY") == nullptr) curses().set_escdelay(25);
  // Ctrl-S would freeze the output with no sign of why.
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(STDOUT_FILENO, TCSANOW, &modes);
  }
  curses().def_prog_mode();  // what ncurses restores after Ctrl-Z
  // ncurses flushes its output after every cursor move until the screen has once been left and
  // taken up again, so that a full screen would take a hundred writes; one round now, before
  // anything is drawn, keeps every later update to a few.
  curses().endwin();
  curses().doupdate();
  curses().curs_set(0);
  cursorVisible_ = false;
}

void NcursesTerminal::Impl::setUpColours() {
  if (noColourAsked(std::getenv("NO_COLOR")) || !curses().has_colors() ||
      curses().start_color() == ERR) {
    return;
  }
  looks_.colours = colourModeOf(curses().COLORS(), curses().COLOR_PAIRS());
}

void NcursesTerminal::Impl::setUpGlyphs() {
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr && std::string_view(codeset) == "UTF-8";
  looks_.glyphs = glyphsFor(utf8, wcwidth);
  looks_.braille = brailleShows(utf8, wcwidth);
}

void NcursesTerminal::Impl::shutDown() noexcept {
  if (terminal_ != nullptr) {
    curses().endwin();
    curses().delscreen(terminal_);
    terminal_ = nullptr;
  }
  signals_.reset();
}

// --- Keys and waiting ---

std::optional<KeyText> NcursesTerminal::Impl::poll(const View& view, PollPacer& pacer) {
  signals_->throwIfStopRequested();
  pacer.look();
  std::optional<KeyText> key;
  if (pacer.takeInputTurn()) {
    key = readKey();
    if (!key) awaitInput(0);
  }
  if (needsDrawing(view) && pacer.drawDue()) {
    pacer.drawn();
    present(view, false);
  }
  return key;
}

KeyText NcursesTerminal::Impl::wait(const View& view) {
  signals_->throwIfStopRequested();
  present(view, true);
  for (;;) {
    if (std::optional<KeyText> key = readKey()) return *key;
    present(view, true);
    awaitInput(kWaitSlice);
    signals_->throwIfStopRequested();
  }
}

// The next key, or nullopt when none is waiting. Resizes and keys that stand for nothing are
// dealt with on the way; while the too-small notice shows, Enter dismisses it and keys go nowhere.
std::optional<KeyText> NcursesTerminal::Impl::readKey() {
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::optional<KeyText> key = nextKey();
    if (!key) return std::nullopt;
    if (!notice_) return key;
    if (*key == KeyText(1, key::kEnter)) {
      goOnSmall_ = true;
      notice_ = false;
      fullRedraw_ = true;
    }
  }
  return std::nullopt;
}

// The next key decoded from the input, or nullopt when the input holds no complete one yet. The
// input is taken byte by byte and decoded here rather than by ncurses, which throws away the
// bytes that follow one it cannot decode.
std::optional<KeyText> NcursesTerminal::Impl::nextKey() {
  while (decoded_.empty()) {
    const int input = curses().wgetch(curses().stdscr());
    if (input == ERR) return std::nullopt;
    emptyReads_ = 0;
    if (input == KEY_RESIZE) {
      onResize();
    } else if (input >= KEY_MIN) {
      decoder_.flush(decoded_);
      if (std::optional<KeyText> key = keyFromCode(input)) decoded_.push_back(*key);
    } else {
      decoder_.push(static_cast<unsigned char>(input), decoded_);
    }
  }
  KeyText key = std::move(decoded_.front());
  decoded_.pop_front();
  return key;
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
  // ncurses has already taken the new size into its LINES and COLS.
  checkSize();
}

void NcursesTerminal::Impl::checkSize() {
  const Size size{curses().LINES(), curses().COLS()};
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
  if (sound_ == Sound::Bell) curses().beep();
}

// --- Drawing ---

bool NcursesTerminal::Impl::needsDrawing(const View& view) const {
  return fullRedraw_ || &view.text != drawnScreen_ || view.text.version() != drawnVersion_ ||
         view.picture != drawnPicture_ ||
         (view.picture != nullptr && view.picture->version() != drawnPictureVersion_);
}

void NcursesTerminal::Impl::present(const View& view, bool showCursor) {
  if (notice_) {
    if (fullRedraw_) drawNotice();
    setCursorVisible(false);
  } else {
    if (needsDrawing(view)) drawCells(view);
    // The graphics screen has no cursor.
    placeCursor(view.text, showCursor && view.picture == nullptr);
  }
  curses().wnoutrefresh(curses().stdscr());
  curses().doupdate();
}

void NcursesTerminal::Impl::drawNotice() {
  curses().werase(curses().stdscr());
  curses().clearok(curses().curscr(), TRUE);
  const std::vector<std::string> lines = sizeNoticeLines(curses().COLS(), curses().LINES());
  const int count = static_cast<int>(lines.size());
  const int top = std::max(0, (curses().LINES() - count) / 2);
  for (int i = 0; i < count && top + i < curses().LINES(); ++i) {
    const int length = static_cast<int>(lines[i].size());
    const int x = std::max(0, (curses().COLS() - length) / 2);
    movedAddString(top + i, x, lines[i].c_str(), curses().COLS() - x);
  }
  fullRedraw_ = false;
  drawnScreen_ = nullptr;
  drawnPicture_ = nullptr;
}

void NcursesTerminal::Impl::drawCells(const View& view) {
  const bool whole = fullRedraw_ || drawnScreen_ == nullptr;
  if (fullRedraw_) {
    curses().werase(curses().stdscr());
    curses().clearok(curses().curscr(), TRUE);
    fullRedraw_ = false;
  }
  if (view.picture != nullptr &&
      (view.picture != cellsPicture_ || view.picture->version() != cellsVersion_)) {
    pictureCells_.emplace(*view.picture);
    cellsPicture_ = view.picture;
    cellsVersion_ = view.picture->version();
  }
  const int rows = std::min(curses().LINES(), Screen::kRows - firstRow_ + 1);
  const int columns = std::min(curses().COLS(), Screen::kColumns);
  for (int y = 0; y < rows; ++y) {
    const int row = firstRow_ + y;
    for (int x = 0; x < columns; ++x) {
      const TerminalCell shown = shownCell(
          looks_, view.text, view.picture != nullptr ? &*pictureCells_ : nullptr, row, x + 1);
      TerminalCell& drawn = drawn_[static_cast<std::size_t>((row - 1) * Screen::kColumns + x)];
      if (!whole && drawn == shown) continue;
      putCell(y, x, shown);
      drawn = shown;
    }
  }
  drawnScreen_ = &view.text;
  drawnVersion_ = view.text.version();
  drawnPicture_ = view.picture;
  drawnPictureVersion_ = view.picture != nullptr ? view.picture->version() : 0;
}

void NcursesTerminal::Impl::putCell(int y, int x, const TerminalCell& shown) {
  const CellStyle style = cellStyle(shown, looks_.colours);
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.blink) attributes |= A_BLINK;
  if (style.reverse) attributes |= A_REVERSE;
  const short pair =
      looks_.colours == ColourMode::None ? 0 : pairFor(style.foreground, style.background);
  const wchar_t text[2] = {shown.glyph, L'\0'};
  cchar_t character{};
  curses().setcchar(&character, text, attributes, pair, nullptr);
  curses().wmove(curses().stdscr(), y, x);
  curses().wadd_wch(curses().stdscr(), &character);
}

// Pairs are made as colours are first used: a program uses a handful, and an 8-colour terminal
// often has fewer pairs than the 64 combinations.
short NcursesTerminal::Impl::pairFor(short foreground, short background) {
  short& pair = pairs_[static_cast<std::size_t>(foreground * 16 + background)];
  if (pair == 0 && nextPair_ < curses().COLOR_PAIRS()) {
    curses().init_pair(nextPair_, foreground, background);
    pair = nextPair_++;
  }
  return pair;
}

void NcursesTerminal::Impl::placeCursor(const Screen& screen, bool show) {
  const int y = screen.row() - firstRow_;
  // Column 81 is the place after a character written in column 80.
  const int x = std::min(screen.column(), Screen::kColumns) - 1;
  const bool inView = y >= 0 && y < curses().LINES() && x < curses().COLS();
  if (inView) curses().wmove(curses().stdscr(), y, x);
  setCursorVisible(show && inView);
}

void NcursesTerminal::Impl::setCursorVisible(bool visible) {
  if (visible == cursorVisible_) return;
  curses().curs_set(visible ? 1 : 0);
  cursorVisible_ = visible;
}

// --- The public face ---

NcursesTerminal::NcursesTerminal(Sound sound)
    : impl_(std::make_unique<Impl>(sound)), pacer_(coarseSteadyMillis) {}

NcursesTerminal::~NcursesTerminal() { close(); }

std::optional<KeyText> NcursesTerminal::pollKey(const Screen& screen) {
  if (!lookNext_ && pacer_.skip()) [[likely]] {
    justLooked_ = false;
    return std::nullopt;
  }
  return pollSlowly(View{screen});
}

std::optional<KeyText> NcursesTerminal::pollKey(const Framebuffer& picture, const Screen& overlay) {
  if (!lookNext_ && pacer_.skip()) [[likely]] {
    justLooked_ = false;
    return std::nullopt;
  }
  return pollSlowly(View{overlay, &picture});
}

std::uint64_t NcursesTerminal::quietChecks() {
  if (!justLooked_) return 0;
  justLooked_ = false;
  lookNext_ = true;
  return pacer_.stride() - 1;
}

std::optional<KeyText> NcursesTerminal::pollSlowly(const View& view) {
  justLooked_ = false;
  if (!impl_) return std::nullopt;
  // A look that throws leaves lookNext_ as it was, so that the next check looks again either way.
  std::optional<KeyText> key = impl_->poll(view, pacer_);
  pacer_.done();
  lookNext_ = false;
  justLooked_ = true;
  return key;
}

KeyText NcursesTerminal::waitKey(const Screen& screen) { return waitFor(View{screen}); }

KeyText NcursesTerminal::waitKey(const Framebuffer& picture, const Screen& overlay) {
  return waitFor(View{overlay, &picture});
}

KeyText NcursesTerminal::waitFor(const View& view) {
  if (!impl_) throw TerminalStop{0};
  pacer_.restart();
  justLooked_ = false;
  lookNext_ = false;
  return impl_->wait(view);
}

void NcursesTerminal::tone(double frequencyHz, double ticks) {
  if (impl_) impl_->tone(frequencyHz, ticks);
}

void NcursesTerminal::bell() {
  if (impl_) impl_->bell();
}

void NcursesTerminal::close() noexcept { impl_.reset(); }

}  // namespace morv
