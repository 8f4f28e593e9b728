// The fair floor: the whole encrypt of the file format in a lean C program, the yardstick that
// bench/whole_runs.sh times the program against. It does all the work an encryption asks for and
// nothing more: it reads the key file, warms the generator up, takes every step with the step's
// own checks (the overflow test, the lower bounds, the 16-bit and partner range tests, the flip
// values that lose a bit), spells the bits, runs both scrambles and the alteration, writes the
// hexadecimal pairs or the raw units, completes the last block and the last line, and ends the
// file; its bytes are the program's (the floor test compares them). It links the C library
// dynamically, as a packaged program does, and nothing else.
//
//   fair_floor [--decrypt] KEYFILE INPUT OUTPUT
//                    INPUT "-" is standard input, OUTPUT "-" standard output; a file is written
//                    unnamed in its folder (or under a hidden name), synced, named, and its
//                    folder synced
//   fair_floor --many JOBS [--decrypt] KEYFILE OUTDIR FILE...
//                    every FILE into OUTDIR (NAME.enc, or for a decryption NAME less its .enc)
//                    by JOBS processes from one warm-up, each taking the next file until none is
//                    left; the files are written unnamed, then one sync of the file system, the
//                    names, one sync of the folder
//
// --decrypt is the decryption the same way: the header, the end line and the body's form
// checked as the program checks them without --force, the blocks cut by counting, each
// deciphered with the passes undone in reverse order.
//
// No message line and no pad text: the program writes the same bytes without --message and
// --pad. The completion of a last block that does not end within its CR LF CR LF draws random
// characters from the kernel, as the program does.
//
// The step is the generator's, operation by operation, with the fold by the reciprocal of M that
// the program's dispatched step loops use (the division wherever the product's floor could
// differ), so every number is the program's. The build gives it the instructions of the
// program's fastest dispatched path (AVX2, no FMA) and -ffp-contract=off.

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

enum {
  kKeyFileMaxBytes = 64 * 1024,
  kPlaintextMaxBytes = 10000,
  kMaxBlockSize = 1023,
  kMaxTablePosition = 8191,
  // The largest output: the header, every unit of 10,000 bytes and a last block as two
  // hexadecimal digits with their blanks and line ends, the fill and the end.
  kOutputMaxBytes = 64 * 1024,
};

static const char kHeader[] = " ({*})\r\n Morvathelin\r\n ";
static const char kEnd[] = " \r\n";

static const char* gWhat = "fair_floor";

__attribute__((noreturn)) static void fail(const char* about, const char* why) {
  fprintf(stderr, "%s: %s: %s\n", gWhat, about, why);
  exit(1);
}

__attribute__((noreturn)) static void failErrno(const char* about) { fail(about, strerror(errno)); }

// --- Reading and writing ---

