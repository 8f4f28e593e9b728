// The floor of one encrypt as a whole process on this machine: a static C program that starts
// with no shared library, reads the key file and the plaintext, takes as many generator steps as
// the program does for it, and writes an output of the encrypted file's size, synced and renamed
// into place as the program's careful writer does (or, for the stream form, from standard input
// to standard output with no sync). bench/whole_runs.sh runs it beside the program.
//
// The steps are the program's: the same operations in the same order and grouping as
// ChaosGenerator::step (src/generator/chaos_generator.h), with the fold by the reciprocal of M the
// program's dispatched loops use, built with -O2 -march=native and -ffp-contract=off so that it
// gets every instruction this machine has and still rounds each operation on its own. The output
// bytes are not the cipher's (that is the program's job), but they depend on every step, so no
// step can be left out.
//
//   floor_run KEYFILE INPUT OUTPUT SIZE   file to file: a hidden file beside OUTPUT, fsync, rename
//   floor_run --stream KEYFILE SIZE       standard input to standard output, no sync
//   floor_run --steps KEYFILE COUNT       COUNT bare steps and nothing else: the many-file runs'
//                                         yardstick, one such process per job
//
// SIZE is the size of the encrypted file the program writes for the same input.

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kKeyFileMaxBytes = 64 * 1024, kPlaintextMaxBytes = 10000, kStepsPerByte = 8 };

static void die(const char* what) {
  fprintf(stderr, "floor_run: %s: %s\n", what, strerror(errno));
  exit(1);
}

static size_t readAll(int fd, char* to, size_t most) {
  size_t got = 0;
  while (got < most) {
    const ssize_t n = read(fd, to + got, most - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) die("read");
    if (n == 0) break;
    got += (size_t)n;
  }
  return got;
}

static void writeAll(int fd, const char* from, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, from, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) die("write");
    from += n;
    size -= (size_t)n;
  }
}

struct Keys {
  double M, O, R, B, D, X, Y, Z, Begin, BlockSize;
};

// Lines 2 to 11 of a key file hold M, O, R, B, D, X, Y, Z, Begin and Block Size after a quoted
// label and a comma; the numbers the benchmark's key file holds are plain decimals.
static struct Keys parseKeys(const char* text) {
  double values[10];
  const char* line = strchr(text, '\n');
  for (int i = 0; i < 10; ++i) {
    const char* comma = line != NULL ? strchr(line, ',') : NULL;
    if (comma == NULL) {
      fprintf(stderr, "floor_run: the key file ends early\n");
      exit(1);
    }
    values[i] = strtod(comma + 1, NULL);
    line = strchr(comma, '\n');
  }
  const struct Keys keys = {values[0], values[1], values[2], values[3], values[4],
                            values[5], values[6], values[7], values[8], values[9]};
  return keys;
}

// floor(v / M) as the program's reciprocal fold finds it: the product where its floor is sure to
// be the division's, the division otherwise.
static inline double floorOfQuotient(double v, double M, double inverseM) {
  const double a = v * inverseM;
  const double d = fabs(a - __builtin_roundeven(a));
  const double margin = fabs(a) * 0x1p-50 + 0x1p-968;
  if (__builtin_expect(d > margin, 1)) return floor(a);
  return floor(v / M);
}

static inline double fold(double v, double M, double inverseM) {
  const double q = floorOfQuotient(v, M, inverseM);
  const double p = q * M;
  return floor(v - p);
}