// Reads up to `most` bytes; returns the count.
static size_t readAll(int fd, char* to, size_t most, const char* about) {
  size_t got = 0;
  while (got < most) {
    const ssize_t n = read(fd, to + got, most - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failErrno(about);
    if (n == 0) break;
    got += (size_t)n;
  }
  return got;
}

static void writeAll(int fd, const char* from, size_t size, const char* about) {
  while (size > 0) {
    const ssize_t n = write(fd, from, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failErrno(about);
    from += n;
    size -= (size_t)n;
  }
}

static size_t readFile(const char* path, char* to, size_t most) {
  if (strcmp(path, "-") == 0) return readAll(STDIN_FILENO, to, most, "standard input");
  const int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) failErrno(path);
  const size_t size = readAll(fd, to, most, path);
  close(fd);
  return size;
}

// --- The key file ---

struct Keys {
  double M, O, R, B, D, X, Y, Z, Begin, BlockSize;
  int printable;  // Printable "Y"
  int eightBits;  // Bits "8"
};

// The item reader of the key file: items end at a comma or a line end, a quoted item runs to its
// closing quote, leading blanks are skipped, and what follows an item up to its separator is
// dropped.
struct Items {
  const char* at;
  const char* end;
};

static int isLineEnd(char c) { return c == '\r' || c == '\n'; }

static void skipLineEnd(struct Items* items) {
  if (items->at < items->end && *items->at == '\r') ++items->at;
  if (items->at < items->end && *items->at == '\n') ++items->at;
}

static void skipToNextItem(struct Items* items) {
  while (items->at < items->end && *items->at != ',' && !isLineEnd(*items->at)) ++items->at;
  if (items->at == items->end) return;
  if (*items->at == ',') {
    ++items->at;
  } else {
    skipLineEnd(items);
  }
}

static void skipBlanks(struct Items* items) {
  while (items->at < items->end && *items->at == ' ') ++items->at;
  if (items->at == items->end) fail("the key file", "it ends before its last item");
}

// A text item into `to` (at most `room` - 1 characters kept).
static void textItem(struct Items* items, char* to, size_t room) {
  skipBlanks(items);
  const char* start = items->at;
  const char* stop;
  if (*items->at == '"') {
    start = ++items->at;
    while (items->at < items->end && *items->at != '"') ++items->at;
    stop = items->at;
    if (items->at < items->end) ++items->at;
  } else {
    while (items->at < items->end && *items->at != ',' && !isLineEnd(*items->at)) ++items->at;
    stop = items->at;
    while (stop > start && stop[-1] == ' ') --stop;
  }
  const size_t length = (size_t)(stop - start) < room - 1 ? (size_t)(stop - start) : room - 1;
  memcpy(to, start, length);
  to[length] = '\0';
  skipToNextItem(items);
}

// A number item: its leading number (digits, a point, an E or D exponent, a sign), 0 when it
// starts with none; a number beyond the range of a double fails.
static double numberItem(struct Items* items) {
  skipBlanks(items);
  const char* p = items->at;
  while (items->at < items->end && *items->at != ' ' && *items->at != ',' &&
         !isLineEnd(*items->at)) {
    ++items->at;
  }
  const char* stop = items->at;
  char text[400];
  size_t n = 0;
  if (p < stop && (*p == '+' || *p == '-')) text[n++] = *p++;
  if (p + 1 < stop && *p == '&') fail("the key file", "the floor reads decimal keys only");
  size_t digits = 0;
  while (p < stop && *p >= '0' && *p <= '9' && n < 300) {
    text[n++] = *p++;
    ++digits;
  }
  if (p < stop && *p == '.') {
    text[n++] = *p++;
    while (p < stop && *p >= '0' && *p <= '9' && n < 300) {
      text[n++] = *p++;
      ++digits;
    }
  }
  double value = 0;
  if (digits > 0) {
    if (p < stop && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
      ++p;
      text[n++] = 'e';
      if (p < stop && (*p == '+' || *p == '-')) text[n++] = *p++;
      while (p < stop && *p >= '0' && *p <= '9' && n < 390) text[n++] = *p++;
    }
    text[n] = '\0';
    errno = 0;
    value = strtod(text, NULL);
    if (errno == ERANGE && isinf(value)) fail("the key file", "a key beyond the range of a double");
    if (value == 0) value = 0;  // no negative zero
  }
  skipToNextItem(items);
  return value;
}

static struct Keys readKeys(const char* path) {
  static char text[kKeyFileMaxBytes + 1];
  const size_t size = readFile(path, text, sizeof text);
  if (size > kKeyFileMaxBytes) fail(path, "larger than a key file");
  struct Items items = {text, text + size};
  // Line 1: the comment.
  while (items.at < items.end && !isLineEnd(*items.at)) ++items.at;
  skipLineEnd(&items);
  double values[10];
  char label[64];
  for (int i = 0; i < 10; ++i) {
    textItem(&items, label, sizeof label);
    values[i] = numberItem(&items);
  }
  char printable[64];
  char bits[64];
  textItem(&items, label, sizeof label);
  textItem(&items, printable, sizeof printable);
  textItem(&items, label, sizeof label);
  textItem(&items, bits, sizeof bits);
  const struct Keys keys = {values[0],
                            values[1],
                            values[2],
                            values[3],
                            values[4],
                            values[5],
                            values[6],
                            values[7],
                            values[8],
                            values[9],
                            strcmp(printable, "Y") == 0,
                            strcmp(bits, "8") == 0};
  return keys;
}

// Rounds half to even into a 16-bit or 32-bit integer; outside the range is an overflow.
static int16_t toInt16(double value) {
  const double rounded = nearbyint(value);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) fail("the keys", "Overflow");
  return (int16_t)rounded;
}

static int32_t toInt32(double value) {
  const double rounded = nearbyint(value);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) fail("the keys", "Overflow");
  return (int32_t)rounded;
}

// --- The generator ---

struct Generator {
  double M, O, R, B, D, X, Y, Z, size, inverseM;
};