// Takes `steps` steps and returns a value that depends on every one of them.
static uint64_t takeSteps(const struct Keys* keys, uint64_t steps) {
  const double M = keys->M, O = keys->O, R = keys->R, B = keys->B, D = keys->D;
  const double size = keys->BlockSize, inverseM = 1 / M;
  double x = keys->X, y = keys->Y, z = keys->Z;
  uint64_t mix = 0;
  for (uint64_t i = 0; i < steps; ++i) {
    double t1 = y - x;
    t1 = t1 * O;
    const double dX = t1 * D;
    double t2 = R * x;
    t2 = t2 - y;
    const double u2 = x * z;
    t2 = t2 - u2;
    const double dY = t2 * D;
    double t3 = x * y;
    const double u3 = B * z;
    t3 = t3 - u3;
    const double dZ = t3 * D;
    const double movedX = x + dX, movedY = y + dY, movedZ = z + dZ;
    x = fold(movedX, M, inverseM);
    y = fold(movedY, M, inverseM);
    z = fold(movedZ, M, inverseM);
    const double d1 = floor((x * size) / M) + 1;
    const double d2 = floor((y / M) * 2);
    const double d3 = floor((z * size) / M) + 1;
    if (!(isfinite(d1) & isfinite(d2) & isfinite(d3))) {
      fprintf(stderr, "floor_run: Overflow\n");
      exit(1);
    }
    // Off the step's chain, as the cipher's use of the three values is.
    mix = mix * 31 + (uint64_t)d1 + (uint64_t)d2 + (uint64_t)d3;
  }
  return mix;
}

// The output: SIZE bytes that depend on the input and on every step.
static char* outputBytes(const struct Keys* keys, const char* input, size_t inputSize,
                         size_t outputSize) {
  const uint64_t steps =
      (uint64_t)(keys->Begin + 31) + (uint64_t)kStepsPerByte * (uint64_t)inputSize;
  const uint64_t mix = takeSteps(keys, steps);
  char* out = malloc(outputSize > 0 ? outputSize : 1);
  if (out == NULL) die("malloc");
  for (size_t i = 0; i < outputSize; ++i) {
    out[i] = (char)((inputSize > 0 ? (unsigned char)input[i % inputSize] : 0) ^ (mix >> (i % 57)));
  }
  return out;
}

static size_t readKeys(const char* path, char* text) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) die(path);
  const size_t size = readAll(fd, text, kKeyFileMaxBytes);
  close(fd);
  text[size] = '\0';
  return size;
}

int main(int argc, char** argv) {
  static char keyText[kKeyFileMaxBytes + 1];
  static char input[kPlaintextMaxBytes + 1];
  if (argc == 4 && strcmp(argv[1], "--stream") == 0) {
    readKeys(argv[2], keyText);
    const struct Keys keys = parseKeys(keyText);
    const size_t inputSize = readAll(STDIN_FILENO, input, sizeof input);
    const size_t outputSize = strtoul(argv[3], NULL, 10);
    char* out = outputBytes(&keys, input, inputSize, outputSize);
    writeAll(STDOUT_FILENO, out, outputSize);
    return 0;
  }
  if (argc == 4 && strcmp(argv[1], "--steps") == 0) {
    readKeys(argv[2], keyText);
    const struct Keys keys = parseKeys(keyText);
    const uint64_t mix = takeSteps(&keys, strtoull(argv[3], NULL, 10));
    return mix == 1 ? 3 : 0;  // the result is used, so the steps cannot be dropped
  }
  if (argc != 5) {
    fprintf(stderr, "usage: floor_run KEYFILE INPUT OUTPUT SIZE | --stream KEYFILE SIZE | "
                    "--steps KEYFILE COUNT\n");
    return 2;
  }
  readKeys(argv[1], keyText);
  const struct Keys keys = parseKeys(keyText);
  const int in = open(argv[2], O_RDONLY | O_CLOEXEC);
  if (in < 0) die(argv[2]);
  const size_t inputSize = readAll(in, input, sizeof input);
  close(in);
  const size_t outputSize = strtoul(argv[4], NULL, 10);
  char* out = outputBytes(&keys, input, inputSize, outputSize);
  // A hidden name beside the output, as the program's careful writer uses where the file system
  // gives no unnamed files: written, synced, then renamed over the final name.
  char hidden[4096];
  const char* slash = strrchr(argv[3], '/');
  const int folderLength = slash != NULL ? (int)(slash - argv[3] + 1) : 0;
  snprintf(hidden, sizeof hidden, "%.*s.floor-%ld.tmp", folderLength, argv[3], (long)getpid());
  const int fd = open(hidden, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) die(hidden);
  writeAll(fd, out, outputSize);
  if (fsync(fd) != 0) die("fsync");
  if (close(fd) != 0) die("close");
  if (rename(hidden, argv[3]) != 0) die("rename");
  return 0;
}