// floor(v / M) by the product with the reciprocal where its floor is sure to be the division's,
// by the division otherwise.
static inline double floorOfQuotient(double v, double M, double inverseM) {
  const double a = v * inverseM;
  const double d = fabs(a - nearbyint(a));
  const double margin = fabs(a) * 0x1p-50 + 0x1p-968;
  if (__builtin_expect(d > margin, 1)) return floor(a);
  return floor(v / M);
}

static inline double fold(double v, double M, double inverseM) {
  const double q = floorOfQuotient(v, M, inverseM);
  const double p = q * M;
  return floor(v - p);
}

// One step on the state in registers; d1, d2, d3 out. Fails as the program's step does.
#define STEP(x, y, z, d1, d2, d3)                                      \
  do {                                                                 \
    double t1 = y - x;                                                 \
    t1 = t1 * O;                                                       \
    const double dX = t1 * D;                                          \
    double t2 = R * x;                                                 \
    t2 = t2 - y;                                                       \
    const double u2 = x * z;                                           \
    t2 = t2 - u2;                                                      \
    const double dY = t2 * D;                                          \
    double t3 = x * y;                                                 \
    const double u3 = Bz * z;                                          \
    t3 = t3 - u3;                                                      \
    const double dZ = t3 * D;                                          \
    const double movedX = x + dX;                                      \
    const double movedY = y + dY;                                      \
    const double movedZ = z + dZ;                                      \
    if (M == 0) fail("the keys", "Division by zero");                  \
    x = fold(movedX, M, inverseM);                                     \
    y = fold(movedY, M, inverseM);                                     \
    z = fold(movedZ, M, inverseM);                                     \
    d1 = floor((x * size) / M) + 1;                                    \
    d2 = floor((y / M) * 2);                                           \
    d3 = floor((z * size) / M) + 1;                                    \
    if (!(isfinite(d1) & isfinite(d2) & isfinite(d3))) stepOverflow(); \
  } while (0)

__attribute__((cold, noreturn, noinline)) static void stepOverflow(void) {
  fail("generator keys M, O, R, B, D, X, Y and Z", "Overflow");
}

// The state of a warmed-up generator.
static struct Generator warmedUp(const struct Keys* keys) {
  struct Generator g = {keys->M, keys->O, keys->R, keys->B,         keys->D,
                        keys->X, keys->Y, keys->Z, keys->BlockSize, 0};
  const double inverse = g.M != 0 ? 1 / g.M : 0;
  g.inverseM = isnormal(inverse) ? inverse : 0;
  const int count = toInt16(keys->Begin + 31);
  const double M = g.M, O = g.O, R = g.R, Bz = g.B, D = g.D, size = g.size;
  const double inverseM = g.inverseM;
  double x = g.X, y = g.Y, z = g.Z, d1, d2, d3;
  for (int i = 1; i <= count; ++i) STEP(x, y, z, d1, d2, d3);
  (void)d1, (void)d2, (void)d3;
  g.X = x, g.Y = y, g.Z = z;
  return g;
}

// --- The cipher ---

struct Cipher {
  struct Generator g;
  int blockSize;
  int width;
  int bitCount;
  int printable;
  long long bitsLost;  // flip values above 1 met
  long long digits;    // hexadecimal digits written to the body
  // Positions 1 to bitCount, and slack up to the end of the last eight.
  uint32_t cells[8 * kMaxBlockSize + 16];
  int16_t first[8 * kMaxBlockSize + 1];
  int16_t flip[8 * kMaxBlockSize + 16];
  int16_t second[8 * kMaxBlockSize + 1];
  char* out;
  size_t used;
};

__attribute__((cold, noreturn, noinline)) static void failSubscript(void) {
  fail("the keys", "Subscript out of range");
}

__attribute__((cold, noreturn, noinline)) static void failTableOverflow(void) {
  fail("the keys", "Overflow");
}

// The block's table: one step per bit, the lower bounds, the 16-bit and the partners' range.
static void drawTable(struct Cipher* c) {
  const double M = c->g.M, O = c->g.O, R = c->g.R, Bz = c->g.B, D = c->g.D, size = c->g.size;
  const double inverseM = c->g.inverseM;
  double x = c->g.X, y = c->g.Y, z = c->g.Z;
  const int n = c->bitCount;
  const unsigned positions = (unsigned)n;
  int16_t* const first = c->first;
  int16_t* const flip = c->flip;
  int16_t* const second = c->second;
  int outside = 0;
  for (int i = 1; i <= n; ++i) {
    double d1, d2, d3;
    STEP(x, y, z, d1, d2, d3);
    const double a = d1 < 1 ? 1 : d1;
    const double f = d2 < 0 ? 0 : d2;
    const double b = d3 < 1 ? 1 : d3;
    if (!((a <= 32767.0) & (f <= 32767.0) & (b <= 32767.0))) failTableOverflow();
    const int16_t p = (int16_t)a;
    const int16_t q = (int16_t)b;
    first[i] = p;
    flip[i] = (int16_t)f;
    second[i] = q;
    outside |= ((unsigned)(p - 1) >= positions) | ((unsigned)(q - 1) >= positions);
  }
  c->g.X = x, c->g.Y = y, c->g.Z = z;
  if (outside) failSubscript();
}

static void exchangeRising(uint32_t* cells, const int16_t* partners, int n) {
  for (int i = 1; i <= n; ++i) {
    const int p = partners[i];
    const uint32_t mine = cells[i];
    cells[i] = cells[p];
    cells[p] = mine;
  }
}

static const char kHexDigits[] = "0123456789ABCDEF";

// The digits of every byte value, 8 of them from the most significant and the last 7 of those:
// a block is spelt by copies.
static uint32_t gDigits[256][8];

static void buildDigits(void) {
  for (unsigned v = 0; v < 256; ++v) {
    for (unsigned k = 0; k < 8; ++k) gDigits[v][k] = (v >> (7 - k)) & 1u;
  }
}

// Positions 1 on hold the `w` digits of each of the `count` bytes; with 7 digits a byte is taken
// by its low 7 bits (the 7-bit checks have refused any other).
static void spellBits(uint32_t* cells, const unsigned char* bytes, int count, int w) {
  uint32_t* at = cells + 1;
  if (w == 8) {
    for (int j = 0; j < count; ++j, at += 8) memcpy(at, gDigits[bytes[j]], 8 * sizeof *at);
  } else {
    for (int j = 0; j < count; ++j, at += 7) memcpy(at, gDigits[bytes[j]] + 1, 7 * sizeof *at);
  }
}

static unsigned readBits(const uint32_t* at, int w) {
  unsigned v = 0;
  for (int k = 0; k < w; ++k) v = (v << 1) | at[k];
  return v;
}

typedef uint32_t Words __attribute__((vector_size(32)));
typedef int16_t Halves __attribute__((vector_size(16)));

// Flips each position by its flip value: 0 keeps the bit, 1 exchanges it, above 1 writes 0 and
// loses the bit. Returns the bits lost. Eight positions at a time, up to the end of the last
// eight (the flip values beyond n are 0, and the words beyond n are slack).
static long long alterBits(uint32_t* cells, const int16_t* flip, int n) {
  Words lost = {0};
  for (int i = 1; i <= n; i += 8) {
    Halves h;
    memcpy(&h, flip + i, sizeof h);
    const Words f = __builtin_convertvector(h, Words);
    Words c;
    memcpy(&c, cells + i, sizeof c);
    const Words above = (Words)(f > 1);  // all ones where the bit is lost
    c = (c ^ f) & ~above;
    memcpy(cells + i, &c, sizeof c);
    lost -= above;
  }
  long long total = 0;
  for (int k = 0; k < 8; ++k) total += lost[k];
  return total;
}

static void putUnit(struct Cipher* c, unsigned unit) {
  char* o = c->out + c->used;
  if (!c->printable) {
    *o = (char)unit;
    c->used += 1;
    return;
  }
  o[0] = kHexDigits[(unit >> 4) & 0xF];
  o[1] = kHexDigits[unit & 0xF];
  c->digits += 2;
  if (c->digits % 64 == 0) {
    o[2] = '\r', o[3] = '\n', o[4] = ' ';
    c->used += 5;
  } else if (c->digits % 8 == 0) {
    o[2] = ' ';
    c->used += 3;
  } else {
    c->used += 2;
  }
}

// Enciphers the first blockSize bytes of `block` and writes its units.
static void encipher(struct Cipher* c, const unsigned char* block) {
  const int w = c->width;
  const int n = c->bitCount;
  uint32_t* const cells = c->cells;
  spellBits(cells, block, c->blockSize, w);
  drawTable(c);
  exchangeRising(cells, c->first, n);
  c->bitsLost += alterBits(cells, c->flip, n);
  exchangeRising(cells, c->second, n);
  for (int j = 0; j < c->blockSize; ++j) putUnit(c, readBits(cells + 1 + j * w, w));
}

// A draw in [0, 1) from the kernel's random source: the top 53 bits of a word.
static double randomDraw(void) {
  static uint64_t words[32];
  static size_t used = 32;
  if (used == 32) {
    size_t filled = 0;
    while (filled < sizeof words) {
      const ssize_t got = getrandom((char*)words + filled, sizeof words - filled, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failErrno("the system's random source");
      filled += (size_t)got;
    }
    used = 0;
  }
  const uint64_t word = words[used];
  words[used++] = 0;
  return (double)(word >> 11) * 0x1p-53;
}

static char padCharacter(double r) {
  const double scaled = r * 93;
  return (char)toInt32(scaled + 32);
}

// The encrypted file of `text` (`length` bytes) into c->out, from the warmed-up state `g`;
// returns its size. Fails, writing nothing, where the program refuses the text.
static size_t encryptText(struct Cipher* c, const struct Generator* g, const unsigned char* text,
                          size_t length, const char* about) {
  if (!c->width) fail(about, "no cipher keys");
  if (c->width == 7) {
    for (size_t i = 0; i < length; ++i) {
      if (text[i] > 127) fail(about, "with 7 bits only bytes below 128 can be enciphered");
    }
  }
  c->g = *g;
  c->bitsLost = 0;
  c->digits = 0;
  memcpy(c->out, kHeader, sizeof kHeader - 1);
  c->used = sizeof kHeader - 1;
  const size_t b = (size_t)c->blockSize;
  const size_t full = length / b;
  const size_t remainder = length - full * b;
  for (size_t k = 0; k < full; ++k) encipher(c, text + k * b);
  if (remainder > 0) {
    unsigned char last[2 * kMaxBlockSize + 8];
    memcpy(last, text + full * b, remainder);
    memcpy(last + remainder, "\r\n\r\n", 4);
    size_t size = remainder + 4;
    while (size % b != 0) last[size++] = (unsigned char)padCharacter(randomDraw());
    encipher(c, last);
  }
  if (c->printable) {
    const int eight = c->width == 8;
    const double M = c->g.M, O = c->g.O, R = c->g.R, Bz = c->g.B, D = c->g.D, size = c->g.size;
    const double inverseM = c->g.inverseM;
    double x = c->g.X, y = c->g.Y, z = c->g.Z;
    while (c->digits % 64 != 0) {
      double d1, d2, d3;
      STEP(x, y, z, d1, d2, d3);
      (void)d1, (void)d2, (void)d3;
      const double ratio = z / M;
      const double scaled = ratio * (eight ? 254 : 93);
      const double value = scaled + (eight ? 1 : 32);
      const unsigned low = (unsigned)toInt32(value) & 0xFFu;
      char* o = c->out + c->used;
      o[0] = kHexDigits[low >> 4];
      o[1] = kHexDigits[low & 0xF];
      c->digits += 2;
      c->used += 2;
      if (c->digits % 8 == 0) c->out[c->used++] = ' ';
    }
  }
  memcpy(c->out + c->used, kEnd, sizeof kEnd - 1);
  c->used += sizeof kEnd - 1;
  if (c->bitsLost > 0) fail(about, "bits would meet a flip value above 1 and decrypt as 0");
  return c->used;
}

// --- Decryption ---

enum { kEncryptedFileMaxBytes = 32767 };

static const char kMarker[] = "({*})";
static const char kProductName[] = "Morvathelin";
static const char kMarkerAndName[] = "({*})\r\n Morvathelin";

// The position (from 1) of the first `what` in the file, 0 when it is absent.
static size_t positionOf(const unsigned char* file, size_t length, const char* what) {
  const void* found = memmem(file, length, what, strlen(what));
  return found == NULL ? 0 : (size_t)((const unsigned char*)found - file) + 1;
}

static int isUpperHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

static int hexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

static void exchangeFalling(uint32_t* cells, const int16_t* partners, int n) {
  for (int i = n; i >= 1; --i) {
    const int p = partners[i];
    const uint32_t mine = cells[i];
    cells[i] = cells[p];
    cells[p] = mine;
  }
}

// Deciphers one block text (2 x blockSize characters from "0" to "F" and the six between them, or
// blockSize bytes) and appends its bytes to c->out. A 7-bit value above 127 fails: such a file was
// not enciphered with these keys.
static void decipher(struct Cipher* c, const unsigned char* text, int blockNumber,
                     const char* about) {
  const int w = c->width;
  const int n = c->bitCount;
  uint32_t* const cells = c->cells;
  unsigned char values[kMaxBlockSize];
  for (int j = 0; j < c->blockSize; ++j) {
    unsigned v = text[j];
    if (c->printable) {
      const int high = hexDigitValue(text[2 * j]);
      const int low = hexDigitValue(text[2 * j + 1]);
      v = high < 0 ? 0u : low < 0 ? (unsigned)high : (unsigned)(high * 16 + low);
    }
    if (w == 7 && v > 127) {
      fprintf(stderr, "%s: %s: block %d holds the value %u: the keys do not fit this file\n", gWhat,
              about, blockNumber, v);
      exit(1);
    }
    values[j] = (unsigned char)v;
  }
  drawTable(c);
  spellBits(cells, values, c->blockSize, w);
  exchangeFalling(cells, c->second, n);
  alterBits(cells, c->flip, n);
  exchangeFalling(cells, c->first, n);
  char* o = c->out + c->used;
  for (int j = 0; j < c->blockSize; ++j) o[j] = (char)readBits(cells + 1 + j * w, w);
  c->used += (size_t)c->blockSize;
}

// The decrypted bytes of an encrypted file into c->out, from the warmed-up state `g`; returns
// their count. Refuses, as the program does without --force, a file with no valid header, with
// no end line, with a body of the other form, or one that blocks of these keys cannot make.
static size_t decryptText(struct Cipher* c, const struct Generator* g, const unsigned char* file,
                          size_t length, const char* about) {
  if (length > kEncryptedFileMaxBytes) fail(about, "longer than 32,767 bytes");
  const size_t firstMarker = positionOf(file, length, kMarker);
  const size_t firstName = positionOf(file, length, kProductName);
  size_t marker = firstMarker;
  if (firstMarker == 0 || firstName != firstMarker + 8) {
    marker = positionOf(file, length, kMarkerAndName);
  }
  if (marker == 0) fail(about, "no valid header, so probably not an encrypted file");
  const size_t bodyStart = marker - 1 + 22 < length ? marker - 1 + 22 : length;
  const unsigned char* body = file + bodyStart;
  size_t bodyBytes = length - bodyStart;
  if (!(bodyBytes >= 3 && memcmp(body + bodyBytes - 3, kEnd, 3) == 0)) {
    fail(about, "the end line is missing, so the file may be cut short");
  }
  bodyBytes -= 3;
  int printableBody = 1;
  size_t digits = 0;
  for (size_t i = 0; i < bodyBytes; ++i) {
    const unsigned char u = body[i];
    if (isUpperHexDigit(u)) {
      ++digits;
    } else if (u != ' ' && u != '\r' && u != '\n') {
      printableBody = 0;
      break;
    }
  }
  const size_t b = (size_t)c->blockSize;
  if (bodyBytes > 0 && c->printable && !printableBody) fail(about, "the body is binary");
  if (bodyBytes > 0 && !c->printable && printableBody) fail(about, "the body is printable");
  const int asWritten = length - (marker - 1) >= sizeof kHeader - 2 &&
                        memcmp(file + marker - 1, kHeader + 1, sizeof kHeader - 2) == 0;
  if (asWritten && bodyBytes > 0) {
    const size_t blocks = digits / (2 * b);
    const int written = !c->printable ? bodyBytes % b == 0
                                      : digits == 0 || (digits % 64 == 0 && blocks > 0 &&
                                                        2 * b * blocks + 64 > digits);
    if (!written) fail(about, "the body is not made of blocks of these keys");
  }
  c->g = *g;
  c->used = 0;
  const size_t start = marker + 18;
  int number = 0;
  if (c->printable) {
    unsigned char pending[2 * kMaxBlockSize];
    size_t kept = 0;
    for (size_t i = start; i <= length; ++i) {
      const unsigned char u = file[i - 1];
      if (!(u > '/' && u < 'G')) continue;
      pending[kept] = u;
      if (++kept < 2 * b) continue;
      decipher(c, pending, ++number, about);
      kept = 0;
    }
  } else {
    for (size_t i = start + 4; i + b - 1 <= length; i += b)
      decipher(c, file + i - 1, ++number, about);
  }
  return c->used;
}

// What the program checks of the keys before it reads a file.
static void prepare(struct Cipher* c, const struct Keys* keys, const char* keyFile) {
  if (!(keys->M >= 1)) fail(keyFile, "key M is below 1");
  const double size = keys->BlockSize;
  if (!(size >= 1 && size <= kMaxBlockSize && floor(size) == size)) {
    fail(keyFile, "Block Size is not a whole number of bytes from 1 to 1023");
  }
  const int last = toInt16(size * 8);
  if (last < 0 || last > kMaxTablePosition) fail(keyFile, "Subscript out of range");
  c->blockSize = (int)size;
  c->width = keys->eightBits ? 8 : 7;
  c->bitCount = c->blockSize * c->width;
  c->printable = keys->printable;
  memset(c->cells, 0, sizeof c->cells);
  buildDigits();
  static char out[kOutputMaxBytes];
  c->out = out;
}

// --- The outputs ---

// An output being written in the folder `dir`: unnamed where the file system has them, else
// under a hidden name.
struct Output {
  int fd;
  char hidden[64];  // empty for an unnamed file
};

static struct Output createOutput(int dir, const char* about) {
  struct Output output = {-1, ""};
#ifdef O_TMPFILE
  output.fd = openat(dir, ".", O_WRONLY | O_CLOEXEC | O_TMPFILE, 0644);
  if (output.fd >= 0) return output;
#endif
  for (int attempt = 0; output.fd < 0; ++attempt) {
    uint64_t word;
    if (getrandom(&word, sizeof word, 0) != sizeof word) failErrno("the random source");
    snprintf(output.hidden, sizeof output.hidden, ".floor-%016llx.tmp", (unsigned long long)word);
    output.fd = openat(dir, output.hidden, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (output.fd < 0 && (errno != EEXIST || attempt > 8)) failErrno(about);
  }
  return output;
}

// Names a written output `name` in `dir`, replacing a file of that name.
static void nameOutput(int dir, struct Output* output, const char* name) {
  if (output->hidden[0] == '\0') {
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", output->fd);
    if (linkat(AT_FDCWD, self, dir, name, AT_SYMLINK_FOLLOW) == 0) {
      close(output->fd);
      return;
    }
    if (errno != EEXIST) failErrno(name);
    uint64_t word;
    if (getrandom(&word, sizeof word, 0) != sizeof word) failErrno("the random source");
    snprintf(output->hidden, sizeof output->hidden, ".floor-%016llx.tmp", (unsigned long long)word);
    if (linkat(AT_FDCWD, self, dir, output->hidden, AT_SYMLINK_FOLLOW) != 0) failErrno(name);
  }
  if (renameat(dir, output->hidden, dir, name) != 0) failErrno(name);
  close(output->fd);
}

static int openFolderOf(const char* path, const char** name) {
  const char* slash = strrchr(path, '/');
  char folder[PATH_MAX];
  if (slash == NULL) {
    strcpy(folder, ".");
    *name = path;
  } else {
    const size_t length = slash == path ? 1 : (size_t)(slash - path);
    if (length >= sizeof folder) fail(path, "name too long");
    memcpy(folder, path, length);
    folder[length] = '\0';
    *name = slash + 1;
  }
  const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) failErrno(folder);
  return dir;
}

static void writeOneFile(const char* path, const char* bytes, size_t size) {
  if (strcmp(path, "-") == 0) {
    writeAll(STDOUT_FILENO, bytes, size, "standard output");
    return;
  }
  const char* name;
  const int dir = openFolderOf(path, &name);
  struct Output output = createOutput(dir, path);
  writeAll(output.fd, bytes, size, path);
  if (fsync(output.fd) != 0) failErrno(path);
  nameOutput(dir, &output, name);
  if (fsync(dir) != 0) failErrno(path);
  close(dir);
}

// --- The forms ---

// Encryption or decryption of one file's bytes into c->out.
typedef size_t (*Transform)(struct Cipher* c, const struct Generator* g, const unsigned char* text,
                            size_t length, const char* about);

static Transform gTransform = encryptText;
// The most bytes an input may hold, and one more: enough to tell one that is too large.
static size_t gReadLimit = kPlaintextMaxBytes + 1;

static size_t transformFile(struct Cipher* c, const struct Generator* g, const char* input) {
  static unsigned char text[kEncryptedFileMaxBytes + 1];
  const size_t length = readFile(input, (char*)text, gReadLimit);
  if (gTransform == encryptText && length > kPlaintextMaxBytes) {
    fail(input, "larger than 10,000 bytes");
  }
  return gTransform(c, g, text, length, input);
}

static int runOne(const char* keyFile, const char* input, const char* output) {
  static struct Cipher cipher;
  const struct Keys keys = readKeys(keyFile);
  prepare(&cipher, &keys, keyFile);
  const struct Generator g = warmedUp(&keys);
  const size_t size = transformFile(&cipher, &g, input);
  writeOneFile(output, cipher.out, size);
  return 0;
}

// The output's name in the many-file form: NAME.enc for an encryption; for a decryption NAME
// without its .enc (in any case), or NAME.dec.
static void outputName(const char* input, char* name, size_t room) {
  const char* slash = strrchr(input, '/');
  const char* base = slash != NULL ? slash + 1 : input;
  const size_t length = strlen(base);
  if (gTransform == encryptText) {
    snprintf(name, room, "%s.enc", base);
  } else if (length > 4 && strcasecmp(base + length - 4, ".enc") == 0) {
    snprintf(name, room, "%.*s", (int)(length - 4), base);
  } else {
    snprintf(name, room, "%s.dec", base);
  }
}

// One process per job, each taking the next file until none is left; the names wait for one sync
// of the file system, which waits for every job to have written its files.
static int runMany(int jobs, const char* keyFile, const char* outDir, int count, char** files) {
  static struct Cipher cipher;
  const struct Keys keys = readKeys(keyFile);
  prepare(&cipher, &keys, keyFile);
  const struct Generator g = warmedUp(&keys);
  const int dir = open(outDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) failErrno(outDir);
  int written[2];
  int go[2];
  if (pipe(written) != 0 || pipe(go) != 0) failErrno("pipe");
  if (jobs > count) jobs = count > 0 ? count : 1;
  int* const next =
      mmap(NULL, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (next == MAP_FAILED) failErrno("mmap");
  *next = 0;
  for (int job = 0; job < jobs; ++job) {
    const pid_t pid = fork();
    if (pid < 0) failErrno("fork");
    if (pid > 0) continue;
    close(written[0]);
    close(go[1]);
    // The files are taken one at a time from a count all the jobs share, so that a job held up by
    // the machine's other work takes fewer of them.
    int* taken = calloc((size_t)(count > 0 ? count : 1), sizeof *taken);
    struct Output* outputs = calloc((size_t)(count > 0 ? count : 1), sizeof *outputs);
    if (taken == NULL || outputs == NULL) failErrno("memory");
    int mine = 0;
    for (;;) {
      const int index = __atomic_fetch_add(next, 1, __ATOMIC_RELAXED);
      if (index >= count) break;
      const char* input = files[index];
      const size_t size = transformFile(&cipher, &g, input);
      taken[mine] = index;
      outputs[mine] = createOutput(dir, outDir);
      writeAll(outputs[mine].fd, cipher.out, size, input);
      ++mine;
    }
    const char done = 1;
    writeAll(written[1], &done, 1, "pipe");
    char ignored;
    while (read(go[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    char name[PATH_MAX];
    for (int k = 0; k < mine; ++k) {
      outputName(files[taken[k]], name, sizeof name);
      nameOutput(dir, &outputs[k], name);
    }
    _exit(0);
  }
  close(written[1]);
  close(go[0]);
  // Every job has written its files (or ended) when it has sent its byte or closed its end.
  char done[64];
  size_t told = 0;
  for (;;) {
    const ssize_t n = read(written[0], done, sizeof done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    told += (size_t)n;
    if (told == (size_t)jobs) break;
  }
  if (syncfs(dir) != 0) failErrno(outDir);
  close(go[1]);
  int failed = told != (size_t)jobs;
  for (int job = 0; job < jobs; ++job) {
    int status = 0;
    if (wait(&status) < 0) failErrno("wait");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
  }
  if (fsync(dir) != 0) failErrno(outDir);
  close(dir);
  return failed;
}

int main(int argc, char** argv) {
  int jobs = 0;
  int at = 1;
  if (at + 1 < argc && strcmp(argv[at], "--many") == 0) {
    jobs = atoi(argv[at + 1]);
    if (jobs < 1 || jobs > 1024) fail("--many", "the jobs must be from 1 to 1024");
    at += 2;
  }
  if (at < argc && strcmp(argv[at], "--decrypt") == 0) {
    gTransform = decryptText;
    gReadLimit = kEncryptedFileMaxBytes + 1;
    ++at;
  }
  if (jobs == 0 && argc - at == 3 && argv[at][0] != '-') {
    return runOne(argv[at], argv[at + 1], argv[at + 2]);
  }
  if (jobs > 0 && argc - at >= 2 && argv[at][0] != '-') {
    return runMany(jobs, argv[at], argv[at + 1], argc - at - 2, argv + at + 2);
  }
  fprintf(stderr,
          "usage: fair_floor [--decrypt] KEYFILE INPUT OUTPUT\n"
          "       fair_floor --many JOBS [--decrypt] KEYFILE OUTDIR FILE...\n");
  return 2;
}
